/*
 * Sorts a failed exchange by Qt's error code first and its lower-cased message second, and passes
 * the message on unchanged as the cause.
 */
#include "core/network/transport_failure.h"

TransportFailure classifyTransportFailure(QNetworkReply::NetworkError code, const QString& text) {
  switch (code) {
    case QNetworkReply::TimeoutError:
      return {TransportFailure::Kind::timeout, false, text};
    // Both redirect codes are below 200, so without this case they would count as connection
    // failures.
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
      return {TransportFailure::Kind::other, false, text};
    default:
      break;
  }
  const QString lower = text.toLower();
  // The message can settle this where the code does not: UnknownNetworkError with "Network
  // unreachable" still gives true.
  const bool neverReached = code == QNetworkReply::ConnectionRefusedError ||
                            code == QNetworkReply::HostNotFoundError ||
                            lower.contains(QLatin1String("network unreachable")) ||
                            lower.contains(QLatin1String("network is unreachable")) ||
                            lower.contains(QLatin1String("connection refused"));
  // Qt's transport errors (and proxy errors) sit below 200; above are protocol answers.
  const bool transport = code != QNetworkReply::NoError && static_cast<int>(code) < 200;
  return {transport ? TransportFailure::Kind::connection : TransportFailure::Kind::other,
          neverReached, text};
}

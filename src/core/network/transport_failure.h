#pragma once

#include <QNetworkReply>
#include <QString>

// Why an exchange produced no HTTP answer, as far as a retry is concerned.
struct TransportFailure {
  enum class Kind { timeout, connection, other } kind;
  bool neverReached = false;  // refused, unknown host, unreachable network: safe to resend
  QString cause;
};

// Reads Qt's error of a reply that carries no status. Qt's own socket time-out is a time-out;
// a refused or looping redirect is an answer the client chose not to follow, not a transport
// failure, so nothing resends it.
TransportFailure classifyTransportFailure(QNetworkReply::NetworkError code, const QString& text);

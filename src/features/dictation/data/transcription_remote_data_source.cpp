/*
 * Uploads a recording to the transcription service and returns the recognised text. transcribe
 * gets a bearer token, has send make the request, and turns the reply into text or an exception.
 * send returns a reply whatever its HTTP status and throws when no usable one came back, so the
 * meaning of a status is decided in transcribe alone. A 401 can lead to one more upload with a
 * renewed token.
 */
#include "features/dictation/data/transcription_remote_data_source.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

#include "core/auth/auth_token_provider.h"
#include "core/di/core_providers.h"
#include "core/di/provider_container.h"
#include "core/errors/app_exception.h"
#include "core/network/network_providers.h"
#include "core/network/reply_wait.h"
#include "core/network/url_policy.h"
#include "core/utils/json.h"

const Provider<Transcriber> transcriberProvider([](Ref& ref) -> std::shared_ptr<Transcriber> {
  return std::make_shared<TranscriptionRemoteDataSource>(
      *ref.watch(apiBaseUrlProvider), ref.watch(authTokenProvider), ref.watch(httpClientProvider),
      ref.watch(clockProvider));
});

namespace {

// For failures without a usable HTTP answer: the user sees one fixed sentence, while the cause
// tells them apart.
NetworkException notSent(const QString& cause) {
  return NetworkException(QString::fromUtf8(kTranscribeNetworkText), cause);
}

}  // namespace

TranscriptionRemoteDataSource::TranscriptionRemoteDataSource(
    QString baseUrl, std::shared_ptr<AuthTokenProvider> tokens,
    std::shared_ptr<QNetworkAccessManager> http, std::shared_ptr<Clock> clock)
    : baseUrl_(std::move(baseUrl)),
      tokens_(std::move(tokens)),
      http_(std::move(http)),
      clock_(clock ? std::move(clock) : std::make_shared<SystemClock>()) {
  if (!http_) throw std::invalid_argument("the upload needs the application's HTTP client");
}

// The wording for an error reply that brings no message of its own. 503 is caught before the
// general server sentence: 404 gives "Request failed (404).", 500 and 502 the last one.
QString TranscriptionRemoteDataSource::statusSentence(int status) {
  switch (status) {
    case 400:
      return QStringLiteral("No audio was sent.");
    case 401:
      return QStringLiteral("Your session has expired. Sign in again.");
    case 413:
      return QStringLiteral("That recording is too long. Try a shorter one.");
    case 422:
      return QStringLiteral("I couldn't make that out. Try again.");
    case 429:
      return QStringLiteral("Too many requests. Wait a moment and try again.");
    case 503:
      return QStringLiteral("Voice isn't set up on this server yet.");
    default:
      break;
  }
  if (status < 500) return QStringLiteral("Request failed (%1).").arg(status);
  return QStringLiteral("Brivo is having trouble right now. Try again shortly.");
}

QCoro::Task<TranscriptionRemoteDataSource::Reply> TranscriptionRemoteDataSource::send(
    const QByteArray& audio, const QString& mime, const std::optional<QString>& token) {
  QUrl url(baseUrl_ + QStringLiteral("/v1/transcribe"));
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("language"), QStringLiteral("en"));
  url.setQuery(query);
  // Checked before the request exists, so neither the audio nor the token leaves for a refused
  // address.
  if (!isFetchAllowed(url)) throw notSent(QStringLiteral("address refused"));

  QNetworkRequest request(url);
  request.setRawHeader("Accept", "application/json");
  request.setRawHeader("Content-Type", mime.toUtf8());
  if (token) request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
  // A redirect is never followed, so the bearer token goes nowhere but the service.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::ManualRedirectPolicy);
  OwnedReply reply(http_->post(request, audio));
  QNetworkReply* raw = reply.get();
  const auto tooLong = [raw] { return raw->bytesAvailable() > kMaxReplyBytes; };
  bool arrived = false;
  try {
    // Two waits, each with its own kTimeout: first for the reply's head, then for its body. A slow
    // upload therefore doesn't use up the time for reading. The second wait also ends once more
    // than kMaxReplyBytes are buffered, so an oversized reply isn't collected to its end.
    arrived =
        co_await waitForReply(raw, *clock_, kTimeout, [raw] { return replyHeadArrived(raw); }) &&
        co_await waitForReply(raw, *clock_, kTimeout,
                              [raw, tooLong] { return raw->isFinished() || tooLong(); });
  } catch (const ReplyClosed&) {
    throw notSent(QStringLiteral("closed"));
  }
  if (!arrived) throw notSent(QStringLiteral("timed out"));
  const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // A reply can finish without any HTTP status, for instance when the connection fails. That
  // counts as a network failure, not as an answer from the service.
  if (!status.isValid()) throw notSent(QStringLiteral("no answer"));
  Reply out;
  out.status = status.toInt();
  // The wait may have ended because of the size, so this has to come before the body is read.
  if (tooLong())
    throw ApiException(out.status, std::nullopt, QString::fromUtf8(kUnreadableReplyText));
  out.body = raw->readAll();
  co_return out;
}

QCoro::Task<QString> TranscriptionRemoteDataSource::transcribe(QByteArray audio, QString mime) {
  std::optional<QString> current = co_await bearerToken(tokens_, false);
  bool refreshed = false;
  Reply reply = co_await send(audio, mime, current);
  if (reply.status == 401 && current && !refreshed) {
    const std::optional<QString> fresh = co_await bearerToken(tokens_, true);
    // Sending again makes sense only with a different token; the same one would be refused again.
    // The second reply is final, even if it is another 401.
    if (fresh && *fresh != *current) {
      refreshed = true;
      reply = co_await send(audio, mime, fresh);
    }
  }
  if (reply.status >= 200 && reply.status <= 299) {
    const std::optional<Json> body = parseJsonOrNull(reply.body);
    // A success that isn't JSON is an error, but JSON without a string under "text" is an empty
    // transcript. {"text": " Hi "} gives "Hi", {"text": null} gives an empty string.
    if (!body)
      throw ApiException(reply.status, std::nullopt, QString::fromUtf8(kUnreadableReplyText));
    if (body->is_object()) {
      const auto text = body->find("text");
      if (text != body->end() && text->is_string())
        co_return toQString(text->get<std::string>()).trimmed();
    }
    co_return QString();
  }
  std::optional<QString> code;
  QString message;
  // An error body may be anything, such as a proxy's HTML page. What can't be parsed becomes a
  // null value, so code stays unset and the message comes from the status.
  const Json parsed = parseJsonOrNull(reply.body).value_or(Json());
  if (parsed.is_object()) {
    const auto error = parsed.find("error");
    if (error != parsed.end() && error->is_object()) {
      const auto c = error->find("code");
      const auto m = error->find("message");
      if (c != error->end() && c->is_string()) code = toQString(c->get<std::string>());
      if (m != error->end() && m->is_string()) message = toQString(m->get<std::string>());
    }
  }
  // A message of blanks alone counts as missing too, so the user doesn't get an empty error.
  if (message.trimmed().isEmpty()) message = statusSentence(reply.status);
  throw ApiException(reply.status, std::move(code), std::move(message));
}

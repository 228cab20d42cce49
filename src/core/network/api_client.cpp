/*
 * Sends requests to the service and turns each outcome into a 2xx response or a typed exception.
 * The JSON and byte helpers fill a SendOptions, await send, and pass the reply to decode or take
 * its raw body. Inside send, one loop builds the request, waits for head and body, and then
 * returns, throws, or goes round again after a pause or a token refresh. Failed statuses go
 * through apiError, and a rejected session is reported to the callback before the exception is
 * thrown.
 */
#include "core/network/api_client.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>
#include <QStringList>
#include <QUrlQuery>

#include "core/auth/session_presence.h"
#include "core/network/capped_download.h"
#include "core/network/reply_wait.h"
#include "core/network/transport_failure.h"
#include "core/network/url_policy.h"
#include "core/utils/json.h"
#include "core/utils/log.h"

namespace {

bool sameName(const QByteArray& a, const QByteArray& b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Dropping every entry of that name before appending keeps one value per header, whatever the
// case: setting "accept" replaces "Accept". The order of calls therefore decides which value wins.
void setHeader(Headers& headers, const QByteArray& name, const QByteArray& value) {
  headers.removeIf([&](const auto& h) { return sameName(h.first, name); });
  headers.append({name, value});
}

TransportFailure classify(QNetworkReply* reply) {
  return classifyTransportFailure(reply->error(), reply->errorString());
}

// After a timeout the service may already have acted on the request, so only a retryable one is
// repeated. A connection failure that never reached the service can be repeated even for a plain
// POST.
bool worthRetrying(const TransportFailure& failure, bool retryable) {
  switch (failure.kind) {
    case TransportFailure::Kind::timeout:
      return retryable;
    case TransportFailure::Kind::connection:
      return retryable || failure.neverReached;
    case TransportFailure::Kind::other:
      return false;
  }
  return false;
}

// Gives the charset in lower case and without quotes, or empty when none is named:
// application/json; charset="UTF-8" gives utf-8.
QByteArray charsetOf(const QByteArray& contentType) {
  for (const auto& part : contentType.split(';')) {
    const QByteArray item = part.trimmed();
    if (item.toLower().startsWith("charset=")) {
      QByteArray value = item.mid(8).trimmed();
      // The size test keeps a lone quote, which both starts and ends the value, from being cut as
      // if it were a pair.
      if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
        value = value.mid(1, value.size() - 2);
      return value.toLower();
    }
  }
  return {};
}

}  // namespace

QByteArray HttpResponse::header(const QByteArray& name) const {
  for (const auto& [key, value] : headers)
    if (sameName(key, name)) return value;
  return {};
}

ApiClient::ApiClient(QString baseUrl, std::shared_ptr<AuthTokenProvider> tokens,
                     std::shared_ptr<QNetworkAccessManager> http, std::shared_ptr<Clock> clock,
                     std::function<void(SessionRejection)> onRejection)
    : baseUrl_(std::move(baseUrl)),
      tokens_(std::move(tokens)),
      http_(http),
      clock_(clock ? std::move(clock) : std::make_shared<SystemClock>()),
      onRejection_(std::move(onRejection)) {
  // The parameter was copied into the weak pointer and not moved from, so it can still be tested
  // here.
  if (!http) throw std::invalid_argument("ApiClient needs the application's HTTP client");
}

// Joins path and base as they are, so any slash between them must come from one of the two. Path
// "/v1/x?a=1&b=2" with the query {b: 3, c: 4} ends in "?a=1&b=3&c=4": a replaced value keeps its
// place and new keys follow in map order.
QUrl ApiClient::uri(const QString& path, const Query& query) const {
  QUrl url(baseUrl_ + path);
  // Without extra parameters the path's own query is left as written, neither merged nor encoded
  // again.
  if (query.isEmpty()) return url;
  // The path's own parameters, one value per key, with the given ones laid over them.
  QList<QPair<QString, QString>> merged;
  for (const auto& own : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
    auto existing = std::find_if(merged.begin(), merged.end(),
                                 [&](const auto& item) { return item.first == own.first; });
    if (existing != merged.end())
      existing->second = own.second;
    else
      merged.append(own);
  }
  for (auto it = query.begin(); it != query.end(); ++it) {
    auto existing = std::find_if(merged.begin(), merged.end(),
                                 [&](const auto& item) { return item.first == it.key(); });
    if (existing != merged.end())
      existing->second = it.value();
    else
      merged.append({it.key(), it.value()});
  }
  // Each key and value encoded whole, and the query taken as written: in tolerant mode Qt would
  // encode a percent sign of ours a second time.
  QStringList items;
  // Encoding each part before joining keeps an "&" or "=" inside a value from being read as a
  // separator.
  for (const auto& [key, value] : merged)
    items.append(
        QString::fromLatin1(QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value)));
  url.setQuery(items.join(QLatin1Char('&')), QUrl::StrictMode);
  return url;
}

QCoro::Task<std::optional<QString>> ApiClient::token(bool forceRefresh) {
  return bearerToken(tokens_, forceRefresh);
}

// With no token the list comes back empty, so the caller's request would simply carry no
// Authorization header.
QCoro::Task<Headers> ApiClient::authHeaders(bool forceRefresh) {
  Headers headers;
  if (auto current = co_await token(forceRefresh))
    headers.append({"Authorization", "Bearer " + current->toUtf8()});
  co_return headers;
}

void ApiClient::reportRejection(SessionRejection rejection) {
  if (onRejection_) onRejection_(rejection);
}

// Expects {"error": {"code": ..., "message": ...}} but accepts any body: one that is not JSON or
// has another shape leaves the code unset and the message to statusMessage.
ApiException ApiClient::apiError(int status, const QByteArray& body) {
  std::optional<QString> code;
  QString message;
  const Json parsed = parseJsonOrNull(body).value_or(Json());
  if (parsed.is_object()) {
    const auto error = parsed.find("error");
    if (error != parsed.end() && error->is_object()) {
      const auto c = error->find("code");
      const auto m = error->find("message");
      // A code of another type makes the whole error object unreadable, so its message is dropped
      // too: {"code": 7, "message": "x"} ends with the status text.
      const bool codeOk = c == error->end() || c->is_string() || c->is_null();
      if (codeOk) {
        if (c != error->end() && c->is_string()) code = toQString(c->get<std::string>());
        if (m != error->end() && m->is_string()) message = toQString(m->get<std::string>());
      }
    }
  }
  if (message.isEmpty()) message = statusMessage(status);
  return ApiException(status, std::move(code), std::move(message));
}

Json ApiClient::decode(const HttpResponse& response) {
  if (response.status == 204) return nullptr;
  // JSON is UTF-8 unless the reply names another known charset.
  QByteArray utf8 = response.body;
  // A charset the decoder does not know leaves the bytes as they came, and they are then read as
  // UTF-8.
  const QByteArray charset = charsetOf(response.header("Content-Type"));
  if (!charset.isEmpty() && charset != "utf-8" && charset != "utf8") {
    QStringDecoder decoder(charset.constData());
    if (decoder.isValid()) utf8 = QString(decoder(response.body)).toUtf8();
  }
  if (utf8.isEmpty()) return nullptr;
  JsonReading reading = readJsonText(utf8);
  if (reading.tooLarge())
    throw ApiException(response.status, std::nullopt, QString::fromUtf8(kTooLargeReplyText));
  if (!reading.value)
    throw ApiException(response.status, std::nullopt, QString::fromUtf8(kUnreadableReplyText));
  return std::move(*reading.value);
}

// Throws NetworkException when no HTTP answer came, DownloadRefused past the caller's own cap, and
// ApiException for the remaining failures. Method, path and options are taken by value because the
// coroutine outlives the call expression that started it.
QCoro::Task<HttpResponse> ApiClient::send(QByteArray method, QString path, SendOptions options) {
  const QUrl url = uri(path, options.query);
  if (!isFetchAllowed(url)) {
    logLine(QStringLiteral("[network] refused a request to a disallowed address"));
    throw NetworkException(QString::fromUtf8(kUnreachableText), QStringLiteral("address refused"));
  }
  // POST, PUT and PATCH count as repeatable only when the caller sets idempotent, since a second
  // send could apply the change twice.
  const bool retryable = options.idempotent || method == "GET" || method == "DELETE";
  // The call keeps what it uses after a wait: the client may go while the call waits (its
  // container is disposed at sign-out and at exit), and the call never touches it again.
  const std::shared_ptr<AuthTokenProvider> tokens = tokens_;
  const std::weak_ptr<QNetworkAccessManager> network = http_;
  const std::shared_ptr<Clock> clock = clock_;
  const std::function<void(SessionRejection)> onRejection = onRejection_;
  std::optional<QString> current = co_await bearerToken(tokens, false);
  // Once the user has signed out, what a screen still on its way out asks for is not sent: it
  // would go out without a token, and nothing of that user loads any more.
  if (const auto* presence = dynamic_cast<const SessionPresence*>(tokens.get());
      !current && presence && presence->signedOut())
    throw ApiException(401, QStringLiteral("signed_out"), QString::fromUtf8(kSignedOutText));
  // These live outside the loop so that they last across resends: one forced refresh at most, and
  // one attempt count for every kind of retry.
  bool refreshed = false;
  bool refreshFailed = false;
  int attempt = 0;
  bool closed = false;

  QByteArray payload;
  QByteArray contentType;
  // If both bytes and body are set, the bytes are sent and the JSON body is ignored.
  const bool hasBody = options.bytes.has_value() || options.body.has_value();
  if (options.bytes) {
    payload = *options.bytes;
    contentType = options.contentType;
  } else if (options.body) {
    // The replace handler puts a replacement character in place of invalid UTF-8; the default
    // handler would throw instead.
    payload = QByteArray::fromStdString(
        options.body->dump(-1, ' ', false, Json::error_handler_t::replace));
    contentType = "application/json";
  }

  for (;;) {
    // Rebuilt on each pass because the token may have changed. The caller's headers come after
    // Accept and the capabilities and can replace them, while the token and content type come last
    // and win over the caller's.
    Headers headers;
    setHeader(headers, "Accept", options.accept);
    setHeader(headers, "X-Brivo-Caps", kCapabilities);
    for (const auto& [name, value] : options.headers) setHeader(headers, name, value);
    if (current) setHeader(headers, "Authorization", "Bearer " + current->toUtf8());
    if (hasBody) setHeader(headers, "Content-Type", contentType);

    QNetworkRequest request(url);
    for (const auto& [name, value] : headers) request.setRawHeader(name, value);
    // A redirect to another origin is not followed, so the bearer token never leaves the
    // service: the 3xx comes back as a failed reply instead.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
    // A compressed reply may unpack to anything up to the cap, however well it compresses.
    request.setDecompressedSafetyCheckThreshold(kMaxReplyBytes);

    OwnedReply reply;
    // The strong pointer lives only for this statement. Holding it across the waits below would
    // keep the network client alive after its owner lets it go.
    if (const std::shared_ptr<QNetworkAccessManager> http = network.lock())
      reply.reset(hasBody ? http->sendCustomRequest(request, method, payload)
                          : http->sendCustomRequest(request, method));
    if (!reply)
      throw NetworkException(QString::fromUtf8(kUnreachableText), QStringLiteral("closed"));
    QNetworkReply* raw = reply.get();
    // A missing Content-Length reads as 0 here, so such a reply is caught by the bytes that have
    // piled up. Nothing is read from the reply before the checks, so bytesAvailable counts the
    // whole body so far.
    const auto oversized = [raw] {
      return raw->header(QNetworkRequest::ContentLengthHeader).toLongLong() > kMaxReplyBytes ||
             raw->bytesAvailable() > kMaxReplyBytes;
    };
    std::optional<TransportFailure> failure;
    bool arrived = false;
    const auto over = [raw, most = options.maxBytes] {
      if (!most) return false;
      const QVariant declared = raw->header(QNetworkRequest::ContentLengthHeader);
      return raw->bytesAvailable() > *most || (declared.isValid() && declared.toLongLong() > *most);
    };
    // The two waits each get the full deadline, so with the default a reply may take up to 30
    // seconds for its head and another 30 for its body. The second wait also ends as soon as a cap
    // is passed.
    try {
      arrived = co_await waitForReply(raw, *clock, options.deadline,
                                      [raw] { return replyHeadArrived(raw); }) &&
                co_await waitForReply(raw, *clock, options.deadline, [raw, over, oversized] {
                  return raw->isFinished() || over() || oversized();
                });
    } catch (const ReplyClosed&) {
      // The client (and this object with it) is going away: nothing more may be touched.
      closed = true;
    }
    if (closed)
      throw NetworkException(QString::fromUtf8(kUnreachableText), QStringLiteral("closed"));
    // Only a missing HTTP status makes a transport failure. A 404 or 500 also sets an error on the
    // reply, but it has a status and is handled further down.
    if (!arrived) {
      failure =
          TransportFailure{TransportFailure::Kind::timeout, false, QStringLiteral("timed out")};
    } else if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
      failure = classify(reply.get());
    }

    // Tested before the general limit, so a reply past both caps is reported as the caller's
    // DownloadRefused.
    if (!failure && over()) {
      // Stopped before the rest arrives: a body past the caller's cap is never held in memory
      // whole.
      reply.reset();
      throw DownloadRefused(QString::fromUtf8(kDownloadTooLargeText));
    }
    if (!failure && oversized()) {
      const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      reply.reset();
      // The size in this text repeats kMaxReplyBytes, so the two have to change together.
      logLine(QStringLiteral("[network] refused a reply larger than 32 MiB"));
      throw ApiException(status, std::nullopt, QString::fromUtf8(kTooLargeReplyText));
    }
    if (failure) {
      reply.reset();
      if (attempt < kRetryLimit && worthRetrying(*failure, retryable)) {
        // The pause doubles: 600 ms after the first failure and 1200 ms after the second. With
        // kRetryLimit at 2 a third failure is thrown, so a request goes out at most three times,
        // not counting a resend after a token refresh.
        co_await clock->sleep(kRetryBase * (1 << attempt));
        ++attempt;
        continue;
      }
      throw NetworkException(
          QString::fromUtf8(failure->kind == TransportFailure::Kind::timeout ? kTimeoutText
                                                                             : kUnreachableText),
          failure->cause);
    }

    HttpResponse response;
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.headers = reply->rawHeaderPairs();
    response.body = reply->readAll();
    // A success whose body broke off or could not be unpacked is no success: its body is not the
    // one the service sent.
    const bool bodyLost = response.status >= 200 && response.status <= 299 &&
                          reply->error() != QNetworkReply::NoError;
    // All that is needed has been copied into the response, so the reply is let go before the
    // waits that may follow.
    reply.reset();
    if (bodyLost) {
      logLine(QStringLiteral("[network] a reply's body was lost on the way"));
      throw ApiException(response.status, std::nullopt, QString::fromUtf8(kUnreadableReplyText));
    }

    // A 401 may only mean that the token ran out, so a new one is asked for once. A different
    // token leads to a resend; the same token again means the service really refuses it, and the
    // 401 goes on to be reported.
    if (response.status == 401 && current && !refreshed) {
      refreshed = true;
      auto fresh = co_await bearerToken(tokens, true);
      if (!fresh) {
        refreshFailed = true;
      } else if (*fresh != *current) {
        current = fresh;
        continue;  // resent at once, not counted as an attempt
      }
    }
    if (response.status >= 200 && response.status <= 299) co_return response;

    // 401 and 403 are kept back because they may concern the session and not just this request.
    if (response.status != 401 && response.status != 403) {
      const bool gateway =
          response.status == 502 || response.status == 503 || response.status == 504;
      // Gateway errors share the attempt count with transport failures: a timeout followed by a
      // 503 uses up both retries, and the next failure is thrown.
      if (retryable && attempt < kRetryLimit && gateway) {
        co_await clock->sleep(kRetryBase * (1 << attempt));
        ++attempt;
        continue;
      }
      throw apiError(response.status, response.body);
    }

    // Any 401 is a session rejection, but a 403 is one only with one of the two codes below.
    // Another 403 is thrown without a report.
    ApiException error = apiError(response.status, response.body);
    std::optional<SessionRejection> rejection;
    if (response.status == 401)
      rejection = SessionRejection::unauthorized;
    else if (error.code() == QStringLiteral("waitlisted"))
      rejection = SessionRejection::waitlisted;
    else if (error.code() == QStringLiteral("account_disabled"))
      rejection = SessionRejection::disabled;
    // A 401 is not reported when no token was sent or the refresh gave none, since it then does
    // not show that the service turned down a current token.
    const bool quiet = rejection == SessionRejection::unauthorized && (!current || refreshFailed);
    // Uses the copy made at the start, because the client may be gone by now. The callback runs
    // before the exception reaches the caller.
    if (rejection && !quiet && onRejection) onRejection(*rejection);
    throw error;
  }
}

QCoro::Task<Json> ApiClient::getJson(QString path, Query query) {
  SendOptions options;
  options.query = std::move(query);
  co_return decode(co_await send("GET", std::move(path), std::move(options)));
}

// Without a deadline the default of SendOptions stays in force. Pass idempotent only when the
// service can take the same body twice without harm, as it opens the way to retries after timeouts
// and gateway errors.
QCoro::Task<Json> ApiClient::postJson(QString path, Json body, std::optional<Duration> deadline,
                                      bool idempotent) {
  SendOptions options;
  options.body = std::move(body);
  if (deadline) options.deadline = *deadline;
  options.idempotent = idempotent;
  co_return decode(co_await send("POST", std::move(path), std::move(options)));
}

QCoro::Task<Json> ApiClient::putJson(QString path, Json body) {
  SendOptions options;
  options.body = std::move(body);
  co_return decode(co_await send("PUT", std::move(path), std::move(options)));
}

QCoro::Task<Json> ApiClient::patchJson(QString path, Json body) {
  SendOptions options;
  options.body = std::move(body);
  co_return decode(co_await send("PATCH", std::move(path), std::move(options)));
}

// The reply's body is not decoded, so a success with unreadable content still counts as done;
// deleteJson would throw for it.
QCoro::Task<> ApiClient::deleteRequest(QString path) { co_await send("DELETE", std::move(path)); }

QCoro::Task<Json> ApiClient::deleteJson(QString path) {
  co_return decode(co_await send("DELETE", std::move(path)));
}

// Accepts any content type and returns the body undecoded. maxBytes can only tighten the limit: a
// value above kMaxReplyBytes does not lift the general cap.
QCoro::Task<QByteArray> ApiClient::getBytes(QString path, std::optional<Duration> deadline,
                                            std::optional<qint64> maxBytes) {
  SendOptions options;
  options.accept = "*/*";
  if (deadline) options.deadline = *deadline;
  options.maxBytes = maxBytes;
  co_return (co_await send("GET", std::move(path), std::move(options))).body;
}

// Goes to kMediaPath with the bytes as the whole body. The contentType argument wins over a
// Content-Type in headers. It is not marked idempotent, so an upload that timed out is not sent
// again.
QCoro::Task<Json> ApiClient::postBytes(QByteArray bytes, QByteArray contentType, Headers headers,
                                       Query query, std::optional<Duration> deadline) {
  SendOptions options;
  options.bytes = std::move(bytes);
  options.contentType = std::move(contentType);
  options.headers = std::move(headers);
  options.query = std::move(query);
  if (deadline) options.deadline = *deadline;
  co_return decode(co_await send("POST", QString::fromLatin1(kMediaPath), std::move(options)));
}

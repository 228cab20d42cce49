#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QNetworkAccessManager>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "core/auth/auth_token_provider.h"
#include "core/auth/session_rejection.h"
#include "core/errors/app_exception.h"
#include "core/utils/clock.h"
#include "core/utils/json_types.h"

using Query = QMap<QString, QString>;
// Header names compare without regard to case; a later one replaces an earlier one.
using Headers = QList<QPair<QByteArray, QByteArray>>;

struct HttpResponse {
  int status = 0;
  Headers headers;
  QByteArray body;

  QByteArray header(const QByteArray& name) const;
};

// Named arguments of ApiClient::send.
struct SendOptions {
  QByteArray accept = "application/json";
  std::optional<Json> body;
  std::optional<QByteArray> bytes;
  QByteArray contentType;
  std::chrono::milliseconds deadline = std::chrono::seconds(30);
  Headers headers;
  bool idempotent = false;
  Query query;
  // A reply body over this many bytes is not read: DownloadRefused.
  std::optional<qint64> maxBytes;
};

// The one client of the service's JSON API: bearer token, capability header, a deadline per
// phase, retries of what is safe to retry, one forced token refresh on 401, session rejections,
// and typed errors (ApiException, NetworkException).
class ApiClient {
 public:
  using Duration = std::chrono::milliseconds;
  static constexpr Duration kDeadline = std::chrono::seconds(30);
  static constexpr int kRetryLimit = 2;
  static constexpr Duration kRetryBase = std::chrono::milliseconds(600);
  static constexpr auto kCapabilities =
      "screens,toggles,pills,connect,inline_points,full_card,card_style,steps,ui2";
  static constexpr auto kMediaPath = "/v1/media";
  // Far above the largest page the service sends; a longer reply is refused before it fills
  // memory.
  static constexpr qint64 kMaxReplyBytes = 32 * 1024 * 1024;

  // `http` belongs to whoever made it (the provider container): the client only borrows it, so
  // that calls in flight, which keep this client alive, do not also keep the network client alive.
  // Once its owner lets it go, the calls still in flight end with a NetworkException and new ones
  // fail at once. There must be one: the client never makes its own.
  ApiClient(QString baseUrl, std::shared_ptr<AuthTokenProvider> tokens,
            std::shared_ptr<QNetworkAccessManager> http, std::shared_ptr<Clock> clock,
            std::function<void(SessionRejection)> onRejection);

  QCoro::Task<Json> getJson(QString path, Query query = {});
  QCoro::Task<Json> postJson(QString path, Json body = Json::object(),
                             std::optional<Duration> deadline = std::nullopt,
                             bool idempotent = false);
  QCoro::Task<Json> putJson(QString path, Json body = Json::object());
  QCoro::Task<Json> patchJson(QString path, Json body);
  QCoro::Task<> deleteRequest(QString path);
  QCoro::Task<Json> deleteJson(QString path);
  QCoro::Task<QByteArray> getBytes(QString path, std::optional<Duration> deadline = std::nullopt,
                                   std::optional<qint64> maxBytes = std::nullopt);
  QCoro::Task<Json> postBytes(QByteArray bytes, QByteArray contentType, Headers headers = {},
                              Query query = {}, std::optional<Duration> deadline = std::nullopt);
  // The whole response of a 2xx reply; every other outcome throws.
  QCoro::Task<HttpResponse> send(QByteArray method, QString path, SendOptions options);
  QCoro::Task<HttpResponse> send(QByteArray method, QString path) {
    return send(std::move(method), std::move(path), SendOptions{});
  }

  QUrl uri(const QString& path, const Query& query = {}) const;
  // The current token, or nothing (bearerToken).
  QCoro::Task<std::optional<QString>> token(bool forceRefresh = false);
  QCoro::Task<Headers> authHeaders(bool forceRefresh = false);
  void reportRejection(SessionRejection rejection);

  const QString& baseUrl() const { return baseUrl_; }
  // The network client, or null once its owner has let it go (the application is closing). Use
  // it at once: never keep the pointer across a suspension.
  QNetworkAccessManager* http() const { return http_.lock().get(); }
  Clock& clock() const { return *clock_; }

  // Reads a failed reply's error body into the exception the caller sees.
  static ApiException apiError(int status, const QByteArray& body);
  // Decodes a 2xx reply: nothing for 204 or an empty body, else the JSON value.
  static Json decode(const HttpResponse& response);

 private:
  QString baseUrl_;
  std::shared_ptr<AuthTokenProvider> tokens_;
  std::weak_ptr<QNetworkAccessManager> http_;
  std::shared_ptr<Clock> clock_;
  std::function<void(SessionRejection)> onRejection_;
};

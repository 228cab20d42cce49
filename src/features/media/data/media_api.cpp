/*
 * Turns the upload, download and removal of stored files into calls on the shared API client, one
 * coroutine for each. Downloads and removals get their address from path, which encodes the id so
 * that it stays a single path component.
 */
#include "features/media/data/media_api.h"

#include "core/di/provider_container.h"
#include "core/network/api_client.h"
#include "core/network/network_providers.h"
#include "core/network/url_encoding.h"
#include "core/utils/json.h"
#include "features/media/domain/media_rules.h"

const Provider<MediaApi> mediaApiProvider([](Ref& ref) {
  return std::make_shared<MediaApi>(ref.watch(apiClientProvider));
});

QString MediaApi::path(const QString& id) {
  return QString::fromLatin1(ApiClient::kMediaPath) + QLatin1Char('/') + encodePathComponent(id);
}

QCoro::Task<MediaRef> MediaApi::upload(QByteArray content, std::optional<QString> conversationId,
                                       QString mime, QString fileName) {
  Headers headers;
  // An empty name sends no header at all.
  if (!fileName.isEmpty()) headers.append({"X-Filename", encodePathComponent(fileName).toUtf8()});
  Query query;
  if (conversationId) query.insert(QStringLiteral("conversationId"), *conversationId);
  // The size is taken before the call below moves content away; argument evaluation order is not
  // fixed, so it cannot be read inside that call.
  const auto deadline = MediaRules::transferDeadline(content.size());
  const Json reply = co_await client_->postBytes(std::move(content), mime.toUtf8(),
                                                 std::move(headers), std::move(query), deadline);
  co_return MediaRef::fromJson(asJson(reply));
}

QCoro::Task<QByteArray> MediaApi::bytes(QString id, qint64 size) {
  std::optional<ApiClient::Duration> deadline;
  // Zero, the default, and negative sizes count as unknown and leave the deadline unset.
  if (size >= 1) deadline = MediaRules::transferDeadline(size);
  co_return co_await client_->getBytes(path(id), deadline, MediaRules::kMaxBytes);
}

QCoro::Task<> MediaApi::remove(QString id) { co_await client_->deleteRequest(path(id)); }

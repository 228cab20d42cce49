/*
 * Fetches the current announcement and reports a tap on it, leaving failures of either request to
 * the caller.
 */
#include "features/announcements/data/announcement_api.h"

#include "core/network/network_providers.h"
#include "core/network/url_encoding.h"
#include "core/utils/json.h"

QCoro::Task<std::optional<Announcement>> AnnouncementApi::live() {
  const Json answer = co_await client_->getJson(QStringLiteral("/v1/announcement"));
  co_return Announcement::fromJson(asJson(answer));
}

QCoro::Task<> AnnouncementApi::tapped(QString id) {
  // The id is encoded on its own, so a slash inside it cannot split the path.
  co_await client_->postJson(
      QStringLiteral("/v1/announcement/") + encodePathComponent(id) + QStringLiteral("/tapped"),
      Json::object());
}

const Provider<AnnouncementApi> announcementApiProvider([](Ref& ref) {
  return std::make_shared<AnnouncementApi>(ref.watch(apiClientProvider));
});

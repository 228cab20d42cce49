/*
 * Holds the signed-in user's announcement as state, loads it at construction and reads it again
 * when the app resumes. The state may change while a request is waiting, so refresh() and
 * reportTap() look at the held value again afterwards and match it by id before they keep or undo
 * a tap.
 */
#include "features/announcements/presentation/providers/announcement_provider.h"

#include "core/errors/detach.h"
#include "core/errors/error_text.h"
#include "core/errors/settle.h"
#include "core/platform/app_lifecycle.h"
#include "core/utils/log.h"
#include "features/announcements/data/announcement_api.h"
#include "features/auth/presentation/providers/auth_providers.h"

AnnouncementNotifier::AnnouncementNotifier(Ref& ref) : ref_(ref) {
  // Without a user the state is none at once, with no request made and no lifecycle listener
  // connected.
  if (!ref.watchState(currentUidProvider)) {
    setData(std::nullopt);
    return;
  }
  auto lifecycle = ref.read(appLifecycleProvider);
  connect(lifecycle.get(), &AppLifecycle::stateChanged, this, [this](AppLifecycleState s) {
    if (s == AppLifecycleState::resumed) detach(refresh(), "announcement refresh");
  });
  detach(load([this] { return read(std::nullopt); }), "announcement load");
}

// Two kinds of absence become one here: a state without a value yet, and a loaded value that is
// none.
std::optional<Announcement> AnnouncementNotifier::held() const {
  const std::optional<Announcement>* value = state().valueOrNull();
  return value ? *value : std::nullopt;
}

QCoro::Task<std::optional<Announcement>> AnnouncementNotifier::read(
    std::optional<Announcement> fallback) {
  auto api = ref_.read(announcementApiProvider);
  auto [live, failure] = co_await settle(api->live());
  if (!failure) co_return std::move(*live);
  logLine(QStringLiteral("announcement: ") + errorText(failure));
  co_return fallback;
}

QCoro::Task<> AnnouncementNotifier::refresh() {
  const auto alive = lifetime();
  // After a failed read the answer is the value held before the wait. A tap made meanwhile is
  // still kept by the merge below.
  std::optional<Announcement> answer = co_await read(held());
  if (!alive) co_return;
  const std::optional<Announcement> now = held();
  // A tap recorded here stands until the service reports it too.
  if (answer && now && answer->id == now->id && now->tapped) answer->tapped = true;
  if (answer != now) setData(std::move(answer));
}

void AnnouncementNotifier::tapped() {
  const std::optional<Announcement> now = held();
  if (!now || now->tapped) return;
  // Setting the tapped copy first makes a second call return early. The untapped original goes to
  // reportTap(), which needs it for the undo.
  setData(now->copyWith());
  detach(reportTap(*now), "announcement tap");
}

QCoro::Task<> AnnouncementNotifier::reportTap(Announcement before) {
  const auto alive = lifetime();
  auto api = ref_.read(announcementApiProvider);
  const auto [failure] = co_await settle(api->tapped(before.id));
  if (!failure) co_return;
  logLine(QStringLiteral("announcement tap: ") + errorText(failure));
  // Logging uses no member, so it may come before this check; held() and setData() may not.
  if (!alive) co_return;
  // Only the announcement that was tapped is restored, not one that has replaced it.
  if (const auto now = held(); now && now->id == before.id) setData(before);
}

const NotifierProvider<AnnouncementNotifier> announcementProvider([](Ref& ref) {
  return std::make_shared<AnnouncementNotifier>(ref);
});

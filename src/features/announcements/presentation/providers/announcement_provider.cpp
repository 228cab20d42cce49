#include "features/announcements/presentation/providers/announcement_provider.h"

#include "core/analytics/uncaught_errors.h"
#include "core/platform/app_lifecycle.h"
#include "core/utils/log.h"
#include "features/announcements/data/announcement_api.h"
#include "features/auth/presentation/providers/auth_providers.h"

namespace {

QString describe(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

}  // namespace

AnnouncementNotifier::AnnouncementNotifier(Ref& ref) : ref_(ref) {
  if (!ref.watchState(currentUidProvider)) {
    setData(std::nullopt);
    return;
  }
  try {
    auto lifecycle = ref.read(appLifecycleProvider);
    connect(lifecycle.get(), &AppLifecycle::stateChanged, this, [this](AppLifecycleState s) {
      if (s == AppLifecycleState::resumed) runDetached(refresh());
    });
  } catch (...) {
    // No lifecycle source: the announcement is read once per user.
  }
  load([this] { return read(std::nullopt); });
}

AnnouncementNotifier::~AnnouncementNotifier() { *alive_ = false; }

std::optional<Announcement> AnnouncementNotifier::held() const {
  const std::optional<Announcement>* value = state().valueOrNull();
  return value ? *value : std::nullopt;
}

QCoro::Task<std::optional<Announcement>> AnnouncementNotifier::read(
    std::optional<Announcement> fallback) {
  auto api = ref_.read(announcementApiProvider);
  std::exception_ptr failure;
  try {
    co_return co_await api->live();
  } catch (...) {
    failure = std::current_exception();
  }
  logLine(QStringLiteral("announcement: ") + describe(failure));
  co_return fallback;
}

QCoro::Task<> AnnouncementNotifier::refresh() {
  auto alive = alive_;
  std::optional<Announcement> answer = co_await read(held());
  if (!*alive) co_return;
  const std::optional<Announcement> now = held();
  // A tap recorded here stands until the service reports it too.
  if (answer && now && answer->id == now->id && now->tapped) answer->tapped = true;
  if (answer != now) setData(std::move(answer));
}

void AnnouncementNotifier::tapped() {
  const std::optional<Announcement> now = held();
  if (!now || now->tapped) return;
  setData(now->copyWith());
  runDetached(reportTap(*now));
}

QCoro::Task<> AnnouncementNotifier::reportTap(Announcement before) {
  auto alive = alive_;
  auto api = ref_.read(announcementApiProvider);
  std::exception_ptr failure;
  try {
    co_await api->tapped(before.id);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  logLine(QStringLiteral("announcement tap: ") + describe(failure));
  if (!*alive) co_return;
  // Only the announcement that was tapped is restored, not one that has replaced it.
  if (const auto now = held(); now && now->id == before.id) setData(before);
}

const NotifierProvider<AnnouncementNotifier> announcementProvider([](Ref& ref) {
  return std::make_shared<AnnouncementNotifier>(ref);
});

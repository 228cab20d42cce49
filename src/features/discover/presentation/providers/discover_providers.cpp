/*
 * Loads the Discover feed into observable state, flips saved ideas in it ahead of the service's
 * answer, and sends statistics and shares on their way. The notifier starts its first load when it
 * is built; refresh() and toggleSave() then replace the state as a whole, and toggleSave() reports
 * the change once the service has agreed. The coroutines hold their own copy of the API pointer
 * and check lifetime() after a wait before they touch a member, because the notifier may be gone
 * by then.
 */
#include "features/discover/presentation/providers/discover_providers.h"

#include "core/errors/detach.h"
#include "core/errors/error_text.h"
#include "core/errors/settle.h"
#include "core/platform/share_sheet.h"
#include "core/utils/log.h"
#include "features/auth/presentation/providers/auth_providers.h"

namespace {

QCoro::Task<> sendReport(std::shared_ptr<DiscoverApi> api, DiscoverEvent event) {
  try {
    QList<DiscoverEvent> events;
    events.append(std::move(event));
    co_await api->report(std::move(events));
  } catch (const std::exception& e) {
    // Lost statistics are not the user's concern.
    logLine(QString::fromLatin1("discover report: ") + errorText(e));
  }
}

}  // namespace

const Provider<DiscoverReporter> discoverReporterProvider([](Ref& ref) {
  return std::make_shared<DiscoverReporter>(ref.watch(discoverApiProvider));
});

void DiscoverReporter::report(DiscoverEvent event) const {
  detach(sendReport(api_, std::move(event)), "discover report");
}

const Provider<DiscoverSharer> discoverSharerProvider([](Ref& ref) {
  std::shared_ptr<ShareSheet> sheet = ref.watch(shareSheetProvider);
  return DiscoverSharer([sheet](QString text, std::optional<QRect> origin) {
    return sheet->share(std::move(text), QString(), origin);
  });
});

const NotifierProvider<DiscoverNotifier> discoverProvider(
    [](Ref& ref) { return std::make_shared<DiscoverNotifier>(ref); }, Lifetime::whileWatched);

DiscoverNotifier::DiscoverNotifier(Ref& ref) : ref_(ref) {
  (void)ref_.watchState(currentUidProvider);
  api_ = ref_.watch(discoverApiProvider);
  auto api = api_;
  ++loads_;
  detach(load([api] { return api->feed(); }), "discover: load");
}

QCoro::Task<> DiscoverNotifier::refresh() {
  const auto alive = lifetime();
  // Numbers the loads so that a late answer cannot overwrite a newer one: when refreshes 2 and 3
  // overlap and 2 answers last, 2 no longer equals loads_ and the state stays as 3 left it. The
  // caller of 2 still gets its error.
  const quint64 load = ++loads_;
  auto api = api_;
  if (!state().isLoading()) setState(state().reloading());
  const auto fetch = [api] { return api->feed(); };
  auto [feed, failure] = co_await settle(fetch);
  if (alive && load == loads_) {
    if (failure)
      setState(state().failed(failure));
    else
      setState(AsyncValue<DiscoverFeed>::data(std::move(*feed)));
  }
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> DiscoverNotifier::toggleSave(QString ideaId) {
  const DiscoverFeed* feed = state().valueOrNull();
  if (!feed || inFlight_.contains(ideaId)) co_return;
  inFlight_.insert(ideaId);
  // Fixed before the wait: the request, the undo and the report all follow this one direction,
  // whatever the state holds by then.
  const bool saving = !feed->isSaved(ideaId);
  setState(AsyncValue<DiscoverFeed>::data(feed->withSaved(ideaId, saving)));
  const auto alive = lifetime();
  auto api = api_;
  const auto change = [api, ideaId, saving] {
    return saving ? api->save(ideaId) : api->unsave(ideaId);
  };
  const auto [failure] = co_await settle(change);
  if (!alive) {
    if (failure) std::rethrow_exception(failure);
    co_return;
  }
  inFlight_.remove(ideaId);
  if (failure) {
    // Applied to the feed found now, so changes to other ideas meanwhile stay.
    if (const DiscoverFeed* now = state().valueOrNull())
      setState(AsyncValue<DiscoverFeed>::data(now->withSaved(ideaId, !saving)));
    std::rethrow_exception(failure);
  }
  ref_.read(discoverReporterProvider)
      ->report({saving ? DiscoverEventKind::save : DiscoverEventKind::unsave, ideaId, {}});
}

/*
 * Loads the WhatsApp link, the home's view of it, chat pictures and new chats, and carries out
 * pairing, saving, unlinking and the answers to new chats. Constructors start their request
 * through load(), and what they watch decides when it runs again. Actions take the services they
 * need before the first wait, or check that the notifier still lives before using ref_ again.
 * After a successful change they update the cache or invalidate the apps or home providers that
 * depend on it.
 */
#include "features/whatsapp_link/presentation/providers/whatsapp_link_providers.h"

#include <QSet>

#include "core/analytics/analytics.h"
#include "core/analytics/connect_timing.h"
#include "core/analytics/product_events.h"
#include "core/di/core_providers.h"
#include "core/errors/detach.h"
#include "core/errors/settle.h"
#include "features/apps/presentation/providers/apps_providers.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/for_you/presentation/providers/for_you_providers.h"
#include "features/whatsapp_link/data/wa_chat_cache.h"

// Sets the status and phone alone; the counts read 0 and the caps 10 and 5 until an answer from
// the service replaces them.
WhatsAppLink pairingLink(const std::optional<QString>& phone) {
  return WhatsAppLink{.status = WaLinkStatus::pairing, .phone = phone};
}

WhatsAppLink unlinkedLink() {
  return WhatsAppLink{.status = WaLinkStatus::unlinked, .linkedBefore = true};
}

// ---- the link

WhatsAppLinkNotifier::WhatsAppLinkNotifier(Ref& ref) : ref_(ref) {
  (void)ref.watchState(currentUidProvider);
  auto api = ref.watch(whatsAppLinkApiProvider);
  const auto status = [api] { return api->status(); };
  detach(load(status), "load the WhatsApp link");
}

QCoro::Task<WaPairCode> WhatsAppLinkNotifier::pair(QString phone) {
  const auto alive = lifetime();
  auto api = ref_.read(whatsAppLinkApiProvider);
  auto analytics = ref_.read(analyticsProvider);
  // Taken before the request, so the time refresh() reports for linking includes the wait for the
  // code.
  pairingStartedAt_ = ref_.read(clockProvider)->localNow();
  WaPairCode code = co_await api->pair(phone);
  // The code goes back to the caller even when the notifier has gone; just the state change and
  // the event are left out.
  if (alive) {
    track(*analytics, QStringLiteral("whatsapp_pair_started"));
    setData(pairingLink(code.phone));
  }
  co_return code;
}

QCoro::Task<> WhatsAppLinkNotifier::refresh() {
  if (refreshing_) co_return;
  refreshing_ = true;
  const auto alive = lifetime();
  auto api = ref_.read(whatsAppLinkApiProvider);
  const auto status = [api] { return api->status(); };
  auto [result, failure] = co_await settle(status);
  if (!alive) co_return;
  // Cleared after the lifetime check, because the flag is a member. From here on a new refresh may
  // start.
  refreshing_ = false;
  const WhatsAppLink* shown = state().valueOrNull();
  // The last known link stays on screen; the next poll asks again.
  if (failure && shown) co_return;
  // Copied now because `shown` points into the state that setData replaces below.
  const std::optional<WaLinkStatus> before =
      shown ? std::optional<WaLinkStatus>(shown->status) : std::nullopt;
  std::optional<WaLinkStatus> after;
  if (failure) {
    setState(AsyncValue<WhatsAppLink>::error(failure));
  } else {
    // Read before the result is moved from.
    after = result->status;
    setData(std::move(*result));
  }
  // A first answer also counts as a change, since `before` is none. A failure with nothing shown
  // leaves both none and the apps alone.
  if (before != after) ref_.container().invalidate(appsProvider);
  // Needs a known earlier status: pairing to connected is reported as linked, while a first load
  // that finds the link connected is not.
  if (before && before != after && after == WaLinkStatus::connected) {
    auto analytics = ref_.read(analyticsProvider);
    track(*analytics, QStringLiteral("whatsapp_linked"),
          connectTiming(true, ref_.read(clockProvider)->localNow(), pairingStartedAt_));
  }
}

QCoro::Task<int> WhatsAppLinkNotifier::saveChats(QStringList chatKeys) {
  const auto alive = lifetime();
  auto api = ref_.read(whatsAppLinkApiProvider);
  auto analytics = ref_.read(analyticsProvider);
  auto cache = ref_.read(waChatCacheProvider);
  const QList<WaChat> kept = co_await api->saveChats(chatKeys);
  track(*analytics, QStringLiteral("whatsapp_chats_saved"),
        Json{{"picked", chatKeys.size()}, {"kept", kept.size()}});
  QSet<QString> keys;
  for (const WaChat& chat : kept) keys.insert(chat.chatKey);
  // Marks what the service kept, not what was asked for: with 5 sent and 4 kept, four keys are
  // marked and 4 is returned.
  cache->markSelected(keys);
  if (alive) co_await refresh();
  co_return int(kept.size());
}

QCoro::Task<> WhatsAppLinkNotifier::unlink() {
  const auto alive = lifetime();
  auto api = ref_.read(whatsAppLinkApiProvider);
  auto analytics = ref_.read(analyticsProvider);
  auto cache = ref_.read(waChatCacheProvider);
  // A failure leaves here as an exception, before the cache or the state is touched.
  co_await api->unlink();
  track(*analytics, QStringLiteral("whatsapp_unlinked"));
  // Done even when the notifier has gone, so the device's copy does not outlast the link.
  co_await cache->clear();
  if (!alive) co_return;
  ProviderContainer& container = ref_.container();
  auto generation = container.read(waAvatarGenerationProvider);
  // Each WaAvatarNotifier watches this number, so raising it has the pictures fetched again.
  generation->set(generation->state() + 1);
  container.invalidate(appsProvider);
  // Shows the unlinked state at once, without another request.
  setData(unlinkedLink());
}

const NotifierProvider<WhatsAppLinkNotifier> whatsAppLinkProvider(
    [](Ref& ref) { return std::make_shared<WhatsAppLinkNotifier>(ref); }, Lifetime::whileWatched);

// ---- the home's pills

WaPillsNotifier::WaPillsNotifier(Ref& ref) {
  (void)ref.watchState(forYouProvider);
  // Watched, so a change in the apps list decides anew whether a request is made at all.
  const AsyncValue<QList<ConnectedApp>> apps = ref.watchState(appsProvider);
  bool connected = false;
  if (const QList<ConnectedApp>* list = apps.valueOrNull())
    for (const ConnectedApp& app : *list)
      connected = connected || (app.slug == QLatin1String("whatsapp") && app.connected);
  // Covers a list that is still loading or has failed too, as valueOrNull() then gives nothing to
  // look through.
  if (!connected) {
    setData(std::nullopt);
    return;
  }
  auto api = ref.read(whatsAppLinkApiProvider);
  const auto linked = [api]() -> QCoro::Task<std::optional<WhatsAppLink>> {
    WhatsAppLink link = co_await api->status();
    // The apps list may lag behind the link, so the link's own status has the last word.
    if (link.status != WaLinkStatus::connected) co_return std::nullopt;
    co_return link;
  };
  detach(load(linked), "read the WhatsApp link for home");
}

const NotifierProvider<WaPillsNotifier> waPillsProvider([](Ref& ref) {
  return std::make_shared<WaPillsNotifier>(ref);
});

// ---- pictures and new chats

const NotifierProvider<ValueNotifier<int>> waAvatarGenerationProvider([](Ref&) {
  return std::make_shared<ValueNotifier<int>>(0);
});

WaAvatarNotifier::WaAvatarNotifier(Ref& ref, const QString& chatKey) {
  (void)ref.watchState(currentUidProvider);
  (void)ref.watchState(waAvatarGenerationProvider);
  auto api = ref.watch(whatsAppLinkApiProvider);
  const auto fetch = [api, chatKey] { return api->avatar(chatKey); };
  detach(load(fetch), "fetch a WhatsApp chat's picture");
}

// One notifier per chat key. keepAlive holds it after its last watcher leaves, so a row scrolled
// back into view does not fetch its picture again.
const NotifierFamily<WaAvatarNotifier, QString> waAvatarProvider(
    [](Ref& ref, const QString& chatKey) {
      return std::make_shared<WaAvatarNotifier>(ref, chatKey);
    },
    Lifetime::keepAlive);

WaNewChatsNotifier::WaNewChatsNotifier(Ref& ref) {
  auto api = ref.watch(whatsAppLinkApiProvider);
  const auto fetch = [api] { return api->newChats(); };
  detach(load(fetch), "load the new WhatsApp chats");
}

const NotifierProvider<WaNewChatsNotifier> waNewChatsProvider(
    [](Ref& ref) { return std::make_shared<WaNewChatsNotifier>(ref); }, Lifetime::whileWatched);

QCoro::Task<QString> WaNewChatsActions::add(QStringList chatKeys) {
  // Taken before the wait, so nothing is read through ref_ afterwards.
  ProviderContainer& container = ref_.container();
  auto api = ref_.read(whatsAppLinkApiProvider);
  auto analytics = ref_.read(analyticsProvider);
  QString conversation = co_await api->addNew(chatKeys);
  track(*analytics, QStringLiteral("whatsapp_new_chats_added"), Json{{"count", chatKeys.size()}});
  // Reached on success alone; a failed request throws past the event and the invalidation.
  container.invalidate(waPillsProvider);
  co_return conversation;
}

QCoro::Task<> WaNewChatsActions::dismiss() {
  ProviderContainer& container = ref_.container();
  auto api = ref_.read(whatsAppLinkApiProvider);
  auto analytics = ref_.read(analyticsProvider);
  co_await api->dismissNew();
  track(*analytics, QStringLiteral("whatsapp_new_chats_dismissed"));
  // As in add(), the home's pills are read again only once the service has accepted the change.
  container.invalidate(waPillsProvider);
}

const Provider<WaNewChatsActions> waNewChatsActionsProvider([](Ref& ref) {
  return std::make_shared<WaNewChatsActions>(ref);
});

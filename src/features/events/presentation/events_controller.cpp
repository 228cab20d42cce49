/*
 * Builds the event stream for the current user and ties its life to the providers it watches. A
 * change of user, of the held-back answer or of the service client disposes of the old connection
 * and builds another, or none. Events flow from the connection to a dispatcher made for it alone,
 * and status changes flow to a notifier that outlasts each connection.
 */
#include "features/events/presentation/events_controller.h"

#include <QCoreApplication>

#include "core/network/network_providers.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/events/presentation/app_event_dispatcher.h"

namespace {

// An access not yet known counts as not held back, so the stream need not wait for it.
bool heldBack(const AsyncValue<AccountAccess>& access) {
  return access.hasValue() && access.value().heldBack();
}

}  // namespace

const NotifierProvider<AccountHeldBackNotifier> accountHeldBackProvider([](Ref& ref) {
  auto notifier = std::make_shared<AccountHeldBackNotifier>(
      heldBack(ref.container().readState(accountAccessProvider)));
  ref.listen(accountAccessProvider,
             [raw = notifier.get()](const AsyncValue<AccountAccess>& access) {
               raw->set(heldBack(access));
             });
  return notifier;
});

const Provider<EventsConnection> eventsConnectionProvider(
    [](Ref& ref) -> std::shared_ptr<EventsConnection> {
      if (!ref.watchState(currentUidProvider)) return nullptr;
      if (ref.watchState(accountHeldBackProvider)) return nullptr;

      auto dispatcher =
          std::make_shared<AppEventDispatcher>(ref.container(), ref.read(liveEventsProvider));
      auto api = ref.watch(apiClientProvider);
      // Read, not watched: the stream writes this status, and watching it would rebuild the stream
      // on its own changes.
      auto status = ref.read(eventsStatusProvider);
      auto connection = std::make_shared<EventsConnection>(
          api, [dispatcher](const AppEvent& event) { dispatcher->dispatch(event); },
          [dispatcher](bool resumed, bool resync) { dispatcher->resync(resumed, resync); },
          [weak = std::weak_ptr(status)](EventsStatus next) {
            if (auto notifier = weak.lock()) notifier->set(next);
          });
      // Started once the current step is done, so that whoever caused this build sees the
      // value first.
      auto disposed = std::make_shared<bool>(false);
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [weak = std::weak_ptr(connection), disposed] {
            // The weak pointer alone is not enough: someone may still hold a connection that was
            // disposed of before this queued call ran, and the flag keeps it from starting.
            auto live = weak.lock();
            if (live && !*disposed) live->start();
          },
          Qt::QueuedConnection);
      ref.onDispose([connection, dispatcher, disposed] {
        *disposed = true;
        // The connection stops before the dispatcher is disposed of, since a later event could
        // create new throttles.
        connection->stop();
        dispatcher->dispose();
      });
      return connection;
    });

const NotifierProvider<EventsStatusNotifier> eventsStatusProvider([](Ref&) {
  return std::make_shared<EventsStatusNotifier>();
});

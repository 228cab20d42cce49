/*
 * Keeps the connections list and one page per connection, and sends each change to the service
 * before showing it. The operations follow one path: take the lifetime token and the API, await
 * the call, and touch the notifier's members only if it is still alive. A failed change throws at
 * the await, which skips the report and the state update, while both refresh methods catch the
 * failure and keep what is shown. The page passes its fresh connection to the list through put, so
 * the two agree; the list never writes to a page.
 */
#include "features/connections/presentation/providers/connections_providers.h"

#include <algorithm>

#include "core/analytics/product_events.h"
#include "core/errors/detach.h"
#include "core/errors/settle.h"
#include "core/platform/url_launcher.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/connections/domain/connection_rules.h"
#include "features/connections/presentation/providers/contact_picker_hook.h"

namespace {

// A free coroutine with parameters taken by value, so the launcher and the link live in its own
// frame until the launch ends. Were the lambda in handoffLauncherProvider itself the coroutine,
// its capture would go away with the lambda object, possibly in the middle of the launch.
QCoro::Task<bool> launchElsewhere(std::shared_ptr<UrlLauncher> launcher, QUrl url) {
  const bool opened = co_await launcher->launch(std::move(url), LaunchMode::externalApplication);
  co_return opened;
}

}  // namespace

const NotifierProvider<ConnectionsNotifier> connectionsProvider([](Ref& ref) {
  return std::make_shared<ConnectionsNotifier>(ref);
});

const NotifierFamily<ConnectionDetailNotifier, QString> connectionDetailProvider(
    [](Ref& ref, const QString& id) {
      return std::make_shared<ConnectionDetailNotifier>(ref, id);
    });

// The defaults also stand in while the list is loading or has failed with nothing to show, so the
// form has choices from the start.
const Provider<QStringList> connectionCategoriesProvider([](Ref& ref) {
  const AsyncValue<ConnectionsList> list = ref.watchState(connectionsProvider);
  if (const ConnectionsList* held = list.valueOrNull(); held && !held->categories.isEmpty())
    return std::make_shared<QStringList>(held->categories);
  return std::make_shared<QStringList>(defaultConnectionCategories());
});

const Provider<ConnectionReader> connectionReaderProvider([](Ref& ref) {
  return std::make_shared<ConnectionReader>(ref.watch(connectionsApiProvider));
});

QCoro::Task<Json> ConnectionReader::read(QString text) {
  // A local copy keeps the API alive through the await even if this reader is destroyed meanwhile.
  auto api = api_;
  Json reply = co_await api->parse(std::move(text));
  co_return reply;
}

const Provider<HandoffLauncher> handoffLauncherProvider([](Ref& ref) {
  auto launcher = ref.watch(urlLauncherProvider);
  return HandoffLauncher(
      [launcher](QUrl url) { return launchElsewhere(launcher, std::move(url)); });
});

const Provider<ContactPickerHook> contactPickerProvider([](Ref&) {
  return std::make_shared<ContactPickerHook>();
});

// Holds the id, kind and category only; the name, numbers and private instructions stay out of
// analytics.
Json aboutConnection(const Connection& connection) {
  return Json{{"person_id", toStd(connection.id)},
              {"kind", toStd(wireOf(connection.draft.kind))},
              {"category", toStd(connection.draft.category)}};
}

QString handoffSummary(ConnectionChannel channel) {
  switch (channel) {
    case ConnectionChannel::sms:
      return QStringLiteral("SMS opened with your message. Sending is up to you.");
    case ConnectionChannel::call:
      return QStringLiteral("Call opened on your phone.");
    // Leaves the switch for the shared return below, so the function returns a text on every path.
    case ConnectionChannel::whatsapp:
      break;
  }
  return QStringLiteral("WhatsApp opened with your message. Sending is up to you.");
}

// ---- list ----

ConnectionsNotifier::ConnectionsNotifier(Ref& ref) : ref_(ref) {
  (void)ref_.watchState(currentUidProvider);
  // The load captures the API itself and not this notifier, so the request doesn't depend on the
  // notifier's lifetime.
  auto api = ref_.watch(connectionsApiProvider);
  detach(load([api] { return api->list(); }), "connections: load");
}

std::shared_ptr<ConnectionsApi> ConnectionsNotifier::api() const {
  return ref_.read(connectionsApiProvider);
}

void ConnectionsNotifier::report(const QString& event, const Json& properties) const {
  track(*ref_.read(analyticsProvider), event, properties);
}

QCoro::Task<> ConnectionsNotifier::refresh() {
  // Taken before the first await: the notifier can be destroyed while the coroutine is suspended,
  // and the token is how the code after it finds out.
  const auto alive = lifetime();
  auto api = this->api();
  const auto fetch = [api] { return api->list(); };
  // The failure comes back as a value beside the list instead of being thrown. fetch is a named
  // local so that it lives in this coroutine's frame for the whole await.
  auto [list, failure] = co_await settle(fetch);
  if (!alive) co_return;
  if (list) {
    setData(std::move(*list));
    co_return;
  }
  // What is shown stays shown.
  if (!state().hasValue()) setState(AsyncValue<ConnectionsList>::error(failure));
}

// An existing row keeps its position, while a new one goes to the top. The category a connection
// had before an edit stays in the list, even if no other connection uses it.
void ConnectionsNotifier::put(const Connection& connection) {
  const ConnectionsList* held = state().valueOrNull();
  if (!held) return;
  // held points into the current state, so the change is made on a copy and published in one
  // piece.
  ConnectionsList next = *held;
  const auto same = std::find_if(next.items.begin(), next.items.end(),
                                 [&](const Connection& c) { return c.id == connection.id; });
  if (same == next.items.end())
    next.items.prepend(connection);
  else
    *same = connection;
  if (!next.categories.contains(connection.draft.category))
    next.categories.append(connection.draft.category);
  setData(std::move(next));
}

QCoro::Task<Connection> ConnectionsNotifier::add(ConnectionDraft draft) {
  const auto alive = lifetime();
  auto api = this->api();
  // If this throws, nothing below runs: no event is reported and the list stays as it was.
  Connection added = co_await api->add(std::move(draft));
  // With the notifier gone, the caller still gets the saved connection; only the event and the
  // list update are left out.
  if (alive) {
    report(QStringLiteral("person_added"), aboutConnection(added));
    put(added);
  }
  co_return added;
}

QCoro::Task<Connection> ConnectionsNotifier::edit(QString id, ConnectionDraft draft) {
  const auto alive = lifetime();
  auto api = this->api();
  Connection edited = co_await api->update(std::move(id), std::move(draft));
  if (alive) {
    report(QStringLiteral("person_edited"), aboutConnection(edited));
    put(edited);
  }
  co_return edited;
}

QCoro::Task<> ConnectionsNotifier::remove(QString id) {
  const auto alive = lifetime();
  auto api = this->api();
  // id is passed without a move because the event and the removal below still need it.
  co_await api->remove(id);
  if (!alive) co_return;
  report(QStringLiteral("person_deleted"), Json{{"person_id", toStd(id)}});
  if (const ConnectionsList* held = state().valueOrNull()) {
    ConnectionsList next = *held;
    next.items.removeIf([&](const Connection& c) { return c.id == id; });
    setData(std::move(next));
  }
}

// Two steps on the list: the absorbed entry is taken out, then put writes the merged one over the
// row with its id.
QCoro::Task<Connection> ConnectionsNotifier::merge(QString id, QString otherId) {
  const auto alive = lifetime();
  auto api = this->api();
  // id may be moved since the reply carries the merged connection's id; otherId is still needed to
  // find the row to drop.
  Connection merged = co_await api->merge(std::move(id), otherId);
  if (alive) {
    report(QStringLiteral("person_merged"), aboutConnection(merged));
    if (const ConnectionsList* held = state().valueOrNull()) {
      ConnectionsList next = *held;
      next.items.removeIf([&](const Connection& c) { return c.id == otherId; });
      setData(std::move(next));
    }
    // Comes after the removal is published, because put starts from the current state. The other
    // way round, the copy made from held would overwrite the merged row with the old one.
    put(merged);
  }
  co_return merged;
}

QCoro::Task<> ConnectionsNotifier::addCategory(QString name) {
  const auto alive = lifetime();
  auto api = this->api();
  // The reply is taken as the complete list of categories and replaces the one held.
  QStringList categories = co_await api->addCategory(name.trimmed());
  if (!alive) co_return;
  // Read after the await, so rows changed while the request ran are kept.
  const ConnectionsList* held = state().valueOrNull();
  setData(ConnectionsList{.categories = std::move(categories),
                          .items = held ? held->items : QList<Connection>()});
}

QCoro::Task<Connection> ConnectionsNotifier::setDisconnected(QString id, bool disconnected) {
  const auto alive = lifetime();
  auto api = this->api();
  Json fields{{"disconnected", disconnected}};
  // No draft goes along, so a stale copy of the editable fields can't be sent with the switch.
  Connection updated = co_await api->update(std::move(id), std::nullopt, std::move(fields));
  if (alive) {
    report(
        disconnected ? QStringLiteral("person_disconnected") : QStringLiteral("person_reconnected"),
        aboutConnection(updated));
    put(updated);
  }
  co_return updated;
}

// Works in one direction: the flag is only ever sent as true.
QCoro::Task<Connection> ConnectionsNotifier::dismissSuggestion(QString id) {
  const auto alive = lifetime();
  auto api = this->api();
  Json fields{{"suggestionDismissed", true}};
  Connection updated = co_await api->update(std::move(id), std::nullopt, std::move(fields));
  if (alive) {
    report(QStringLiteral("person_suggestion_dismissed"), aboutConnection(updated));
    put(updated);
  }
  co_return updated;
}

// ---- one connection ----

ConnectionDetailNotifier::ConnectionDetailNotifier(Ref& ref, QString id)
    : ref_(ref), id_(std::move(id)) {
  (void)ref_.watchState(currentUidProvider);
  auto api = ref_.watch(connectionsApiProvider);
  // Captures id_ and not the parameter, which the initializer list has already moved from.
  detach(load([api, id = id_] { return api->get(id); }), "connections: load one");
}

QCoro::Task<> ConnectionDetailNotifier::refresh() {
  const auto alive = lifetime();
  auto api = ref_.read(connectionsApiProvider);
  const auto fetch = [api, id = id_] { return api->get(id); };
  auto [detail, failure] = co_await settle(fetch);
  if (!alive) co_return;
  if (!detail) {
    // An error replaces the page only when there is nothing to show yet.
    if (!state().hasValue()) setState(AsyncValue<ConnectionDetail>::error(failure));
    co_return;
  }
  // Copied, not moved, since the connection is read again for the list just below. That put does
  // nothing when the list hasn't loaded.
  setData(*detail);
  // The list's row agrees with the page.
  ref_.read(connectionsProvider)->put(detail->connection);
}

QCoro::Task<QString> ConnectionDetailNotifier::ask(QString text, QString clientId) {
  const auto alive = lifetime();
  auto api = ref_.read(connectionsApiProvider);
  const QString id = id_;
  QString conversationId = co_await api->ask(id, std::move(text), std::move(clientId));
  // The question has been accepted by now, so the caller gets its chat id even if the page has
  // closed.
  if (!alive) co_return conversationId;
  track(*ref_.read(analyticsProvider), QStringLiteral("person_asked_brivo"),
        Json{{"person_id", toStd(id)}});
  // Awaited so that the page is up to date when the caller resumes. As refresh doesn't throw, it
  // can't cost the caller the chat id, which is a local and outlives the notifier.
  co_await refresh();
  co_return conversationId;
}

QCoro::Task<> ConnectionDetailNotifier::logHandoff(ConnectionActivity activity,
                                                   ConnectionChannel channel, QString message) {
  const auto alive = lifetime();
  auto api = ref_.read(connectionsApiProvider);
  // Taken up front, like the id below, because both are used after an await without asking whether
  // the notifier is still alive. The user has gone to another app and may have left this page, and
  // the hand-off should be recorded all the same.
  auto analytics = ref_.read(analyticsProvider);
  const QString id = id_;
  // Logging comes first: if it fails, the answered entry isn't dismissed and keeps waiting for the
  // user.
  co_await api->log(id, std::move(message), handoffSummary(channel));
  track(*analytics, QStringLiteral("person_handoff_opened"),
        Json{{"person_id", toStd(id)}, {"channel", toStd(wireOf(channel))}, {"answering", true}});
  // Entries that weren't waiting, or were already dismissed, need no second call. This step uses
  // only locals and parameters, so it too runs after the page has closed.
  if (activity.needsAttention && !activity.dismissed) co_await api->setDismissed(activity.id);
  // The one step that needs the notifier itself, hence the only one that depends on the token.
  if (alive) co_await refresh();
}

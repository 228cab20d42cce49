/*
 * Reports which home shortcuts were shown or tapped, and supplies the order of connectors. A
 * report first marks its keys as sent and then posts only the new ones; send() takes the marks
 * back when a failure may be tried again. The connector order is loaded once per notifier without
 * a fallback, then reread through the same read() each time the app resumes, with the order on
 * show as the fallback.
 */
#include "features/apps/presentation/providers/home_shortcut_providers.h"

#include "core/errors/app_exception.h"
#include "core/errors/detach.h"
#include "core/errors/error_text.h"
#include "core/errors/settle.h"
#include "core/platform/app_lifecycle.h"
#include "core/utils/json.h"
#include "core/utils/log.h"
#include "features/apps/data/apps_api.h"
#include "features/apps/domain/connector_catalog.h"
#include "features/auth/presentation/providers/auth_providers.h"

// ---- the reporter

QString ShortcutReporter::keyOf(const QString& kind, const QString& id, const QDateTime& since) {
  return kind + u':' + id + u':' + iso(since);
}

void ShortcutReporter::shown(const QStringList& ids, const QDateTime& since) {
  report(QStringLiteral("shown"), ids, since);
}

void ShortcutReporter::tapped(const QString& id, const QDateTime& since) {
  report(QStringLiteral("tapped"), {id}, since);
}

// Filters out what was already reported: after "shown" for a, a call with a and b in the same
// period sends b alone. An id repeated within one list is sent once too, as its first pass marks
// it.
void ShortcutReporter::report(const QString& kind, const QStringList& ids, const QDateTime& since) {
  QStringList fresh;
  for (const QString& id : ids) {
    const QString key = keyOf(kind, id, since);
    if (sent_.contains(key)) continue;
    // Noted before the request leaves, so a second call meanwhile sends nothing.
    sent_.insert(key);
    fresh << id;
  }
  if (fresh.isEmpty()) return;
  detach(send(kind, fresh, since), "home shortcut report");
}

QCoro::Task<> ShortcutReporter::send(QString kind, QStringList ids, QDateTime since) {
  const auto alive = guard_.token();
  QList<ShortcutEvent> events;
  for (const QString& id : ids) events.append(ShortcutEvent{id, kind, since});
  // A local copy, so the client outlives the reporter while the request runs.
  auto api = api_;
  const auto post = [&api, &events] { return api->reportShortcuts(events); };
  const auto [failure] = co_await settle(post);
  if (!failure) co_return;
  logLine(QStringLiteral("[apps] shortcut report: ") + errorText(failure));
  // True for statuses 400 to 499: a 404 keeps the marks, while a 503, or an error that is no
  // ApiException, clears them.
  const bool clientError = readError(
      failure,
      [](const std::exception& e) {
        const auto* api = dynamic_cast<const ApiException*>(&e);
        return api && api->status() >= 400 && api->status() < 500;
      },
      false);
  // A refused report stays refused; any other failure may go again.
  if (clientError || !alive) co_return;
  for (const QString& id : ids) sent_.remove(keyOf(kind, id, since));
}

const Provider<ShortcutReporter> shortcutReporterProvider([](Ref& ref) {
  return std::make_shared<ShortcutReporter>(ref.watch(appsApiProvider));
});

// ---- the connector order

ConnectorOrderNotifier::ConnectorOrderNotifier(Ref& ref) : ref_(ref) {
  (void)ref.watchState(currentUidProvider);
  // With this as the context object, Qt drops the connection when the notifier is destroyed.
  if (const auto lifecycle = ref.read(appLifecycleProvider))
    connect(lifecycle.get(), &AppLifecycle::stateChanged, this, [this](AppLifecycleState state) {
      if (state == AppLifecycleState::resumed) detach(refresh(), "connector order refresh");
    });
  detach(load([this] { return read(std::nullopt); }), "connector order");
}

const NotifierProvider<ConnectorOrderNotifier> connectorOrderProvider([](Ref& ref) {
  return std::make_shared<ConnectorOrderNotifier>(ref);
});

// Uses only locals after the await, so it can finish after the notifier has gone.
QCoro::Task<QStringList> ConnectorOrderNotifier::read(std::optional<QStringList> fallback) {
  auto api = ref_.read(appsApiProvider);
  const auto ask = [&api] { return api->priority(); };
  auto [order, failure] = co_await settle(ask);
  if (failure) {
    logLine(QStringLiteral("[apps] connector order: ") + errorText(failure));
    QStringList kept = fallback.value_or(defaultConnectorOrder());
    co_return kept;
  }
  // A successful reply may still carry no order; the built-in one stands in, not the fallback.
  QStringList result = order->value_or(defaultConnectorOrder());
  co_return result;
}

QCoro::Task<> ConnectorOrderNotifier::refresh() {
  const auto alive = lifetime();
  std::optional<QStringList> current;
  if (const QStringList* shown = state().valueOrNull()) current = *shown;
  const QStringList next = co_await read(current);
  // With nothing on show, current is empty and differs from any list, so the first order is
  // published.
  if (!alive || next == current) co_return;
  setData(next);
}

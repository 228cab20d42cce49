#pragma once

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "core/di/async_value.h"
#include "core/di/provider_container.h"
#include "core/utils/lifetime_guard.h"

class AppsApi;

// Tells the service which home shortcuts showed and which were tapped, once per kind, app and
// period while it lives: a report that fails with a client error is never sent again, any other
// failure lets the next call send it again.
class ShortcutReporter {
 public:
  explicit ShortcutReporter(std::shared_ptr<AppsApi> api) : api_(std::move(api)) {}

  void shown(const QStringList& ids, const QDateTime& since);
  void tapped(const QString& id, const QDateTime& since);

  // "shown:gmail:2026-03-05T09:07:00.000Z".
  static QString keyOf(const QString& kind, const QString& id, const QDateTime& since);

 private:
  void report(const QString& kind, const QStringList& ids, const QDateTime& since);
  QCoro::Task<> send(QString kind, QStringList ids, QDateTime since);

  std::shared_ptr<AppsApi> api_;
  QSet<QString> sent_;
  LifetimeGuard guard_;  // last: a request that ends after the reporter touches nothing
};

// A new reporter, with nothing sent, for each apps client.
extern const Provider<ShortcutReporter> shortcutReporterProvider;

// The order of connectors, best first: the service's, else the built-in one. It never fails: a
// failed request keeps the order shown, or the built-in one. Loaded again on every return to the
// foreground, and afresh for another user.
class ConnectorOrderNotifier final : public AsyncNotifier<QStringList> {
  Q_OBJECT
 public:
  explicit ConnectorOrderNotifier(Ref& ref);
  // Publishes only an order that differs from the one shown.
  QCoro::Task<> refresh();

 private:
  QCoro::Task<QStringList> read(std::optional<QStringList> fallback);

  Ref& ref_;
};

extern const NotifierProvider<ConnectorOrderNotifier> connectorOrderProvider;

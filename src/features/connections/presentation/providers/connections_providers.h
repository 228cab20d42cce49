#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

#include "core/di/async_value.h"
#include "core/di/provider_container.h"
#include "features/connections/data/connections_api.h"

// The user's trusted people and places with their categories. Every change waits for the service
// and lands only once it has accepted it; a failure leaves the list as it was and reaches the
// caller. A failed reload of a shown list keeps it.
class ConnectionsNotifier final : public AsyncNotifier<ConnectionsList> {
  Q_OBJECT
 public:
  explicit ConnectionsNotifier(Ref& ref);

  // Never fails.
  QCoro::Task<> refresh();
  QCoro::Task<Connection> add(ConnectionDraft draft);
  QCoro::Task<Connection> edit(QString id, ConnectionDraft draft);
  QCoro::Task<> remove(QString id);
  // Merges `otherId` into `id`: the other entry leaves the list, the merged one takes id's place.
  QCoro::Task<Connection> merge(QString id, QString otherId);
  QCoro::Task<> addCategory(QString name);
  QCoro::Task<Connection> setDisconnected(QString id, bool disconnected);
  QCoro::Task<Connection> dismissSuggestion(QString id);
  // Puts the connection where the one with its id stands, or first; its category joins the list
  // when new. Nothing while the list has not loaded.
  void put(const Connection& connection);

 private:
  std::shared_ptr<ConnectionsApi> api() const;
  void report(const QString& event, const Json& properties) const;

  Ref& ref_;
};

// One connection's page, for as long as a screen shows it.
class ConnectionDetailNotifier final : public AsyncNotifier<ConnectionDetail> {
  Q_OBJECT
 public:
  ConnectionDetailNotifier(Ref& ref, QString id);

  const QString& id() const { return id_; }
  // Never fails; the list's row follows what it brings.
  QCoro::Task<> refresh();
  // Asks the assistant about the connection; the id of the chat it opened. `clientId` is a fresh
  // UUID, the same on a retry.
  QCoro::Task<QString> ask(QString text, QString clientId);
  // Records a hand-off the user opened in another app: a new entry, and the answered one
  // dismissed when it waited for the user.
  QCoro::Task<> logHandoff(ConnectionActivity activity, ConnectionChannel channel, QString message);

 private:
  Ref& ref_;
  QString id_;
};

// The analytics properties of a connection.
Json aboutConnection(const Connection& connection);
// What a hand-off activity says happened.
QString handoffSummary(ConnectionChannel channel);

extern const NotifierProvider<ConnectionsNotifier> connectionsProvider;
extern const NotifierFamily<ConnectionDetailNotifier, QString> connectionDetailProvider;
// The user's categories, or the default ones while the service has sent none.
extern const Provider<QStringList> connectionCategoriesProvider;

// Reads a sentence about a person or place ("My cook is Tavni, her number is…") through the
// service, for the connection form.
class ConnectionReader {
 public:
  explicit ConnectionReader(std::shared_ptr<ConnectionsApi> api) : api_(std::move(api)) {}

  // The reply's "name", "phone", "kind", "category" and the rest (see ConnectionDraft::fromParsed
  // and mergedWith). Sent once; failures reach the caller.
  QCoro::Task<Json> read(QString text);

 private:
  std::shared_ptr<ConnectionsApi> api_;
};

extern const Provider<ConnectionReader> connectionReaderProvider;

// Opens a hand-off link in the app that takes it (WhatsApp, the SMS app, the phone); whether it
// opened.
using HandoffLauncher = std::function<QCoro::Task<bool>(QUrl)>;
// By default the system's URL launcher, handing the link to another application.
extern const Provider<HandoffLauncher> handoffLauncherProvider;

#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "core/network/network_providers.h"
#include "core/utils/json_types.h"
#include "features/connections/domain/connection.h"

// The user's categories, in the service's order, and connections.
struct ConnectionsList {
  QStringList categories;
  QList<Connection> items;

  bool operator==(const ConnectionsList&) const = default;
};

inline constexpr auto kConnectionUnreadable = "The server sent a connection without an id.";
inline constexpr auto kNoChatForRequest = "The server sent no chat for the request.";

// The client of the service's trusted people and places under /v1/connections. Ids travel as one
// path segment each. Only `ask` is retried: the other posts and the edits are sent once.
class ConnectionsApi {
 public:
  explicit ConnectionsApi(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

  // Items that cannot be read are left out.
  QCoro::Task<ConnectionsList> list();
  QCoro::Task<ConnectionDetail> get(QString id);
  QCoro::Task<Connection> add(ConnectionDraft draft);
  // The draft's keys (when given), then every field, which wins over the draft's key.
  QCoro::Task<Connection> update(QString id, std::optional<ConnectionDraft> draft,
                                 Json fields = Json::object());
  QCoro::Task<> remove(QString id);
  // The merged connection keeps `id`; the service removes `otherId`.
  QCoro::Task<Connection> merge(QString id, QString otherId);
  // The user's categories once the new one is added.
  QCoro::Task<QStringList> addCategory(QString name);
  // What the service read of a sentence about a person or place ("name", "phone", "kind", …).
  QCoro::Task<Json> parse(QString text);
  // Records a hand-off the user opened; none when the reply is not a readable entry.
  QCoro::Task<std::optional<ConnectionActivity>> log(QString id, QString request, QString summary);
  QCoro::Task<std::optional<ConnectionActivity>> setDismissed(QString activityId);
  // Asks the assistant to do something about the connection; the id of the chat it opened.
  QCoro::Task<QString> ask(QString id, QString text, QString clientId);

 private:
  std::shared_ptr<ApiClient> client_;
};

extern const Provider<ConnectionsApi> connectionsApiProvider;

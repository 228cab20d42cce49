#pragma once

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/di/provider_container.h"
#include "records/conversation.h"
#include "records/message.h"

class ApiClient;

// The client of the service's conversation, message, chat, stop and card endpoints. It turns
// replies into records and leaves transport, token, deadlines, retries and errors to ApiClient.
// A reply that must be an object and is not fails with a FormatError.
class ConversationsApi {
 public:
  // Messages come in pages of this many, newest first.
  static constexpr int kPageSize = 50;

  explicit ConversationsApi(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

  // The reply's `items` in the order given; a reply without them is an empty list.
  QCoro::Task<QList<Conversation>> list();
  QCoro::Task<Conversation> get(QString id);
  // The newest page, or the page before `before` (sent in UTC).
  QCoro::Task<std::vector<Message>> messages(QString id,
                                             std::optional<QDateTime> before = std::nullopt);
  QCoro::Task<Conversation> rename(QString id, QString title);
  QCoro::Task<> deleteConversation(QString id);
  // Starts a conversation with its first message. `at` is the device's last position fix.
  QCoro::Task<std::pair<Conversation, Message>> chat(QString text, QString clientId,
                                                     std::optional<Json> at = std::nullopt,
                                                     QStringList mediaIds = {},
                                                     std::optional<QString> pillId = std::nullopt);
  // Posts a message; answers the stored user message.
  QCoro::Task<Message> send(QString conversationId, QString text, QString clientId,
                            std::optional<Json> at, QStringList mediaIds);
  // Whether the service stopped the assistant's run.
  QCoro::Task<bool> stop(QString id);
  // Answers a card; the card's message comes back in its new state.
  QCoro::Task<Message> resolveCard(QString messageId, CardChoice choice,
                                   std::optional<QString> answer = std::nullopt, bool save = false,
                                   std::optional<QString> username = std::nullopt);

  // "/v1/conversations/" and the id as one encoded path segment.
  static QString pathOf(const QString& id);

 private:
  std::shared_ptr<ApiClient> client_;
};

extern const Provider<ConversationsApi> conversationsApiProvider;

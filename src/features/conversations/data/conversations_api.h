#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <memory>

#include "core/di/provider_container.h"
#include "features/conversations/domain/conversation.h"

class ApiClient;

// The conversation endpoints the list needs: the list itself, rename and delete.
class ConversationsApi {
 public:
  explicit ConversationsApi(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

  // The reply's `items` in the order given; a reply without them is an empty list.
  QCoro::Task<QList<Conversation>> list();
  QCoro::Task<Conversation> rename(QString id, QString title);
  QCoro::Task<> deleteConversation(QString id);

  // "/v1/conversations/" and the id as one encoded path segment.
  static QString pathOf(const QString& id);

 private:
  std::shared_ptr<ApiClient> client_;
};

extern const Provider<ConversationsApi> conversationsApiProvider;

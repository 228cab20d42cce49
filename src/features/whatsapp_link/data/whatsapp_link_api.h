#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <exception>
#include <memory>
#include <optional>

#include "core/di/provider_container.h"
#include "features/whatsapp_link/domain/whatsapp_link.h"

class ApiClient;

// The service's WhatsApp link area, "/v1/me/whatsapp/link". Failures reach the caller as the
// service client raised them, except for avatars.
class WhatsAppLinkApi {
 public:
  explicit WhatsAppLinkApi(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

  QCoro::Task<WhatsAppLink> status();
  QCoro::Task<WaPairCode> pair(QString phone);
  QCoro::Task<> unlink();
  // One page of a list: `q` only for a non-empty query, `cursor` only when given.
  QCoro::Task<WaChatPage> chats(WaTab tab, std::optional<QString> cursor, QString query);
  // The chats the service kept.
  QCoro::Task<QList<WaChat>> saveChats(QStringList chatKeys);
  QCoro::Task<QList<WaChat>> newChats();
  // The conversation that catches up on the added chats; empty when the answer has none.
  QCoro::Task<QString> addNew(QStringList chatKeys);
  QCoro::Task<> dismissNew();
  // The conversation that catches up on unread WhatsApp chats; empty when the answer has none.
  QCoro::Task<QString> catchUp();
  // The chat's picture, or none for any error answer; a transport failure still fails.
  QCoro::Task<std::optional<QByteArray>> avatar(QString chatKey);

 private:
  std::shared_ptr<ApiClient> client_;
};

extern const Provider<WhatsAppLinkApi> whatsAppLinkApiProvider;

// Whether the error says WhatsApp is not offered to this user (a 404 on the link's endpoints).
bool waNotOffered(const std::exception_ptr& error);

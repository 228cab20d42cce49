#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/di/async_value.h"
#include "core/di/provider_container.h"
#include "features/whatsapp_link/data/whatsapp_link_api.h"

// The link to the user's WhatsApp, while a screen shows it: loaded for the signed-in user, and
// asked again by the link screen while it pairs or sets up. A failed refresh keeps a link that is
// shown.
class WhatsAppLinkNotifier final : public AsyncNotifier<WhatsAppLink> {
  Q_OBJECT
 public:
  explicit WhatsAppLinkNotifier(Ref& ref);

  // Asks WhatsApp for a pairing code for the number; the link then reads as pairing. A failure
  // reaches the caller and leaves the link as it was.
  QCoro::Task<WaPairCode> pair(QString phone);
  // Asks the service again; a call while one runs returns at once. Never fails.
  QCoro::Task<> refresh();
  // Saves the chats the assistant may read; how many the service kept.
  QCoro::Task<int> saveChats(QStringList chatKeys);
  // Unlinks WhatsApp and forgets what the device kept of it. A failure changes nothing.
  QCoro::Task<> unlink();

 private:
  Ref& ref_;
  bool refreshing_ = false;
  std::optional<QDateTime> pairingStartedAt_;
};

extern const NotifierProvider<WhatsAppLinkNotifier> whatsAppLinkProvider;

// The linked WhatsApp for the home suggestions: none without a request while the apps list does
// not show WhatsApp connected, else the link when it is connected. Asked again whenever the For
// You deck or the apps change, and when invalidated.
class WaPillsNotifier final : public AsyncNotifier<std::optional<WhatsAppLink>> {
  Q_OBJECT
 public:
  explicit WaPillsNotifier(Ref& ref);
};

extern const NotifierProvider<WaPillsNotifier> waPillsProvider;

// A chat's picture, fetched once per chat and kept while the application runs (none when the
// service has none).
class WaAvatarNotifier final : public AsyncNotifier<std::optional<QByteArray>> {
  Q_OBJECT
 public:
  WaAvatarNotifier(Ref& ref, const QString& chatKey);
};

extern const NotifierFamily<WaAvatarNotifier, QString> waAvatarProvider;
// Moved on to fetch every chat's picture afresh (after an unlink).
extern const NotifierProvider<ValueNotifier<int>> waAvatarGenerationProvider;

// The new chats the service noticed, while a screen shows them.
class WaNewChatsNotifier final : public AsyncNotifier<QList<WaChat>> {
  Q_OBJECT
 public:
  explicit WaNewChatsNotifier(Ref& ref);
};

extern const NotifierProvider<WaNewChatsNotifier> waNewChatsProvider;

// What the new-chats screen does: add the chosen chats (the conversation that catches the user up
// on them) or put them off. Both report it and have the home's pills read again; failures reach
// the caller.
class WaNewChatsActions {
 public:
  explicit WaNewChatsActions(Ref& ref) : ref_(ref) {}
  QCoro::Task<QString> add(QStringList chatKeys);
  QCoro::Task<> dismiss();

 private:
  Ref& ref_;
};

extern const Provider<WaNewChatsActions> waNewChatsActionsProvider;

// The link as the client makes it after a pairing request or an unlink.
WhatsAppLink pairingLink(const std::optional<QString>& phone);
WhatsAppLink unlinkedLink();

#pragma once

#include <qcoro/qcorotask.h>

#include <QSet>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "core/di/provider_container.h"
#include "features/whatsapp_link/domain/wa_new_chats.h"

class OutlinePill;
class InkPill;
class QVBoxLayout;

// The new chats the service noticed ("/apps/whatsapp/new"): the user ticks the ones the assistant
// should read, sees which followed chats make room for them (and may swap one), then adds them
// and is caught up in a conversation, or puts them off.
class WhatsAppNewChatsScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit WhatsAppNewChatsScreen(ProviderContainer& container, QWidget* parent = nullptr);

  // What the screen draws now (once both the link and the new chats are in).
  std::optional<WaNewChatsInputs> inputs() const;
  InkPill* addButton() const { return add_; }
  OutlinePill* laterButton() const { return later_; }

 private:
  void render();
  void back();
  QCoro::Task<> add(QStringList keys);
  QCoro::Task<> notNow();

  ProviderContainer& container_;
  QVBoxLayout* fill_;
  QWidget* content_ = nullptr;
  InkPill* add_ = nullptr;
  OutlinePill* later_ = nullptr;
  std::optional<QSet<QString>> adds_;  // made once, when both are first in
  QSet<QString> preferredDrops_;
  bool busy_ = false;
  std::vector<Subscription> subscriptions_;
};

#pragma once

#include <qcoro/qcorotask.h>

#include <QWidget>
#include <vector>

#include "core/di/async_value.h"
#include "core/di/provider_container.h"
#include "core/utils/clock.h"
#include "features/whatsapp_link/domain/whatsapp_link.h"

class InkPill;
class QVBoxLayout;
class SearchPill;
class SegmentedPills;
class StyledText;
class WaChatListModel;
class WaChatListView;
struct ChatPickerState;

// The chats the assistant may read, within the caps ("/apps/whatsapp/chats"): two lists paged from
// the service, a search, and one save of the whole choice.
class WaChatPicker final : public QWidget {
  Q_OBJECT
 public:
  static constexpr Clock::Duration kSearchDelay{350};

  explicit WaChatPicker(ProviderContainer& container, QWidget* parent = nullptr);

  WaChatListView* list() const { return list_; }
  InkPill* doneButton() const { return done_; }
  StyledText* countLine() const { return count_; }
  SearchPill* searchField() const { return search_; }
  SegmentedPills* tabs() const { return tabs_; }
  // "loading", "error", "syncing", "empty" or "list".
  QString shown() const { return shown_; }

 private:
  void render();
  void back();
  QCoro::Task<> done();
  QCoro::Task<> unlink();
  QCoro::Task<> openMenu();

  ProviderContainer& container_;
  SegmentedPills* tabs_;
  SearchPill* search_;
  StyledText* count_;
  QVBoxLayout* bodySlot_;
  QWidget* body_ = nullptr;
  WaChatListModel* model_;
  WaChatListView* list_;
  InkPill* done_;
  QWidget* menu_;
  QString shown_;
  bool saving_ = false;
  TimerHandle searchDelay_;
  std::vector<Subscription> subscriptions_;
};

// The chat picker while WhatsApp is linked, else what keeps it from showing.
class WhatsAppChatsScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit WhatsAppChatsScreen(ProviderContainer& container, QWidget* parent = nullptr);

  WaChatPicker* picker() const { return picker_; }

 private:
  void render(const AsyncValue<WhatsAppLink>& link);

  ProviderContainer& container_;
  QVBoxLayout* fill_;
  QWidget* content_ = nullptr;
  WaChatPicker* picker_ = nullptr;
  std::vector<Subscription> subscriptions_;
};

#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QSet>
#include <QWidget>
#include <functional>

#include "core/di/async_value.h"
#include "core/di/provider_container.h"
#include "features/profile/domain/profile.h"
#include "features/settings/domain/memory.h"

class QVBoxLayout;
class SegmentedPills;
class TextAction;
class Clock;

// One memory the assistant learned: its text, when, and the buttons to confirm, edit or forget it
// (keys "you-confirm-", "you-edit-", "you-forget-" and the memory's id).
class LearnedRow : public QWidget {
  Q_OBJECT
 public:
  struct Actions {
    std::function<void()> confirm;
    std::function<void()> edit;
    std::function<void()> forget;
  };

  LearnedRow(const Memory& memory, bool confirmed, const Clock& clock, Actions actions,
             QWidget* parent = nullptr);

  // "Learned " and the time, or "Learned recently" for a memory without a date.
  static QString learnedLine(const Memory& memory, const Clock& clock);

  TextAction* confirmButton() const { return confirm_; }

 private:
  TextAction* confirm_;
};

// What the assistant knows about the user, as the Inputs page shows it: the understanding meter
// and the summary, then the recently learned memories (confirm, edit, forget) or the user's world
// as a grid of areas.
class KnowYouSection : public QWidget {
  Q_OBJECT
 public:
  static constexpr auto kGettingToKnowYou =
      "I'm still getting to know you. Tell me something below, or teach me what you like, and "
      "this picture fills in.";
  static constexpr auto kNothingLearned =
      "Nothing learned yet. Tell me something below and I'll remember it.";

  explicit KnowYouSection(ProviderContainer& container, QWidget* parent = nullptr);

  int tab() const { return tab_; }
  void selectTab(int index);
  SegmentedPills* tabs() const { return tabs_; }
  QWidget* profileBlock() const { return profileBlock_; }
  QWidget* body() const { return body_; }

  // The row buttons' work; each ends quietly when the section goes meanwhile.
  QCoro::Task<> editMemory(Memory memory);
  QCoro::Task<> forgetMemory(QString memoryId);

 private:
  void renderProfile();
  void renderBody();
  QWidget* learnedList();
  QWidget* worldBlock();
  void replace(QWidget*& current, QVBoxLayout* slot, QWidget* next);

  ProviderContainer& container_;
  QVBoxLayout* profileSlot_;
  QVBoxLayout* bodySlot_;
  QWidget* profileBlock_ = nullptr;
  QWidget* body_ = nullptr;
  SegmentedPills* tabs_;
  int tab_ = 0;
  AsyncValue<Profile> profile_ = AsyncValue<Profile>::loading();
  AsyncValue<QList<Memory>> memories_ = AsyncValue<QList<Memory>>::loading();
  AsyncValue<World> world_ = AsyncValue<World>::loading();
  QSet<QString> confirmed_;
  std::vector<Subscription> subscriptions_;
};

#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QSet>
#include <QString>
#include <QTime>
#include <QWidget>
#include <array>
#include <optional>

#include "core/utils/clock.h"
#include "features/settings/domain/cron_schedule.h"
#include "features/settings/presentation/providers/settings_lists.h"
#include "features/settings/presentation/widgets/settings_parts.h"

class ChipPill;
class OutlinePill;
class RotatingHint;

// The examples the routines screen and a blank routine form show, in turn.
struct RoutineExample {
  const char* name;
  const char* instruction;
};
inline constexpr std::array<RoutineExample, 4> kRoutineExamples{{
    {"Call mom", "Remind me to call mom"},
    {"Diet Coke", "Order Diet Coke"},
    {"AI use-cases", "Post AI use-cases every morning on Slack"},
    {"Morning briefing", "Summarise today's calendar and unread email"},
}};
const RoutineExample& routineExample(int index);
// How often the examples move on.
inline constexpr Clock::Duration kExampleTurn{3000};

// What another screen already knows about a new routine (a trusted person's page, say).
struct RoutinePrefill {
  std::optional<QString> connectionId;
  std::optional<QSet<int>> weekdays;  // 1 (Monday) to 7 (Sunday)
  std::optional<int> hour;
  std::optional<int> minute;
  std::optional<QString> instruction;
  std::optional<QString> name;
};

// Creates a routine or edits one: a name, an instruction, a time and the days. A schedule the
// client cannot read is kept as it is until the user picks a time or days.
class RoutineForm : public QWidget {
  Q_OBJECT
 public:
  RoutineForm(ProviderContainer& container, std::optional<RoutinePrefill> prefill,
              std::optional<Routine> routine, QWidget* parent = nullptr);

  QCoro::Task<> save();
  QCoro::Task<> deleteFromForm();
  // Opens the time picker at the form's time.
  QCoro::Task<> chooseTime();
  void toggleDay(int weekday);
  void setTime(QTime time);

  bool editing() const { return routine_.has_value(); }
  bool blank() const { return !prefill_ && !routine_; }
  bool keepsSchedule() const;
  QString schedule() const;
  QTime time() const { return time_; }
  QSet<int> days() const { return days_; }
  bool saving() const { return saving_; }
  int exampleIndex() const { return exampleIndex_; }
  QString summary() const;

  FormField* nameField() const { return name_; }
  FormField* instructionField() const { return instruction_; }
  RotatingHint* nameHint() const { return nameHint_; }
  RotatingHint* instructionHint() const { return instructionHint_; }
  OutlinePill* timePill() const { return timePill_; }
  ChipPill* dayChip(int weekday) const { return dayChips_.value(weekday - 1); }
  InkPill* saveButton() const { return save_; }
  QAbstractButton* deleteButton() const { return delete_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void render();
  void placeHints();
  void turnExample();

  ProviderContainer& container_;
  std::optional<RoutinePrefill> prefill_;
  std::optional<Routine> routine_;
  std::optional<CronTime> editingTime_;
  QTime time_;
  QSet<int> days_;
  bool scheduleTouched_ = false;
  bool saving_ = false;
  int exampleIndex_ = 0;
  TimerHandle examples_;
  // Keeps the routines alive while the form is open, so a save lands in the list.
  Subscription keep_;

  FormField* name_;
  FormField* instruction_;
  RotatingHint* nameHint_;
  RotatingHint* instructionHint_;
  OutlinePill* timePill_;
  QList<ChipPill*> dayChips_;
  StyledText* summary_;
  InkPill* save_;
  QAbstractButton* delete_ = nullptr;
};

// Open the routine form in the settings sheet; each completes when the sheet closes.
QCoro::Task<> showNewRoutineSheet(QWidget* context, ProviderContainer& container,
                                  std::optional<RoutinePrefill> prefill = std::nullopt);
QCoro::Task<> showEditRoutineSheet(QWidget* context, ProviderContainer& container, Routine routine);
// Asks first; true when the user confirmed and the routine is deleted. A failed delete fails.
QCoro::Task<bool> deleteRoutine(QWidget* context, ProviderContainer& container, Routine routine);

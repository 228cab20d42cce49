#pragma once

#include <qcoro/qcorotask.h>

#include <QWidget>
#include <memory>

#include "core/utils/clock.h"
#include "features/settings/presentation/providers/settings_lists.h"
#include "features/settings/presentation/widgets/settings_parts.h"

class BrivoSwitch;

// What the row menu of a routine offers, in this order.
enum class RoutineAction { edit, run, open, remove };

// The user's routines (route "/routines"): pause or resume each, run it now, open its chat,
// edit or delete it, or make a new one. While the list is empty its message cycles through
// examples.
class RoutinesScreen : public SettingsListPage {
  Q_OBJECT
 public:
  explicit RoutinesScreen(ProviderContainer& container, QWidget* parent = nullptr);

  int exampleIndex() const { return exampleIndex_; }
  // The menu's entries for a routine, and what choosing one does.
  static QList<RoutineAction> actionsFor(const Routine& routine);
  static QString labelOf(RoutineAction action);
  QCoro::Task<> act(Routine routine, RoutineAction action);

 private:
  QWidget* buildRow(const Routine& routine);
  QCoro::Task<> openMenu(QPointer<QWidget> anchor, Routine routine);
  void turnExample();
  QString emptyMessage() const;

  ProviderContainer& container_;
  int exampleIndex_ = 0;
  TimerHandle examples_;
  std::unique_ptr<SettingsListBinding<RoutinesNotifier>> binding_;
};

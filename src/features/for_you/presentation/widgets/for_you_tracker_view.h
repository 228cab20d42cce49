#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/design/design_utils.h"
#include "core/di/provider_container.h"
#include "features/for_you/domain/for_you_card.h"
#include "features/for_you/domain/for_you_tracker.h"
#include "features/for_you/presentation/widgets/for_you_step_tile.h"

// ---- what a tracker draws

// The parts a tracker draws, in its layout's order: the bar only with progress and a bar style,
// the now line only with a now, the steps only when some show.
QList<ForYouTrackerPart> forYouTrackerParts(const ForYouTracker& tracker, bool home);
// The gap between two drawn parts.
int forYouTrackerGap(ForYouTrackerPart above, ForYouTrackerPart below, bool home);
// The steps shown: the home list on the home card; without mail references while the in-app
// mail screen is off.
QList<ForYouStep> forYouTrackerSteps(const ForYouTracker& tracker, bool home, bool mailScreenOn);

// The progress bar: a line filled to done/total (the line style, or more than 12 steps), else one
// segment per step, the first `done` filled.
struct ForYouProgressPlan {
  bool line = false;
  double filled = 0;  // the line's share, 0 to 1
  int segments = 0;
  int done = 0;
  bool operator==(const ForYouProgressPlan&) const = default;
};
ForYouProgressPlan forYouProgressPlan(const ForYouProgress& progress, ForYouBarStyle style);

// ---- the views

// A step reference as an outlined stadium: its label and, after it, an open-in-new mark for a
// link or a chevron for anything else; progress in place of both while its action runs. While
// disabled or running it is a disabled button: no tap, no key and out of the focus chain.
class ForYouStepRefPill final : public Tappable {
  Q_OBJECT
 public:
  ForYouStepRefPill(ForYouStepRef ref, bool disabled, bool running, bool large,
                    QWidget* parent = nullptr);

  bool isRunning() const { return running_; }
  bool takesTaps() const { return isEnabled(); }
  // The glyph after the label: open_in_new or chevron_right; none while running.
  std::optional<char32_t> trailingGlyph() const;
  // Rests, wakes or runs in place: a press, the hover and the focus stay with the same pill.
  void setState(bool disabled, bool running);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  ForYouStepRef ref_;
  bool running_ = false;
  bool large_;
  QWidget* label_ = nullptr;
  QWidget* mark_ = nullptr;
  QWidget* progress_ = nullptr;  // made the first time the pill runs
};

// A tracker as a card shows it: the bar, the now line and the steps with their references. A
// reference opens its mail in the app, its link through the URL opener or runs its action through
// `onAction`; each tap is recorded. Mail references show only while the in-app mail screen is on,
// and the steps are drawn again when that switch moves.
class ForYouTrackerSection final : public QWidget {
  Q_OBJECT
 public:
  ForYouTrackerSection(ProviderContainer& container, ForYouCard card, ForYouTracker tracker,
                       bool home, bool busy, std::optional<QString> busyActionId,
                       QWidget* parent = nullptr);

  static QString stepKey(const QString& stepId) { return "for-you-step-" + stepId; }
  // The key of a reference that carries its own action.
  static QString stepButtonKey(const QString& stepId, const QString& actionId) {
    return "for-you-step-" + stepId + "-button-" + actionId;
  }
  // The references rest while busy or while an action runs, and the running one shows progress;
  // the steps stay as they are drawn.
  void setBusy(bool busy, std::optional<QString> busyActionId);

 signals:
  void actionTapped(const ForYouAction& action);

 private:
  void render();
  void refTapped(const ForYouStep& step, const ForYouStepRef& ref);

  ProviderContainer& container_;
  ForYouCard card_;
  ForYouTracker tracker_;
  bool home_;
  bool busy_;
  std::optional<QString> busyActionId_;
  bool mailOn_ = false;
  QList<QPointer<ForYouStepTile>> tiles_;  // as last drawn
  Subscription mailSwitch_;
};

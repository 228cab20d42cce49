#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/di/provider_container.h"
#include "features/for_you/domain/for_you_card.h"
#include "features/for_you/domain/for_you_tracker.h"

class LinkContext;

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

// A tracker as a card shows it: the bar, the now line and the steps with their references. A
// reference opens its mail in the app, its link through the URL opener or runs its action through
// `onAction`; each tap is recorded.
class ForYouTrackerSection final : public QWidget {
  Q_OBJECT
 public:
  ForYouTrackerSection(ProviderContainer& container, ForYouCard card, ForYouTracker tracker,
                       bool home, bool busy, std::optional<QString> busyActionId,
                       QWidget* parent = nullptr);

  static QString stepKey(const QString& stepId) { return "for-you-step-" + stepId; }

 signals:
  void actionTapped(const ForYouAction& action);

 private:
  void refTapped(const ForYouStep& step, const ForYouStepRef& ref);

  ProviderContainer& container_;
  ForYouCard card_;
};

// Opens the track sheet of a digest row's track: its title, its tracker, and its actions (or its
// stop) run one at a time through the action runner; the sheet closes when a run succeeds.
// Completes when the sheet closes.
QCoro::Task<> showForYouTrackSheet(std::shared_ptr<LinkContext> context, ForYouCard card,
                                   ForYouRowTrack track);

#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "features/for_you/domain/for_you_tracker.h"

class AppPalette;
class ProviderContainer;

// The colour a tracker's tone stands for in the palette.
QColor forYouToneColor(const AppPalette& p, ForYouTone tone);

// What a tone or a served colour pair draws in on w's theme: the pair's ink when there is one.
QColor forYouToneInk(const QWidget* w, ForYouTone tone, const std::optional<ForYouColorPair>& pair);

// One step of a tracker: its mark and the line down to the next (none after the last), its title
// and time, detail, tag and references.
class ForYouStepTile : public QWidget {
 public:
  using QWidget::QWidget;
  // The references rest while busy or while any action runs, the running one showing progress;
  // in place, so the focus, the hover and a press under way stay with them.
  virtual void setBusy(bool busy, const std::optional<QString>& busyActionId) = 0;
};

// A step's tile; a reference's tap goes to tapped. Full is the size of a card's page, not of the
// home stack.
ForYouStepTile* forYouStepTile(ProviderContainer& container, const ForYouStep& step, bool last,
                               bool full, std::optional<int> stepLines, bool busy,
                               const std::optional<QString>& busyActionId,
                               std::function<void(const ForYouStepRef&)> tapped);

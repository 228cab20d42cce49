#pragma once

#include <QColor>
#include <QString>
#include <functional>
#include <optional>

#include "features/for_you/domain/for_you_tracker.h"

class AppPalette;
class ProviderContainer;
class QWidget;

// The colour a tracker's tone stands for in the palette.
QColor forYouToneColor(const AppPalette& p, ForYouTone tone);

// What a tone or a served colour pair draws in on w's theme: the pair's ink when there is one.
QColor forYouToneInk(const QWidget* w, ForYouTone tone, const std::optional<ForYouColorPair>& pair);

// One step of a tracker: its mark and the line down to the next (none after the last), its title
// and time, detail, tag and references; a reference's tap goes to tapped. Full is the size of a
// card's page, not of the home stack.
QWidget* forYouStepTile(ProviderContainer& container, const ForYouStep& step, bool last, bool full,
                        std::optional<int> stepLines, bool busy,
                        const std::optional<QString>& busyActionId,
                        std::function<void(const ForYouStepRef&)> tapped);

#pragma once

#include <QColor>
#include <QList>

#include "core/design/app_palette.h"

// The contrast ratio of two opaque colours (by relative luminance), from 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);
// The first candidate that reads on the background at the ratio, else the one that reads best.
QColor readableOn(const QList<QColor>& candidates, const QColor& background, double ratio);

// A mark in the colour's hue that reads on the ground at the ratio: the colour itself when it
// does, else the colour taken darker (on a light ground) or lighter (on a dark one) until it does.
// The light theme's pastel roles are fills; as marks they need the step.
QColor markOn(const QColor& color, const QColor& ground, double ratio = 3.0);

// The terracotta accent for a mark or a word on the card and page colours. The light theme's
// pale peach does not read there (under 3:1), so the warning role, the nearest role of the same
// hue that does, stands in for it; the dark theme's terracotta reads as it is.
QColor terracottaMark(const AppPalette& palette);

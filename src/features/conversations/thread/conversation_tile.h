#pragma once

#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/design/app_palette.h"
#include "core/design/brivo_icons.h"
#include "records/conversation.h"

class Clock;
class QPainter;

// The second line of a conversation's row: what it is doing while it works, else its last
// message made plain; empty when there is neither.
QString conversationSecondLine(const Conversation& conversation, const Clock* clock = nullptr);
// The row's status label, before it is upper-cased: "Your turn", "Working", "Routine" or none.
std::optional<QString> conversationStatusLabel(const Conversation& conversation);

// One conversation in the list, laid out for a width and painted without a widget of its own: a
// frosted panel with its badge, title, time, second line, status label and a chevron.
struct ConversationTile {
  static constexpr qreal kRadius = 20;

  BrivoIcon icon = BrivoIcon::chatBubble;
  QString title;      // one line, cut with an ellipsis
  QString time;       // the list-row time of the last change
  QStringList lines;  // the second line: at most two lines, the last one cut
  QString status;     // upper-cased; empty when there is none
  bool statusMuted = false;
  int width = 0;
  int height = 0;

  static ConversationTile layout(const Conversation& conversation, int width, const Clock& clock);

  // The status pill's colour of text in the palette.
  QColor statusColor(const AppPalette& palette) const {
    return statusMuted ? palette.muted : palette.ink;
  }
  // Paints the tile with its top-left corner at the origin; ink is the state layer's strength
  // (0 at rest, more while hovered or pressed).
  void paint(QPainter& painter, const AppPalette& palette, qreal ink = 0) const;
};

/*
 * Turns a conversation into the strings and height of its row, then draws them. Layout cuts the
 * title and second line to the width and adds up the height of the text column; paint walks down
 * the same parts with the same constants. A part or gap added to one has to be added to the other,
 * or the content no longer fits the height. Paint reads the finished tile and not the
 * conversation, so a changed conversation needs a new layout.
 */
#include "features/conversations/thread/conversation_tile.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "core/design/design_utils.h"
#include "core/design/styled_text.h"
#include "core/design/surfaces.h"
#include "core/text/markdown_links.h"
#include "core/text/readable_text.h"
#include "core/utils/time_format.h"

namespace {

constexpr qreal kPadLeft = 14;
constexpr qreal kPadRight = 10;
constexpr qreal kPadV = 12;
constexpr qreal kBadge = 36;
constexpr qreal kGap = 12;
constexpr qreal kChevron = 20;
constexpr qreal kTextGap = 3;
constexpr qreal kTimeGap = 8;
constexpr qreal kPillPadH = 8;
constexpr qreal kPillPadV = 3;

const TextStyle kTitle{.size = 15, .weight = 600};
const TextStyle kTime{.size = 12};
const TextStyle kLine{.size = 13, .lineHeight = 1.3};
const TextStyle kStatus{.size = 10, .weight = 700, .letterSpacing = 0.6};

qreal textsLeft() { return kPadLeft + kBadge + kGap; }
// What is left for text once the badge, chevron, gaps and side padding are taken off: at width 400
// the texts start at 62 and get 400 - 62 - 12 - 20 - 10 = 296.
qreal textsWidth(int width) { return width - textsLeft() - kGap - kChevron - kPadRight; }
qreal pillHeight() { return textLineBox(kStatus) + 2 * kPillPadV; }

}  // namespace

// The activity counts only while the status is working and only if something remains after
// trimming; a blank activity falls back to the last message. An absent message becomes an empty
// string, not an error.
QString conversationSecondLine(const Conversation& c, const Clock* clock) {
  const QString activity = c.activity.value_or(QString()).trimmed();
  const QString source = c.status == ConversationStatus::working && !activity.isEmpty()
                             ? activity
                             : plainMarkdown(c.lastMessage.value_or(QString()));
  return readableTitle(source, clock);
}

// An idle conversation gets a label only when it is a routine. No label means that layout adds no
// pill height and paint draws no pill.
std::optional<QString> conversationStatusLabel(const Conversation& c) {
  switch (c.status) {
    case ConversationStatus::waiting:
      return QStringLiteral("Your turn");
    case ConversationStatus::working:
      return QStringLiteral("Working");
    case ConversationStatus::idle:
      if (c.kind == ConversationKind::routine) return QStringLiteral("Routine");
      return std::nullopt;
  }
  return std::nullopt;
}

ConversationTile ConversationTile::layout(const Conversation& c, int width, const Clock& clock) {
  ConversationTile tile;
  tile.width = width;
  tile.icon = c.kind == ConversationKind::routine ? BrivoIcon::schedule : BrivoIcon::chatBubble;
  tile.time = shortTime(c.updatedAt, clock);
  const qreal room = textsWidth(width);
  // The time is measured first because the title gets what it leaves: with 296 of room and a time
  // 30 wide, the title is cut to 296 - 8 - 30 = 258.
  const qreal timeWidth = QFontMetricsF(kTime.font()).horizontalAdvance(tile.time);
  const auto title =
      layoutTextLines(c.displayTitle(), kTitle.font(), room - kTimeGap - timeWidth, 1);
  tile.title = title.isEmpty() ? QString() : title.first().text;
  for (const TextLine& line :
       layoutTextLines(conversationSecondLine(c, &clock), kLine.font(), room, 2))
    tile.lines << line.text;
  if (const auto label = conversationStatusLabel(c)) {
    tile.status = label->toUpper();
    tile.statusMuted = c.status == ConversationStatus::idle;
  }
  // The title's line box counts even when the title is empty, while the second line and the pill
  // add their gap and height only when present.
  qreal texts = textLineBox(kTitle);
  if (!tile.lines.isEmpty()) texts += kTextGap + tile.lines.size() * textLineBox(kLine);
  if (!tile.status.isEmpty()) texts += 2 * kTextGap + pillHeight();
  // The badge sets the minimum: texts 30 high still give 24 + 36 = 60. A fraction is rounded up,
  // so 24 + 70.2 becomes 95 and the bottom padding is not shaved.
  tile.height = int(std::ceil(2 * kPadV + std::max(kBadge, texts)));
  return tile;
}

void ConversationTile::paint(QPainter& p, const AppPalette& palette, qreal ink) const {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const QRectF box(0, 0, width, height);
  paintGlass(p, box, kRadius, palette);
  // The state layer goes over the glass but under the badge and texts, so hovering or pressing
  // tints the panel without dulling the content.
  if (ink > 0) p.fillPath(roundedPath(box, kRadius), ColorFade::fade(palette.primary, ink));

  // The badge and the chevron.
  const QRectF badge(kPadLeft, kPadV, kBadge, kBadge);
  p.setPen(Qt::NoPen);
  p.setBrush(palette.cardHigh);
  p.drawEllipse(badge);
  paintIcon(p, badge, icon, palette.muted, 0.48 * kBadge);
  // The chevron is centred on the tile's height, whereas the badge stays at the top padding beside
  // the title however tall the tile grows.
  paintIcon(p, QRectF(width - kPadRight - kChevron, (height - kChevron) / 2, kChevron, kChevron),
            BrivoIcon::chevronRight, palette.muted, kChevron);

  const qreal left = textsLeft();
  const qreal room = textsWidth(width);
  qreal y = kPadV;
  p.setFont(kTitle.font());
  p.setPen(palette.ink);
  p.drawText(QPointF(left, y + textBaselineInBox(kTitle)), title);
  p.setFont(kTime.font());
  p.setPen(palette.muted);
  const qreal timeWidth = QFontMetricsF(kTime.font()).horizontalAdvance(time);
  // Right-aligned by subtracting the measured width: at tile width 400 a time 30 wide starts at 62
  // + 296 - 30 = 328, which is 8 past the end of the longest title that layout allows.
  p.drawText(QPointF(left + room - timeWidth, y + textBaselineInBox(kTime)), time);
  y += textLineBox(kTitle);

  if (!lines.isEmpty()) {
    y += kTextGap;
    p.setFont(kLine.font());
    for (const QString& line : lines) {
      p.drawText(QPointF(left, y + textBaselineInBox(kLine)), line);
      y += textLineBox(kLine);
    }
  }
  if (!status.isEmpty()) {
    y += 2 * kTextGap;
    const QFont font = kStatus.font();
    const qreal textWidth = QFontMetricsF(font).horizontalAdvance(status);
    const QRectF pill(left, y, textWidth + 2 * kPillPadH, pillHeight());
    p.setPen(Qt::NoPen);
    p.setBrush(palette.secondary);
    // A radius of half the height makes the pill's ends full half circles at whatever height the
    // font gives.
    p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    p.setFont(font);
    p.setPen(statusColor(palette));
    p.drawText(
        QPointF(pill.left() + kPillPadH, pill.top() + kPillPadV + textBaselineInBox(kStatus)),
        status);
  }
  p.restore();
}

/*
 * Paints the round call badge and the capsule tags, and decides which tags a call gets. The
 * drawing sits in static paint functions that take a painter, so it also works without a widget of
 * that kind; CallTagRow uses this to draw its tags without child widgets. callRowTags and
 * callPageTags turn a call into looks, CallTag::sizeOf measures them, and CallTagRow::layout
 * places them. Measuring and painting must agree, so both go through the same font and the same
 * layout function.
 */
#include "features/calls/parts/call_badge.h"

#include <QFontMetricsF>
#include <QPainter>

#include "core/design/app_palette.h"
#include "core/design/brivo_icons.h"
#include "core/design/design_utils.h"
#include "core/design/text_style.h"
#include "features/calls/domain/call_words.h"

namespace {

constexpr char32_t kPhoneInTalk = 0xE61D;  // "phone_in_talk" of the icon face
constexpr qreal kTagFont = 11;
constexpr qreal kTagPadX = 8;
constexpr qreal kTagPadY = 3;
constexpr qreal kTagGap = 6;

// Used by both sizeOf and paint; with different fonts a label could outgrow its capsule.
QFont tagFont() { return TextStyle{.size = kTagFont, .weight = 500}.font(); }

}  // namespace

CallBadge::CallBadge(const PhoneCall& call, qreal size, QWidget* parent)
    : QWidget(parent), call_(call), size_(size) {
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(int(size), int(size));
}

void CallBadge::setCall(const PhoneCall& call) {
  call_ = call;
  // The size does not depend on the call, so a repaint is enough.
  update();
}

QSize CallBadge::sizeHint() const { return {int(size_), int(size_)}; }

void CallBadge::paint(QPainter& p, const QRectF& box, const PhoneCall& call,
                      const AppPalette& palette) {
  const qreal size = box.width();
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  // Placing, ringing and live all count as running here, so a call shows the phone before it is
  // answered.
  const bool running = !call.isFinished();
  p.setBrush(running ? palette.primary : palette.secondary);
  p.drawEllipse(box);
  if (running) {
    paintIconGlyph(p, box, kPhoneInTalk, palette.onPrimary, 0.45 * size);
  } else {
    p.setFont(TextStyle{.size = 0.4 * size, .weight = 500}.font());
    p.setPen(palette.onSecondary);
    p.drawText(box, Qt::AlignCenter, callInitial(call));
  }
  p.restore();
}

void CallBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paint(p, QRectF(0, 0, size_, size_), call_, AppPalette::of(this));
}

CallTag::CallTag(CallTagLook look, QWidget* parent) : QWidget(parent), look_(std::move(look)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAccessibleName(look_.label);
  // The look has no setter, so the size worked out from its label here stays right.
  setFixedSize(sizeHint());
}

QSizeF CallTag::sizeOf(const QString& label) {
  const QFontMetricsF metrics(tagFont());
  return {std::ceil(metrics.horizontalAdvance(label)) + 2 * kTagPadX,
          std::ceil(metrics.height()) + 2 * kTagPadY};
}

// The rounding in toSize loses nothing, because sizeOf has already rounded the text up and the
// padding is whole.
QSize CallTag::sizeHint() const { return sizeOf(look_.label).toSize(); }

void CallTag::paint(QPainter& p, const QPointF& at, const CallTagLook& look,
                    const AppPalette& palette) {
  const QRectF box(at, sizeOf(look.label));
  QColor fill = palette.secondary;
  QColor text = palette.muted;
  if (look.live) {
    fill = palette.primary;
    text = palette.onPrimary;
  } else if (look.failed) {
    fill = palette.danger;
    // A faint tint of the danger colour keeps the label, in the full colour, readable on it.
    fill.setAlphaF(0.12);
    text = palette.danger;
  }
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(stadiumPath(box), fill);
  p.setFont(tagFont());
  p.setPen(text);
  p.drawText(box, Qt::AlignCenter, look.label);
  p.restore();
}

void CallTag::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paint(p, QPointF(0, 0), look_, AppPalette::of(this));
}

QString directionTag(const PhoneCall& call) {
  return call.direction == CallDirection::inbound ? QStringLiteral("Answered by Brivo")
                                                  : QStringLiteral("Called by Brivo");
}

QList<CallTagLook> callRowTags(const PhoneCall& call) {
  QList<CallTagLook> tags;
  const CallPhase phase = call.phase();
  // The two flags are live and failed: a ringing call gets a live tag, a failed one a failed tag,
  // and a missed one a plain tag.
  if (phase != CallPhase::done)
    tags.append({callState(call), !call.isFinished(), phase == CallPhase::failed});
  tags.append({directionTag(call)});
  // An unknown or zero length gets no tag.
  if (call.durationSeconds && *call.durationSeconds > 0)
    tags.append({formatCallLength(*call.durationSeconds)});
  return tags;
}

QList<CallTagLook> callPageTags(const PhoneCall& call) {
  QList<CallTagLook> tags;
  // The true is the live flag, used here for the primary colour although the call is over.
  if (call.isFinished()) tags.append({QStringLiteral("Important"), true});
  // Unlike a list row, the page names the state of a normally ended call too.
  tags.append({callState(call), !call.isFinished(), call.phase() == CallPhase::failed});
  tags.append({directionTag(call)});
  return tags;
}

CallTagRow::CallTagRow(QList<CallTagLook> tags, QWidget* parent)
    : QWidget(parent), tags_(std::move(tags)) {
  setAttribute(Qt::WA_TranslucentBackground);
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void CallTagRow::setTags(QList<CallTagLook> tags) {
  if (tags == tags_) return;
  tags_ = std::move(tags);
  // Other tags can wrap to another number of lines, so the parent layout has to ask for the height
  // again.
  updateGeometry();
  update();
}

QList<QRectF> CallTagRow::layout(const QList<CallTagLook>& tags, qreal width) {
  QList<QRectF> boxes;
  qreal x = 0;
  qreal y = 0;
  for (const CallTagLook& tag : tags) {
    const QSizeF size = CallTag::sizeOf(tag.label);
    // In a width of 100, tags 60 and 50 wide need 60 + 6 + 50 = 116, so the second wraps. The x >
    // 0 test lets a tag wider than the row stay at the start of its line instead of leaving an
    // empty line above it.
    if (x > 0 && x + size.width() > width) {
      x = 0;
      y += size.height() + kTagGap;
    }
    boxes.append(QRectF(QPointF(x, y), size));
    x += size.width() + kTagGap;
  }
  return boxes;
}

int CallTagRow::heightForWidth(int width) const {
  const QList<QRectF> boxes = layout(tags_, width);
  // The last box reaches lowest, since y only grows and the tags share one font and so one height.
  return boxes.isEmpty() ? 0 : int(std::ceil(boxes.last().bottom()));
}

QSize CallTagRow::sizeHint() const {
  qreal width = 0;
  // The gap is counted after the last tag too, so at this width the tags fit on one line.
  for (const CallTagLook& tag : tags_) width += CallTag::sizeOf(tag.label).width() + kTagGap;
  return {int(width), heightForWidth(int(width) + 1)};
}

void CallTagRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const AppPalette palette = AppPalette::of(this);
  // The same layout gave heightForWidth its height; boxes and tags_ match index by index.
  const QList<QRectF> boxes = layout(tags_, width());
  for (int i = 0; i < tags_.size(); ++i) CallTag::paint(p, boxes[i].topLeft(), tags_[i], palette);
}

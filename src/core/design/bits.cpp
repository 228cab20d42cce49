/*
 * Small pieces of the interface: a muted caption, an on/off dot, a round avatar with an initial,
 * and a row of overlapping avatars. The painted ones look up their palette on each paint, so after
 * a theme change a repaint is enough, and AppTheme::applyTo asks for one. The single avatar and
 * the row take their letters from the same initialOf.
 */
#include "core/design/bits.h"

#include <QPainter>
#include <QTextBoundaryFinder>

// The factor is the letter spacing as a share of the text size: 0.1 at size 11 gives 1.1.
SectionCaps::SectionCaps(const QString& text, const QMargins& margins, qreal factor,
                         QWidget* parent)
    : StyledText(
          text.toUpper(), TextStyle{.size = 11, .weight = 500, .letterSpacing = factor * 11},
          [](const AppPalette& p) { return p.muted; }, parent) {
  setMaxLines(1);
  setContentsMargins(margins);
}

StatusDot::StatusDot(bool on, qreal diameter, std::optional<QColor> color, QWidget* parent)
    : QWidget(parent), on_(on), diameter_(diameter), color_(std::move(color)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StatusDot::setOn(bool on) {
  on_ = on;
  update();
}

QColor StatusDot::currentColor() const {
  const AppPalette p = AppPalette::of(this);
  // A given colour counts only while the dot is on; off, it is the muted colour at 35% of its
  // opacity.
  if (!on_) return ColorFade::fade(p.muted, 0.35);
  return color_.value_or(p.ink);
}

// Layouts get whole pixels while painting keeps the exact diameter: 7.6 asks for 8 and is drawn
// with 0.2 free on each side.
QSize StatusDot::sizeHint() const { return QSizeF(diameter_, diameter_).toSize(); }

void StatusDot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(currentColor());
  p.drawEllipse(
      QRectF((width() - diameter_) / 2, (height() - diameter_) / 2, diameter_, diameter_));
}

InitialAvatar::InitialAvatar(const QString& name, qreal diameter, std::optional<QColor> background,
                             std::optional<QColor> letter, QWidget* parent)
    : QWidget(parent),
      name_(name),
      diameter_(diameter),
      background_(std::move(background)),
      letter_(std::move(letter)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(name);
}

QString InitialAvatar::initialOf(const QString& name) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return QStringLiteral("?");
  // Cuts after the first whole character as a reader sees it, so an accent or an emoji made of
  // several code units is not split. Upper-casing can lengthen the result: "ß" becomes "SS".
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, trimmed);
  const qsizetype end = graphemes.toNextBoundary();
  return trimmed.left(end > 0 ? end : trimmed.size()).toUpper();
}

void InitialAvatar::setRing(const QColor& color, qreal width) {
  ring_ = std::make_pair(color, width);
  update();
}

QSize InitialAvatar::sizeHint() const { return QSizeF(diameter_, diameter_).toSize(); }

void InitialAvatar::paintEvent(QPaintEvent*) {
  const AppPalette pal = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const QRectF circle((width() - diameter_) / 2, (height() - diameter_) / 2, diameter_, diameter_);
  p.setPen(Qt::NoPen);
  p.setBrush(background_.value_or(pal.secondary));
  p.drawEllipse(circle);
  if (ring_) {
    // A pen is centred on its path, so the path is moved out by half the width and the ring lies
    // around the disc rather than over it. On a diameter of 40, a width of 2 reaches from 40 to
    // 44, which needs a widget at least 44 wide.
    p.setPen(QPen(ring_->first, ring_->second));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(circle.adjusted(-ring_->second / 2, -ring_->second / 2, ring_->second / 2,
                                  ring_->second / 2));
  }
  const QFont font = TextStyle{.size = 0.46 * diameter_, .weight = 500, .lineHeight = 1.0}.font();
  p.setFont(font);
  p.setPen(letter_.value_or(pal.onSecondary));
  const QString initial = initialOf(name_);
  const QFontMetricsF fm(font);
  const qreal x = circle.center().x() - fm.horizontalAdvance(initial) / 2;
  // drawText takes the baseline, not the middle. With the centre at 20, an ascent of 12 and a
  // descent of 4 the baseline is 24, and the text spans 12 to 28, centred on 20.
  const qreal baseline = circle.center().y() + (fm.ascent() - fm.descent()) / 2;
  p.drawText(QPointF(x, baseline), initial);
}

namespace {
constexpr int kMaxAvatars = 3;
constexpr qreal kAvatarDiameter = 17;
constexpr qreal kAvatarStep = 14;
constexpr qreal kRingWidth = 1.5;
}  // namespace

AvatarStack::AvatarStack(const QStringList& names, QWidget* parent)
    : QWidget(parent), names_(names.mid(0, kMaxAvatars)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // The size is settled here for good, as the names do not change later; sizeHint needs names_ to
  // be filled already.
  setFixedSize(sizeHint());
}

QSize AvatarStack::sizeHint() const {
  if (names_.isEmpty()) return {0, 0};
  // The last avatar needs its full box of 20, the 17 of the disc plus a ring of 1.5 on both sides,
  // and each one before it adds a step of 14. Three names give 2 * 14 + 20 = 48.
  return QSizeF(kAvatarStep * (names_.size() - 1) + 20, 20).toSize();
}

void AvatarStack::paintEvent(QPaintEvent*) {
  if (names_.isEmpty()) return;
  const AppPalette pal = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const QFont font = TextStyle{.size = 0.46 * kAvatarDiameter, .weight = 500}.font();
  const QFontMetricsF fm(font);
  p.setFont(font);
  for (int i = 0; i < names_.size(); ++i) {
    // Boxes of 20 placed 14 apart overlap by 6: the second covers 14 to 34, its disc 15.5 to 32.5.
    const QRectF box(i * kAvatarStep, 0, 20, 20);
    const QRectF circle(box.center().x() - kAvatarDiameter / 2,
                        box.center().y() - kAvatarDiameter / 2, kAvatarDiameter, kAvatarDiameter);
    // Later avatars sit on top, ringed in the card colour so they stand apart.
    p.setPen(QPen(pal.card, kRingWidth));
    p.setBrush(pal.secondary);
    p.drawEllipse(
        circle.adjusted(-kRingWidth / 2, -kRingWidth / 2, kRingWidth / 2, kRingWidth / 2));
    const QString initial = InitialAvatar::initialOf(names_[i]);
    p.setPen(pal.onSecondary);
    p.drawText(QPointF(circle.center().x() - fm.horizontalAdvance(initial) / 2,
                       circle.center().y() + (fm.ascent() - fm.descent()) / 2),
               initial);
  }
}

/*
 * Supplies the small controls the import steps share: a compact pill, a quiet text button, a tick
 * box and an approval row. The button's action also decides whether it is enabled. The tick box
 * and the row never change their own tick on a tap: they pass the wanted value to a callback, and
 * the owner answers with setTicked.
 */
#include "features/inputs/presentation/widgets/import_parts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QtMath>

#include "core/design/app_palette.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/design/text_style.h"

namespace {

constexpr qreal kQuietLabel = 13.5;
constexpr qreal kQuietIcon = 17;
constexpr int kQuietGap = 6;

}  // namespace

OutlinePill* smallPill(const QString& label, BrivoIcon icon, std::function<void()> onTap,
                       const QString& key) {
  // Without expand the pill takes its own width, so several fit side by side in a row.
  return new OutlinePill(
      label, std::move(onTap),
      {.icon = icon, .expand = false, .height = 38, .fontSize = 13.5, .padding = 16, .key = key});
}

// Quiet button ---------------------------------------------------------------------------------

QuietButton::QuietButton(const QString& label, std::optional<BrivoIcon> icon,
                         std::function<void()> onTap, const QString& key, QWidget* parent)
    : Tappable(parent), icon_(icon) {
  setText(label);
  setObjectName(key);
  setOnTap(std::move(onTap));
  // The handler looks up onTap_ at the click, so setOnTap can swap the action without connecting
  // again.
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (onTap_) onTap_();
  });
}

void QuietButton::setOnTap(std::function<void()> onTap) {
  onTap_ = std::move(onTap);
  // An empty function disables the button, so callers switch it off by passing no action rather
  // than by calling setEnabled.
  setEnabled(static_cast<bool>(onTap_));
  update();
}

QFont QuietButton::labelFont() const {
  return TextStyle{.size = kQuietLabel, .weight = 500}.font();
}

QSize QuietButton::sizeHint() const {
  const QFontMetricsF fm(labelFont());
  // The width must match what paintEvent uses: 8 on each side, plus 17 and 6 when there is an
  // icon. A label 60.2 wide needs 76.2, rounded up to 77, or 99.2, rounded up to 100, with an
  // icon.
  const qreal iconRoom = icon_ ? kQuietIcon + kQuietGap : 0;
  return QSize(qCeil(iconRoom + fm.horizontalAdvance(text()) + 16), 34);
}

void QuietButton::paintEvent(QPaintEvent*) {
  const AppPalette palette = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  paintInk(p, stadiumPath(rect()), palette.ink);
  const QColor color = isEnabled() ? palette.ink : ColorFade::fade(palette.muted, 0.6);
  // The label starts at 8, or at 8 + 17 + 6 = 31 after an icon.
  qreal x = 8;
  if (icon_) {
    paintIcon(p, QRectF(x, (height() - kQuietIcon) / 2, kQuietIcon, kQuietIcon), *icon_, color,
              kQuietIcon);
    x += kQuietIcon + kQuietGap;
  }
  p.setFont(labelFont());
  p.setPen(color);
  p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

// Tick box -------------------------------------------------------------------------------------

TickBox::TickBox(qreal size, std::function<void(bool)> onChange, QWidget* parent)
    : Tappable(parent), size_(size) {
  setCheckable(true);
  setFixedSize(sizeHint());
  // The callback gets the opposite of ticked_, which itself stays as it is until setTicked is
  // called. An owner that ignores the call leaves the box unchanged.
  connect(this, &QAbstractButton::clicked, this, [this, onChange = std::move(onChange)] {
    if (onChange) onChange(!ticked_);
  });
}

void TickBox::setTicked(bool ticked) {
  if (ticked_ == ticked) return;
  ticked_ = ticked;
  // Keeps the button's built-in checked state equal to ticked_, which is what gets painted.
  // setChecked does not emit clicked, so onChange is not called from here.
  setChecked(ticked);
  update();
}

QSize TickBox::sizeHint() const { return QSize(qCeil(size_), qCeil(size_)); }

void TickBox::paintEvent(QPaintEvent*) {
  const AppPalette palette = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The inset of 1 leaves room for the outline's stroke: a size of 22 draws a 20 square with a
  // corner radius of 6.16.
  const QRectF box = QRectF(0, 0, size_, size_).adjusted(1, 1, -1, -1);
  const QPainterPath shape = roundedPath(box, size_ * 0.28);
  if (ticked_) {
    p.fillPath(shape, palette.ink);
    paintIcon(p, box, BrivoIcon::check, palette.background, size_ * 0.8);
  } else {
    p.setPen(QPen(palette.muted, 1.5));
    p.drawPath(shape);
  }
}

// Approval row ---------------------------------------------------------------------------------

ApprovalRow::ApprovalRow(const QString& text, bool ticked, std::function<void(bool)> onChange,
                         const QString& key, QWidget* parent)
    : Tappable(parent) {
  setObjectName(key);
  setText(text);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 4, 0, 4);
  row->setSpacing(10);
  // The box takes a copy of onChange, so this must come before the move into the row's own handler
  // below.
  box_ = new TickBox(22, onChange, this);
  row->addWidget(box_, 0, Qt::AlignTop);
  row->addWidget(new StyledText(
                     text, TextStyle{.size = 13, .lineHeight = 1.35},
                     [](const AppPalette& p) { return p.ink; }, this),
                 1);
  box_->setTicked(ticked);
  // The row holds no tick of its own; it asks the box, so a tap on either passes the same value.
  connect(this, &QAbstractButton::clicked, this, [this, onChange = std::move(onChange)] {
    if (onChange) onChange(!box_->ticked());
  });
}

void ApprovalRow::setTicked(bool ticked) { box_->setTicked(ticked); }

bool ApprovalRow::ticked() const { return box_->ticked(); }

void ApprovalRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  paintInk(p, roundedPath(rect(), 10), AppPalette::of(this).ink);
}

/*
 * Draws the rounded controls: a push button, a selectable chip, a search field and a row of
 * segments. They paint themselves from the current palette, and their size hints repeat the
 * paddings used in painting, so the two must change together. Chips and segments take their
 * colours from a clock running between 0 and 1, whose ticks request repaints. Selection is set
 * from outside through setSelected(); in the segments a click merely reports the index. The two
 * bareInputDecoration() functions strip a text field so that it can sit on a painted shape.
 */
#include "core/design/pills.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <algorithm>

#include "core/design/app_theme.h"
#include "core/design/design_utils.h"
#include "core/design/text_style.h"

namespace {

constexpr qreal kIconGap = 8;  // between a pill's leading mark and its label
// A fitted label shrinks no further than this, where it can still be read; a longer one is then
// cut with "…" as an unfitted label is.
constexpr qreal kMinLabelScale = 0.5;

// The size for a null widget is invalid, -1 by -1, so callers check showsLeading() first.
QSize leadingSize(const QWidget* w) { return w ? w->sizeHint() : QSize(); }

}  // namespace

PillButton::PillButton(Kind kind, const QString& label, std::function<void()> onTap,
                       PillOptions options, QWidget* parent)
    : Tappable(parent), kind_(kind), label_(label), options_(std::move(options)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setText(label_);
  if (!options_.key.isEmpty()) setObjectName(options_.key);
  if (options_.leading) {
    options_.leading->setParent(this);
    // Clicks on the mark fall through to the button beneath it.
    options_.leading->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  setFixedHeight(qCeil(options_.height));
  setSizePolicy(options_.expand ? QSizePolicy::Expanding : QSizePolicy::Preferred,
                QSizePolicy::Fixed);
  // Connected once and reading onTap_ at the click, so setOnTap() can swap the callback without
  // reconnecting.
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (onTap_) onTap_();
  });
  setOnTap(std::move(onTap));
}

// Measuring and painting use label_, while the button's own text is what Qt's accessibility reads;
// both are kept in step.
void PillButton::setLabel(const QString& label) {
  label_ = label;
  setText(label);
  updateGeometry();
  update();
}

bool PillButton::showsLeading() const {
  // Not isHidden(): a child not yet shown with its pill counts as shown.
  return options_.leading && options_.leading->isVisibleTo(this);
}

// The mark's width and its gap both drop out of the measurements when it hides, so the pill needs
// a new size as well as a repaint.
void PillButton::setLeadingShown(bool shown) {
  if (!options_.leading || showsLeading() == shown) return;
  options_.leading->setVisible(shown);
  updateGeometry();
  update();
}

// An empty callback disables the button, and the fill and label colours follow from isEnabled().
void PillButton::setOnTap(std::function<void()> onTap) {
  onTap_ = std::move(onTap);
  setEnabled(static_cast<bool>(onTap_));
  update();
}

QFont PillButton::labelFont() const {
  return TextStyle{.size = options_.fontSize, .weight = 500}.font();
}

// A shown leading widget wins over the icon; if it is hidden, an icon that was also given takes
// its place at 18 wide.
qreal PillButton::leadingWidth() const {
  if (showsLeading()) return leadingSize(options_.leading).width();
  return options_.icon ? 18 : 0;
}

// The width left for the label: a pill 200 wide with padding 20 and an icon has 200 - 40 - 18 - 8
// = 134. Zero when the pill is too narrow.
qreal PillButton::labelRoom() const {
  const qreal lead = leadingWidth();
  return std::max<qreal>(0, width() - 2 * options_.padding - lead - (lead > 0 ? kIconGap : 0));
}

// An outline pill keeps its card fill when disabled and shows the state through its label colour;
// an ink pill does the reverse, fading the fill.
QColor PillButton::fillColor() const {
  const AppPalette p = AppPalette::of(this);
  if (kind_ == Kind::outline) return p.card;
  return isEnabled() ? p.primary : ColorFade::fade(p.primary, ThemeMetrics::disabledFillOpacity);
}

QColor PillButton::labelColor() const {
  const AppPalette p = AppPalette::of(this);
  if (kind_ == Kind::ink) return p.onPrimary;  // also while disabled
  return isEnabled() ? p.ink : p.muted;
}

QColor PillButton::outlineColor() const {
  return kind_ == Kind::outline ? AppPalette::of(this).hairline : QColor(Qt::transparent);
}

// Above the smallest scale the whole label fits once shrunk, so it is returned uncut. At that
// limit, or with fitting off, it is cut if too long.
QString PillButton::shownLabel() const {
  const qreal scale = labelScale();
  if (options_.fitLabel && scale > kMinLabelScale) return label_;
  // The text is measured unscaled but painted scaled, so the room is converted back: 60 pixels at
  // scale 0.5 hold text measuring 120.
  return QFontMetricsF(labelFont()).elidedText(label_, Qt::ElideRight, labelRoom() / scale);
}

// A label 150 wide in a room of 120 gives 0.8; one 300 wide would give 0.4 and stops at 0.5. The
// lower limit also keeps the result above zero, which shownLabel() needs because it divides by it.
qreal PillButton::labelScale() const {
  if (!options_.fitLabel) return 1.0;
  const qreal natural = QFontMetricsF(labelFont()).horizontalAdvance(label_);
  const qreal room = labelRoom();
  if (natural <= room || natural <= 0) return 1.0;
  return std::max(kMinLabelScale, room / natural);
}

// Asks for the whole label at full size, even with fitLabel set; shrinking happens only when the
// layout gives less.
QSize PillButton::sizeHint() const {
  const qreal lead = leadingWidth();
  const qreal w = 2 * options_.padding + lead + (lead > 0 ? kIconGap : 0) +
                  QFontMetricsF(labelFont()).horizontalAdvance(label_);
  return QSize(qCeil(w), qCeil(options_.height));
}

// Room for the mark and a lone "…", so a layout may squeeze the label but not the mark or padding.
QSize PillButton::minimumSizeHint() const {
  const qreal lead = leadingWidth();
  const qreal w = 2 * options_.padding + lead + (lead > 0 ? kIconGap : 0) +
                  QFontMetricsF(labelFont()).horizontalAdvance(QStringLiteral("…"));
  return QSize(qCeil(w), qCeil(options_.height));
}

// The centring, the scale and the cut all depend on the width, so the whole pill is repainted.
void PillButton::resizeEvent(QResizeEvent* event) {
  Tappable::resizeEvent(event);
  update();
}

void PillButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // Half a pixel in on every side, so the one-pixel outline falls on whole pixels and is not
  // clipped at the edge.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const QPainterPath shape = stadiumPath(r);
  p.fillPath(shape, fillColor());
  if (kind_ == Kind::outline) {
    p.setPen(QPen(outlineColor(), 1));
    p.drawPath(shape);
  }
  paintInk(p, shape, labelColor());

  const QFont font = labelFont();
  const QFontMetricsF fm(font);
  const QString shown = shownLabel();
  const qreal scale = labelScale();
  const qreal labelWidth = fm.horizontalAdvance(shown) * scale;
  const qreal lead = leadingWidth();
  const qreal gap = lead > 0 ? kIconGap : 0;
  // Centres mark, gap and label as one group. In a pill 200 wide, 18 + 8 + 74 makes 100, so the
  // mark starts at 50 and the label at 76.
  qreal x = (width() - (lead + gap + labelWidth)) / 2;
  const qreal cy = height() / 2.0;
  if (showsLeading()) {
    const QSize s = leadingSize(options_.leading);
    // The mark's position depends on the shown label's width, known at this point, so the child is
    // moved here rather than in resizeEvent().
    options_.leading->setGeometry(QRectF(x, cy - s.height() / 2.0, s.width(), s.height()).toRect());
  } else if (options_.icon) {
    paintIcon(p, QRectF(x, cy - 9, 18, 18), *options_.icon, labelColor(), 18);
  }
  x += lead + gap;
  p.setFont(font);
  p.setPen(labelColor());
  // Moving the origin before scaling makes the label shrink about its left end and the pill's
  // middle line. Anything painted after this would be shifted and scaled too.
  p.translate(x, cy);
  p.scale(scale, scale);
  p.drawText(QPointF(0, (fm.ascent() - fm.descent()) / 2), shown);
}

// Chips ----------------------------------------------------------------------------------------

void ChipPill::setLabel(const QString& label) {
  if (label == label_) return;
  label_ = label;
  setText(label);
  updateGeometry();
  update();
}

ChipPill::ChipPill(const QString& label, bool selected, std::function<void()> onTap,
                   QWidget* leading, qreal fontSize, QWidget* parent)
    : Tappable(parent),
      label_(label),
      selected_(selected),
      leading_(leading),
      fontSize_(fontSize),
      change_(new ClockAnimation(this, kColorChange)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setText(label);
  setCheckable(true);
  setChecked(selected);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Set before the signal is connected, so a chip that starts selected appears in its final
  // colours at once.
  change_->setValue(selected ? 1.0 : 0.0);
  connect(change_, &ClockAnimation::valueChanged, this, [this] {
    update();
    // The mark is a widget of its own and may take its colour from labelColor(), so it has to be
    // repainted with the chip.
    if (leading_) leading_->update();
  });
  if (leading_) {
    leading_->setParent(this);
    leading_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Marks inside a chip take the label's colour at size 14.
    if (auto* icon = qobject_cast<IconView*>(leading_.data())) {
      icon->setIconSize(14);
      icon->setColorFn([this](const AppPalette&) { return labelColor(); });
    }
  }
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (onTap_) onTap_();
  });
  setOnTap(std::move(onTap));
  // Taken after the mark has been set to size 14, since the taller of mark and text decides the
  // height.
  setFixedHeight(sizeHint().height());
}

// A chip on screen runs the clock to its new colours; one that is not visible jumps there, so no
// change is left to play when it appears.
void ChipPill::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  setChecked(selected);
  if (!isVisible())
    change_->setValue(selected ? 1.0 : 0.0);
  else if (selected)
    change_->forward();
  else
    change_->reverse();
}

void ChipPill::setOnTap(std::function<void()> onTap) {
  onTap_ = std::move(onTap);
  setEnabled(static_cast<bool>(onTap_));
}

// The clock blends card into primary: 0 is unselected, 1 selected. The label and outline read the
// same value, so all three change together.
QColor ChipPill::fillColor() const {
  const AppPalette p = AppPalette::of(this);
  return lerpColor(p.card, p.primary, change_->value());
}

QColor ChipPill::labelColor() const {
  const AppPalette p = AppPalette::of(this);
  return lerpColor(p.ink, p.onPrimary, change_->value());
}

// Ends at the same colour as the fill, so the edge vanishes on a selected chip.
QColor ChipPill::outlineColor() const {
  const AppPalette p = AppPalette::of(this);
  return lerpColor(p.hairline, p.primary, change_->value());
}

QFont ChipPill::labelFont() const { return TextStyle{.size = fontSize_}.font(); }

// The mark's width plus a gap of 6, or nothing without a mark.
qreal ChipPill::leadingRoom() const { return leading_ ? leading_->sizeHint().width() + 6 : 0; }

// The 28 is 14 at either end and the 16 is 8 above and below. A mark 14 wide and a label of 50
// give 28 + 20 + 50 = 98.
QSize ChipPill::sizeHint() const {
  const QFontMetricsF fm(labelFont());
  const qreal content =
      std::max<qreal>(fm.ascent() + fm.descent(), leading_ ? leading_->sizeHint().height() : 0);
  return QSize(qCeil(28 + leadingRoom() + fm.horizontalAdvance(label_)), qCeil(16 + content));
}

QSize ChipPill::minimumSizeHint() const {
  const QFontMetricsF fm(labelFont());
  return QSize(qCeil(28 + leadingRoom() + fm.horizontalAdvance(QStringLiteral("…"))),
               sizeHint().height());
}

void ChipPill::resizeEvent(QResizeEvent* event) {
  Tappable::resizeEvent(event);
  if (leading_) {
    const QSize s = leading_->sizeHint();
    // Starts at the same 14 that sizeHint() and paintEvent() allow for the left end.
    leading_->setGeometry(14, (height() - s.height()) / 2, s.width(), s.height());
  }
}

void ChipPill::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const QPainterPath shape = stadiumPath(r);
  p.fillPath(shape, fillColor());
  p.setPen(QPen(outlineColor(), 1));
  p.drawPath(shape);
  paintInk(p, shape, labelColor());
  const QFont font = labelFont();
  const QFontMetricsF fm(font);
  const qreal x = 14 + leadingRoom();
  // Keeps 14 free on the right. In a chip 98 wide with a mark 14 wide, x is 34 and the label has
  // 50, just what sizeHint() counted for it.
  const QString shown = fm.elidedText(label_, Qt::ElideRight, width() - x - 14);
  p.setFont(font);
  p.setPen(labelColor());
  p.drawText(QPointF(x, height() / 2.0 + (fm.ascent() - fm.descent()) / 2), shown);
}

// Fields ---------------------------------------------------------------------------------------

namespace {
// Only the fill is set on the field; every other colour still follows the theme.
void clearFill(QWidget* field) {
  QPalette p = field->palette();
  // The mask records which colours were set on this widget rather than inherited. It is cleared
  // before setColor() so that Base alone is marked; in the other order Base would lose its mark
  // too.
  p.setResolveMask(0);
  p.setColor(QPalette::Base, Qt::transparent);
  field->setPalette(p);
  field->setAutoFillBackground(false);
}
}  // namespace

void bareInputDecoration(QLineEdit* field, const QString& hint, qreal fontSize) {
  field->setFrame(false);
  clearFill(field);
  field->setTextMargins(0, 0, 0, 0);
  field->setContentsMargins(0, 0, 0, 0);
  field->setPlaceholderText(hint);
  field->setFont(TextStyle{.size = fontSize}.font());
  field->setAttribute(Qt::WA_MacShowFocusRect, false);
}

void bareInputDecoration(QPlainTextEdit* field, const QString& hint, qreal fontSize) {
  field->setFrameShape(QFrame::NoFrame);
  clearFill(field);
  // The viewport is a separate widget with a palette and background of its own, so clearing the
  // outer field is not enough.
  clearFill(field->viewport());
  field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  field->setContentsMargins(0, 0, 0, 0);
  // A text document has a margin by default, which would set the text in from where a bare
  // QLineEdit starts it.
  field->document()->setDocumentMargin(0);
  field->setPlaceholderText(hint);
  field->setFont(TextStyle{.size = fontSize}.font());
  field->viewport()->setAutoFillBackground(false);
}

SearchPill::SearchPill(const QString& hint, std::function<void(const QString&)> onChanged,
                       const QString& key, bool autofocus, QWidget* parent)
    : QWidget(parent), field_(new QLineEdit(this)), autofocus_(autofocus) {
  setAttribute(Qt::WA_TranslucentBackground);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 10, 16, 10);
  row->setSpacing(10);
  auto* mark = new IconView(BrivoIcon::search, 16, [](const AppPalette& p) { return p.muted; });
  row->addWidget(mark, 0, Qt::AlignVCenter);
  bareInputDecoration(field_, hint, 14);
  if (!key.isEmpty()) field_->setObjectName(key);
  row->addWidget(field_, 1);
  // An empty function is not connected, because calling it would throw. textChanged also fires
  // when code sets the text, so the callback hears those changes as well as typing.
  if (onChanged) connect(field_, &QLineEdit::textChanged, this, std::move(onChanged));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The flag is spent on the first show, so the field does not take the focus again when its page is
// hidden and shown later.
void SearchPill::showEvent(QShowEvent*) {
  if (autofocus_) {
    autofocus_ = false;
    field_->setFocus(Qt::OtherFocusReason);
  }
}

void SearchPill::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(stadiumPath(rect()), AppPalette::of(this).secondary);
}

// Segments -------------------------------------------------------------------------------------

class SegmentButton : public Tappable {
 public:
  // Reads its text from the owner, whose labels_ must therefore be filled before the segments are
  // made.
  SegmentButton(SegmentedPills* owner, int index) : Tappable(owner), owner_(owner), index_(index) {
    setAttribute(Qt::WA_TranslucentBackground);
    setText(owner->labels_.value(index));
    setCheckable(true);
    connect(this, &QAbstractButton::clicked, this, [this] {
      if (owner_->onSelect_) owner_->onSelect_(index_);
    });
  }

 protected:
  // A click would otherwise flip the checked state by itself. Left empty, the state changes
  // through SegmentedPills::setSelected() alone, while clicked still reaches onSelect_.
  void nextCheckState() override {}
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppPalette pal = AppPalette::of(this);
    const qreal t = owner_->selectionAt(index_);
    paintInk(p, stadiumPath(rect()), pal.ink, 0.04, 0.08);
    // The weight cannot blend as the colour does, so it switches halfway through the change.
    const QFont font = TextStyle{.size = 14, .weight = t > 0.5 ? 500 : 400}.font();
    const QFontMetricsF fm(font);
    const auto badge = owner_->badgeAt(index_);
    const QFont badgeFont = TextStyle{.size = 12, .weight = 500}.font();
    const QFontMetricsF bfm(badgeFont);
    const QString count = badge ? QString::number(*badge) : QString();
    // The 14 is 7 on either side of the number, and the 6 below is the gap before the badge. A
    // number 7 wide makes a badge of 21 that takes 27 from the label.
    const qreal badgeWidth = badge ? bfm.horizontalAdvance(count) + 14 : 0;
    const qreal badgeRoom = badge ? badgeWidth + 6 : 0;
    const QString label =
        fm.elidedText(text(), Qt::ElideRight, std::max<qreal>(0, width() - 16 - badgeRoom));
    const qreal total = fm.horizontalAdvance(label) + badgeRoom;
    // Label and badge are centred together. In a segment 120 wide, a label of 50 with 27 for the
    // badge starts at 21.5, and the badge ends at 98.5, leaving 21.5 on the right.
    qreal x = (width() - total) / 2;
    const qreal cy = height() / 2.0;
    p.setFont(font);
    p.setPen(lerpColor(pal.muted, pal.ink, t));
    p.drawText(QPointF(x, cy + (fm.ascent() - fm.descent()) / 2), label);
    if (badge) {
      x += fm.horizontalAdvance(label) + 6;
      const qreal h = bfm.ascent() + bfm.descent() + 2;
      const QRectF pill(x, cy - h / 2, badgeWidth, h);
      p.fillPath(stadiumPath(pill), ColorFade::fade(pal.blue, 0.45));
      p.setFont(badgeFont);
      p.setPen(pal.ink);
      p.drawText(QPointF(x + 7, cy + (bfm.ascent() - bfm.descent()) / 2), count);
    }
  }

 private:
  SegmentedPills* owner_;
  int index_;
};

SegmentedPills::SegmentedPills(QStringList labels, int selected, std::function<void(int)> onSelect,
                               QList<int> badges, QWidget* parent)
    : QWidget(parent),
      labels_(std::move(labels)),
      selected_(selected),
      onSelect_(std::move(onSelect)),
      badges_(std::move(badges)),
      change_(new ClockAnimation(this, kChange)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // A finished clock shows the first selection in full, with no fade on opening.
  change_->setValue(1.0);
  for (int i = 0; i < labels_.size(); ++i) {
    auto* b = new SegmentButton(this, i);
    b->setChecked(i == selected_);
    segments_.append(b);
  }
  connect(change_, &ClockAnimation::valueChanged, this, [this] {
    update();
    for (auto* s : segments_) s->update();
  });
  setFixedHeight(sizeHint().height());
}

// Shows a choice without calling onSelect_, so a caller may use it inside that callback. The old
// index is saved before it is overwritten, since selectionAt() needs both ends of the fade, and
// both are in place before the clock moves and repaints.
void SegmentedPills::setSelected(int index) {
  if (index == selected_) return;
  previous_ = selected_;
  selected_ = index;
  for (int i = 0; i < segments_.size(); ++i) segments_[i]->setChecked(i == selected_);
  if (isVisible()) {
    change_->setValue(0.0);
    change_->forward();
  } else {
    change_->setValue(1.0);
  }
}

void SegmentedPills::setBadges(QList<int> badges) {
  badges_ = std::move(badges);
  for (auto* s : segments_) s->update();
}

// The list may be shorter than the labels; a missing entry, zero or a negative count means no
// badge.
std::optional<int> SegmentedPills::badgeAt(int index) const {
  if (index < 0 || index >= badges_.size() || badges_[index] <= 0) return std::nullopt;
  return badges_[index];
}

// Null for an index outside the row.
QAbstractButton* SegmentedPills::segment(int index) const { return segments_.value(index); }

// How far a segment is selected, from 0 to 1. With the clock at 0.3 the new segment is at 0.3 and
// the one before it at 0.7; the rest are at 0.
qreal SegmentedPills::selectionAt(int index) const {
  const qreal v = change_->value();
  if (index == selected_) return v;
  if (index == previous_) return 1.0 - v;
  return 0.0;
}

QSize SegmentedPills::sizeHint() const {
  // Measured at weight 500, the weight a selected label is drawn in, so the hint already allows
  // for it.
  const QFontMetricsF fm(TextStyle{.size = 14, .weight = 500}.font());
  qreal widest = 0;
  // Segments share one width, so the widest label sets it for all. Of the 48, painting keeps 16
  // free, which leaves 32 for a badge before the label is cut.
  for (const auto& l : labels_) widest = std::max(widest, fm.horizontalAdvance(l) + 48);
  const qreal h = 4 + 9 + (fm.ascent() + fm.descent()) + 9 + 4;
  // The 8 is the 4 on either side of the row. Three labels, the widest 60, give 8 + 3 * 108 = 332,
  // which layoutSegments() divides back into 108 each.
  return QSize(qCeil(8 + widest * labels_.size()), qCeil(h));
}

QSize SegmentedPills::minimumSizeHint() const {
  return QSize(8 + 24 * int(labels_.size()), sizeHint().height());
}

void SegmentedPills::resizeEvent(QResizeEvent*) { layoutSegments(); }

void SegmentedPills::layoutSegments() {
  // Without labels there is nothing to divide the width by.
  if (segments_.isEmpty()) return;
  // The width stays fractional and each position is rounded from its own product, so rounding does
  // not add up along the row: at width 108 three segments start at 4, 37 and 71.
  const qreal w = (width() - 8.0) / segments_.size();
  for (int i = 0; i < segments_.size(); ++i)
    segments_[i]->setGeometry(QRectF(4 + i * w, 4, w, height() - 8).toRect());
}

// Paints the track and the raised pill beneath the segments, which are children and so draw their
// labels on top. The pill does not slide: it fades out at the old segment while it fades in at the
// new one.
void SegmentedPills::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppPalette pal = AppPalette::of(this);
  p.fillPath(stadiumPath(rect()), pal.secondary);
  for (int i = 0; i < segments_.size(); ++i) {
    const qreal t = selectionAt(i);
    if (t <= 0) continue;
    const QRectF r = segments_[i]->geometry();
    QList<BoxShadow> shadows;
    // The shadow fades with its pill; at full strength it would show before the pill does.
    for (auto s : pal.shadowSmall) {
      s.color = ColorFade::fade(s.color, t);
      shadows.append(s);
    }
    p.save();
    // Keeps the shadow inside the rounded track. The restore() lifts the clip again before the
    // pill itself is filled.
    p.setClipPath(stadiumPath(rect()));
    paintBoxShadows(p, r, r.height() / 2, shadows);
    p.restore();
    p.fillPath(stadiumPath(r), ColorFade::fade(pal.card, t));
  }
}

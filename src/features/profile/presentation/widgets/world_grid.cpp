/*
 * Draws the grid of world areas: WorldGrid creates the cards, and each card combines an icon,
 * texts, a stack of affinity marks and tag chips over a background it paints itself. The two
 * lookup tables turn keys from the data into icons, with a fallback for unknown ones. Marks and
 * chips compute their size in sizeHint() and use the same measures again in paintEvent(), so a
 * change to one needs the same change in the other. A click on a card reaches the callback given
 * to the grid, with the card's own copy of its area.
 */
#include "features/profile/presentation/widgets/world_grid.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtMath>
#include <array>

#include "core/design/app_palette.h"
#include "core/design/shadows.h"
#include "core/design/styled_text.h"
#include "core/design/text_style.h"
#include "core/widgets/page_layout.h"

namespace {

struct IconRow {
  const char* name;
  BrivoIcon icon;
};

// The count is part of the type, so a new row needs it raised. A count that is too high leaves
// rows with a null name, and an empty key would match those.
constexpr std::array<IconRow, 8> kAreaIcons{{
    {"food", BrivoIcon::restaurant},
    {"travel", BrivoIcon::flight},
    {"health", BrivoIcon::fitnessCenter},
    {"family", BrivoIcon::favorite},
    {"work", BrivoIcon::work},
    {"shopping", BrivoIcon::shoppingBag},
    {"groceries", BrivoIcon::shoppingBasket},
    {"money", BrivoIcon::payments},
}};

constexpr std::array<IconRow, 29> kTagIcons{{
    {"leaf", BrivoIcon::eco},          {"pizza", BrivoIcon::localPizza},
    {"fish", BrivoIcon::setMeal},      {"clock", BrivoIcon::schedule},
    {"seat", BrivoIcon::eventSeat},    {"sun", BrivoIcon::wbSunny},
    {"moon", BrivoIcon::darkMode},     {"heart", BrivoIcon::favorite},
    {"person", BrivoIcon::person},     {"dumbbell", BrivoIcon::fitnessCenter},
    {"swim", BrivoIcon::pool},         {"ball", BrivoIcon::sportsTennis},
    {"briefcase", BrivoIcon::work},    {"rocket", BrivoIcon::rocketLaunch},
    {"coffee", BrivoIcon::coffee},     {"diamond", BrivoIcon::diamond},
    {"apple", BrivoIcon::nutrition},  // the icon faces draw the fruit under this name
    {"cart", BrivoIcon::shoppingCart}, {"wallet", BrivoIcon::wallet},
    {"card", BrivoIcon::creditCard},   {"home", BrivoIcon::home},
    {"plane", BrivoIcon::flight},      {"car", BrivoIcon::directionsCar},
    {"bag", BrivoIcon::shoppingBag},   {"star", BrivoIcon::star},
    {"calendar", BrivoIcon::calendar}, {"pill", BrivoIcon::medication},
    {"book", BrivoIcon::menuBook},     {"music", BrivoIcon::musicNote},
}};

// Compares names exactly, case included: "food" finds its row, "Food" ends in the fallback. N is
// deduced, so one function serves both tables.
template <std::size_t N>
BrivoIcon lookUp(const std::array<IconRow, N>& table, const QString& name, BrivoIcon fallback) {
  for (const IconRow& row : table)
    if (name == QLatin1String(row.name)) return row.icon;
  return fallback;
}

// The first n user-perceived characters of a word.
QString firstGraphemes(const QString& word, int n) {
  // The finder starts at 0 and each step moves to the end of the next cluster. For "e" with a
  // combining accent followed by "a", n = 1 gives end = 2, so the accent stays with its letter.
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, word);
  qsizetype end = 0;
  for (int i = 0; i < n; ++i) {
    const qsizetype next = finder.toNextBoundary();
    // A word shorter than n keeps the last boundary found: "a" with n = 2 sets end to 1, then
    // finds no further boundary and returns "a".
    if (next < 0) break;
    end = next;
  }
  return word.left(end);
}

}  // namespace

BrivoIcon areaIcon(const QString& areaKey) {
  return lookUp(kAreaIcons, areaKey, BrivoIcon::sparkles);
}

BrivoIcon tagIcon(const QString& iconName) { return lookUp(kTagIcons, iconName, BrivoIcon::sell); }

QString brandMark(const QString& name) {
  // Static, so the pattern is set up once. The Unicode option lets \s match blanks beyond ASCII
  // too, such as the ideographic space.
  static const QRegularExpression blanks(QStringLiteral("\\s+"),
                                         QRegularExpression::UseUnicodePropertiesOption);
  const QStringList words = name.trimmed().split(blanks, Qt::SkipEmptyParts);
  if (words.isEmpty()) return QStringLiteral("?");
  if (words.size() == 1) return firstGraphemes(words[0], 2);
  // Words after the second are ignored. Upper-casing comes after the cut and can lengthen the
  // result: a first letter "ß" becomes "SS".
  return firstGraphemes(words[0], 1).toUpper() + firstGraphemes(words[1], 1).toUpper();
}

// Affinity stack -------------------------------------------------------------------------------

AffinityStack::AffinityStack(const QStringList& names, qreal markSize, int maxCount,
                             QWidget* parent)
    : QWidget(parent), names_(names.mid(0, maxCount)), size_(markSize) {
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // names_ and size_ are set before this and don't change later, so the size is computed once.
  setFixedSize(sizeHint());
}

// The left edge of the last mark plus one mark. Three marks of 28 start at 0, 21 and 42, which
// makes 70 by 28. Without the guard an empty stack would use mark -1 and come out 7 wide.
QSize AffinityStack::sizeHint() const {
  if (names_.isEmpty()) return {0, 0};
  return QSize(qCeil(markLeft(int(names_.size()) - 1) + size_), qCeil(size_));
}

void AffinityStack::paintEvent(QPaintEvent*) {
  const AppPalette palette = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const TextStyle style{.size = size_ * 0.36, .weight = 600};
  p.setFont(style.font());
  // Painted from left to right, so each mark covers the edge of the one before; event() relies on
  // this order.
  for (int i = 0; i < names_.size(); ++i) {
    const QRectF circle(markLeft(i), 0, size_, size_);
    p.setPen(QPen(palette.card, 1.5));
    p.setBrush(palette.secondary);
    // The pen is 1.5 wide and centred on the outline, so an inset of 0.75 keeps the whole ring
    // inside the mark's box. Its card colour sets overlapping marks apart.
    p.drawEllipse(circle.adjusted(0.75, 0.75, -0.75, -0.75));
    p.save();
    // Keeps wide letters from running into the neighbouring marks; restore() lifts the clip before
    // the next one.
    p.setClipRect(circle);
    p.setPen(palette.onSecondary);
    p.drawText(circle, Qt::AlignCenter | Qt::TextSingleLine, brandMark(names_[i]));
    p.restore();
  }
}

// Tests the square box of each mark, from the last to the first. With marks of 28, x = 25 lies in
// both mark 0 (0 to 28) and mark 1 (21 to 49), and mark 1 answers.
bool AffinityStack::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    // The mark on top is the later one where two overlap.
    for (int i = int(names_.size()) - 1; i >= 0; --i)
      if (QRectF(markLeft(i), 0, size_, size_).contains(help->pos())) {
        QToolTip::showText(help->globalPos(), names_[i], this);
        return true;
      }
    // With no mark under the pointer, a tooltip still showing from one is taken down.
    QToolTip::hideText();
    event->ignore();
    return true;
  }
  return QWidget::event(event);
}

// Tag chip -------------------------------------------------------------------------------------

WorldTagChip::WorldTagChip(const WorldTag& tag, qreal typeSize, QWidget* parent)
    : QWidget(parent), tag_(tag), size_(typeSize) {
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  setAccessibleName(tag.label);
}

// Used for both measuring and painting, so the width asked for fits the text drawn.
QFont WorldTagChip::labelFont() const { return TextStyle{.size = size_}.font(); }

// Across: two paddings of 0.9 of the type size, the icon (type size + 2), a gap of 6 and the
// label. At type size 11 that is 19.8 + 13 + 6 = 38.8 plus the label, so a label 40 wide gives 79
// after rounding up.
QSize WorldTagChip::sizeHint() const {
  const QFontMetricsF fm(labelFont());
  const qreal width = 0.9 * size_ * 2 + (size_ + 2) + 6 + fm.horizontalAdvance(tag_.label);
  const qreal height = 0.45 * size_ * 2 + std::max<qreal>(size_ + 2, fm.height());
  return QSize(qCeil(width), qCeil(height));
}

// Everything but the label, 39 at type size 11. A layout may shrink the chip this far, and
// paintEvent() then elides the label.
QSize WorldTagChip::minimumSizeHint() const {
  return QSize(qCeil(0.9 * size_ * 2 + size_ + 2 + 6), sizeHint().height());
}

void WorldTagChip::paintEvent(QPaintEvent*) {
  const AppPalette palette = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(stadiumPath(rect()), palette.secondary);
  const qreal padX = 0.9 * size_;
  const qreal iconSize = size_ + 2;
  const QRectF iconBox(padX, (height() - iconSize) / 2, iconSize, iconSize);
  paintIcon(p, iconBox, tagIcon(tag_.icon), palette.muted, iconSize);
  const QFont font = labelFont();
  p.setFont(font);
  p.setPen(palette.muted);
  const qreal left = iconBox.right() + 6;
  // The label gets what the paddings, icon and gap leave: at type size 11 and width 60 it starts
  // at 28.9 and has 21.2. The lower bound of 0 prevents a negative width in a very narrow chip.
  const QRectF textBox(left, 0, std::max<qreal>(0, width() - left - padX), height());
  p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
             QFontMetricsF(font).elidedText(tag_.label, Qt::ElideRight, textBox.width()));
}

// Area card ------------------------------------------------------------------------------------

WorldAreaCard::WorldAreaCard(const WorldArea& area, std::function<void(const WorldArea&)> onOpen,
                             QWidget* parent)
    : Tappable(parent), area_(area) {
  setObjectName(keyFor(area.key));
  setAccessibleName(area.title);
  // The width comes from the grid column, not from the texts, so a long title can't push the two
  // columns out of balance.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 14);
  column->setSpacing(0);
  column->addWidget(new SoftCircle(new IconView(areaIcon(area.key), 20), 40), 0, Qt::AlignLeft);
  column->addSpacing(12);
  auto* title = new StyledText(area.title, TextStyle{.size = 16, .weight = 600}, &ink, this);
  title->setMaxLines(1);
  column->addWidget(title);
  column->addSpacing(4);
  auto* summary = new StyledText(
      area.known() ? area.summary : QStringLiteral("Nothing yet. Tell me what you like here."),
      TextStyle{.size = 13, .lineHeight = 1.35}, &muted, this);
  summary->setMaxLines(3);
  column->addWidget(summary);
  // Skipped as a whole when empty, or the spacing would leave a gap with nothing under it.
  if (!area.affinity.isEmpty()) {
    column->addSpacing(10);
    column->addWidget(new AffinityStack(area.affinity, 28, 3, this), 0, Qt::AlignLeft);
  }
  // Takes up the spare height when the other card of the row is taller, which keeps the tags and
  // the arrow at the bottom.
  column->addStretch(1);
  column->addSpacing(12);
  auto* bottom = new QHBoxLayout;
  bottom->setSpacing(8);
  auto* tags = new QVBoxLayout;
  tags->setSpacing(6);
  for (const WorldTag& tag : area.tags.mid(0, 2))
    tags->addWidget(new WorldTagChip(tag, 11, this), 0, Qt::AlignLeft);
  bottom->addLayout(tags, 1);
  if (area.known())
    bottom->addWidget(new IconView(BrivoIcon::arrowForward, 18, &ink, this), 0,
                      Qt::AlignRight | Qt::AlignBottom);
  column->addLayout(bottom);

  // The shadow is passed as a function, so it is read from the palette when asked for and not
  // fixed here. effect_ has to be set before the dimming below uses it.
  effect_ = installBoxShadows(
      this, [this] { return AppPalette::of(this).shadowSmall; }, [] { return kRadius; });
  if (area.known()) {
    // Passes on area_, the card's own copy, because the constructor's `area` may be gone by the
    // time of a click. An empty callback is allowed.
    connect(this, &QAbstractButton::clicked, this, [this, onOpen = std::move(onOpen)] {
      if (onOpen) onOpen(area_);
    });
  } else {
    effect_->setOpacity(kDimmed);
    // A disabled button emits no clicked(), and no handler is connected in this branch either.
    setEnabled(false);
  }
}

qreal WorldAreaCard::shownOpacity() const { return effect_->opacity(); }

void WorldAreaCard::paintEvent(QPaintEvent*) {
  const AppPalette palette = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset keeps the hairline, 1 wide and centred on this path, inside the widget.
  const QPainterPath shape = roundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius);
  p.fillPath(shape, palette.card);
  // The area's mark, large and faint, half out of the top right corner.
  p.save();
  // Clipped to the card's shape, or the mark would show outside the rounded corner.
  p.setClipPath(shape);
  constexpr qreal kMark = 92;
  // On a card 200 wide the mark starts at x = 135.6 and y = -23, so 64.4 of its 92 remain in view
  // across and 69 down.
  paintIcon(p, QRectF(width() - kMark * 0.7, -kMark * 0.25, kMark, kMark), areaIcon(area_.key),
            ColorFade::fade(palette.muted, 0.10), kMark);
  p.restore();
  // The ink goes over the fill and the mark, and the hairline comes last so that neither covers
  // it.
  paintInk(p, shape, palette.ink);
  p.setPen(QPen(palette.hairline, 1));
  p.setBrush(Qt::NoBrush);
  p.drawPath(shape);
}

// Grid -----------------------------------------------------------------------------------------

WorldGrid::WorldGrid(const QList<WorldArea>& areas, std::function<void(const WorldArea&)> onOpen,
                     QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("world-grid"));
  grid_ = new QGridLayout(this);
  grid_->setContentsMargins(0, 0, 0, 0);
  grid_->setHorizontalSpacing(kGap);
  grid_->setVerticalSpacing(kGap);
  // Equal stretch gives both columns the same share of the width.
  grid_->setColumnStretch(0, 1);
  grid_->setColumnStretch(1, 1);
  for (int i = 0; i < areas.size(); ++i) {
    auto* card = new WorldAreaCard(areas[i], onOpen, this);
    cards_.append(card);
    // Fills row by row: index 3 goes to row 1, column 1, and index 4 to row 2, column 0.
    grid_->addWidget(card, i / 2, i % 2);
  }
}

// Rounds up for an odd last card: 5 cards make 3 rows, 4 make 2, none make 0.
int WorldGrid::rowCount() const { return int((cards_.size() + 1) / 2); }

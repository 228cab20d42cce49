/*
 * Supplies the layout helpers and hand-painted controls that forms are put together from. The
 * switch, the dropdown and the check row emit the user's choice and leave their stored value alone
 * until the owner calls the setter, so the owner has to answer for the choice to stick. The time
 * field stores and shows a text, and its owner listens to its plain click. The dropdown and the
 * time field share two paint helpers, so a change there alters both.
 */
#include "features/connections/presentation/widgets/form_parts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/brivo_icons.h"
#include "core/design/motion.h"
#include "core/design/styled_text.h"
#include "core/design/surfaces.h"
#include "core/di/provider_container.h"
#include "core/errors/detach.h"
#include "core/navigation/navigator.h"
#include "core/widgets/keep_in_vault.h"
#include "core/widgets/page_layout.h"
#include "core/widgets/popup_menu.h"

namespace {

constexpr qreal kCardRadius = 24;
constexpr int kCardPadding = 16;
constexpr int kCardGap = 12;
constexpr int kFieldHeight = 48;
constexpr Clock::Duration kSwitchSlide{180};

QFont labelFont(qreal size = 15, int weight = 400) {
  return TextStyle{.size = size, .weight = weight}.font();
}

// The stadium of a field that opens a choice, in the secondary colour; its shape, for the ink.
QPainterPath paintFieldPill(QPainter& p, const QRect& rect, const AppPalette& pal) {
  p.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset keeps the smoothed edge inside the widget, where it would otherwise be
  // clipped.
  const QPainterPath shape = stadiumPath(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5));
  p.fillPath(shape, pal.secondary);
  return shape;
}

// Its text at the start, cut to fit, and its mark (of the given size) at the end.
void paintFieldText(QPainter& p, const QRect& rect, const QString& text, const QColor& color,
                    BrivoIcon mark, qreal markSize, const AppPalette& pal) {
  const QFont font = labelFont();
  const QFontMetricsF fm(font);
  // The text ends 44 pixels before the right edge. A mark of 22 begins at 38 and one of 20 at 36,
  // which leaves a gap of 6 or 8.
  const QRectF room(18, 0, rect.width() - 18 - 44, rect.height());
  p.setFont(font);
  p.setPen(color);
  p.drawText(room, Qt::AlignLeft | Qt::AlignVCenter,
             fm.elidedText(text, Qt::ElideRight, room.width()));
  paintIcon(
      p, QRectF(rect.width() - 16 - markSize, (rect.height() - markSize) / 2.0, markSize, markSize),
      mark, pal.muted, markSize);
}

}  // namespace

// The box has no parent yet; the caller's layout takes it over. The layout in here does the same
// for the control, so deleting the box deletes the control.
QWidget* labelledControl(const QString& label, QWidget* control) {
  auto* box = new QWidget;
  box->setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  column->addWidget(new FieldLabel(label));
  column->addWidget(control);
  return box;
}

// Preferred allows a width below the size hint, so long texts do not force the row wider. The
// vertical policy stays as it was.
void letRowShrink(QWidget* row) {
  QSizePolicy policy = row->sizePolicy();
  policy.setHorizontalPolicy(QSizePolicy::Preferred);
  row->setSizePolicy(policy);
}

QWidget* fixedGap(int height) {
  auto* spacer = new QWidget;
  spacer->setFixedHeight(height);
  return spacer;
}

// current is a reference, so the caller's own pointer moves to the new body. It may be null the
// first time. The new body goes to the end of the layout.
void replaceBody(QBoxLayout* layout, QWidget*& current, QWidget* next) {
  if (current) {
    layout->removeWidget(current);
    current->hide();
    // Deletion waits for the event loop, since the swap may be triggered from inside the old body.
    // Until then hide() keeps it off the screen.
    current->deleteLater();
  }
  current = next;
  layout->addWidget(current);
  current->show();
}

// The lent pointer is built with an empty owner, so it counts no references and deletes nothing.
// It is valid only while the router keeps that navigator. A widget without one around it gets the
// container's navigator.
std::shared_ptr<Navigator> navigatorFor(QWidget* widget, ProviderContainer& container) {
  // The router owns the one that shows the widget: it is lent, not shared.
  if (Navigator* shown = Navigator::of(widget))
    return std::shared_ptr<Navigator>(std::shared_ptr<Navigator>(), shown);
  return container.read(navigatorProvider);
}

// ---- card, label ----

FormCard::FormCard(const QList<QWidget*>& children, QWidget* parent) : QWidget(parent) {
  // The children live in this inner widget, which the glass box wraps with its padding. column_
  // has to exist before the loop, because add() uses it.
  auto* inside = new QWidget;
  inside->setAttribute(Qt::WA_TranslucentBackground);
  column_ = new QVBoxLayout(inside);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(kCardGap);
  for (QWidget* child : children) add(child);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(new GlassBox(inside, kCardRadius,
                              QMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding)));
}

void FormCard::add(QWidget* child) { column_->addWidget(child); }

FieldLabel::FieldLabel(const QString& text, QWidget* parent)
    : SectionCaps(text, QMargins(4, 0, 0, 0), 0.2, parent) {}

// ---- two-way switch ----

class TwoWaySwitch::Option final : public Tappable {
 public:
  Option(const QString& label, QWidget* parent) : Tappable(parent) {
    setText(label);
    setCheckable(true);
    setAttribute(Qt::WA_TranslucentBackground);
  }
  // How selected the option looks (0..1).
  qreal selection = 0;

 protected:
  // A checkable button would normally flip itself on a click. Here the checked state changes only
  // when the switch calls setChecked().
  void nextCheckState() override {}  // the switch decides
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppPalette pal = AppPalette::of(this);
    // Moves from ink to the background colour as the ink-coloured fill slides under the option, so
    // the label stays readable on both.
    const QColor color = lerpColor(pal.ink, pal.background, selection);
    paintInk(p, stadiumPath(QRectF(rect()).adjusted(3, 3, -3, -3)), color);
    QFont font = labelFont(14, 500);
    const QFontMetricsF fm(font);
    // The check mark, 18 wide with a gap of 4, appears once the option is more than half selected,
    // and the label loses that room at the same moment.
    const qreal mark = selection > 0.5 ? 18 + 4 : 0;
    const qreal room = width() - 24.0 - mark;
    // One line that shrinks to fit.
    const qreal natural = fm.horizontalAdvance(text());
    if (natural > room && room > 0) {
      // With room for 94 and a natural width of 120, size 14 becomes about 11. It stops at 9, and
      // a label still too long is cut with an ellipsis when drawn.
      setLogicalPixelSize(font, std::max(9.0, 14 * room / natural));
    }
    const QFontMetricsF shrunk(font);
    const qreal textWidth = std::min(shrunk.horizontalAdvance(text()), std::max(0.0, room));
    // Centres the mark and the label as one group.
    qreal x = (width() - textWidth - mark) / 2;
    if (mark > 0) {
      paintIcon(p, QRectF(x, (height() - 18) / 2.0, 18, 18), BrivoIcon::check, color, 18);
      x += mark;
    }
    p.setFont(font);
    p.setPen(color);
    // The spare pixel keeps rounding from cutting a label that just fits.
    p.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
               shrunk.elidedText(text(), Qt::ElideRight, textWidth + 1));
  }
};

TwoWaySwitch::TwoWaySwitch(const QString& first, const QString& second, int selected,
                           QWidget* parent)
    : QWidget(parent), selected_(selected) {
  setAttribute(Qt::WA_TranslucentBackground);
  slide_ = new ClockAnimation(this, kSwitchSlide);
  // Set before the connection below, so the starting position is taken without a slide.
  slide_->setValue(selected_ == 1 ? 1 : 0);
  connect(slide_, &ClockAnimation::valueChanged, this, [this] {
    for (int i = 0; i < options_.size(); ++i) {
      // The two looks mirror each other: at position 0.25 the first option is at 0.75 and the
      // second at 0.25.
      options_[i]->selection = i == 1 ? position() : 1 - position();
      options_[i]->update();
    }
    update();
  });
  for (int i = 0; i < 2; ++i) {
    auto* option = new Option(i == 0 ? first : second, this);
    option->setObjectName(QStringLiteral("two-way-") + QString::number(i));
    option->setChecked(i == selected_);
    // Set by hand, because the slide's handler only runs once its value changes.
    option->selection = i == selected_ ? 1 : 0;
    connect(option, &QAbstractButton::clicked, this, [this, i] { emit chosen(i); });
    options_ << option;
  }
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Emits nothing, so it can be called in answer to chosen. Passing the current index returns early
// and leaves a running slide alone.
void TwoWaySwitch::setSelected(int index) {
  if (index == selected_) return;
  selected_ = index;
  // The checked state flips at once, while the colours follow the slide.
  for (int i = 0; i < options_.size(); ++i) options_[i]->setChecked(i == selected_);
  if (selected_ == 1)
    slide_->forward();
  else
    slide_->reverse();
}

// An index other than 0 or 1 gives null.
QAbstractButton* TwoWaySwitch::option(int index) const { return options_.value(index); }

qreal TwoWaySwitch::position() const { return slide_->value(); }

QSize TwoWaySwitch::sizeHint() const { return {280, kHeight}; }
QSize TwoWaySwitch::minimumSizeHint() const { return {120, kHeight}; }

void TwoWaySwitch::resizeEvent(QResizeEvent*) {
  const int half = width() / 2;
  options_[0]->setGeometry(0, 0, half, height());
  // Takes the remainder, so an odd width leaves no gap: 141 splits into 70 and 71.
  options_[1]->setGeometry(half, 0, width() - half, height());
}

void TwoWaySwitch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppPalette pal = AppPalette::of(this);
  const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.fillPath(stadiumPath(track), pal.secondary);
  const qreal half = width() / 2.0;
  // At a width of 200 the fill covers 3 to 100 at position 0 and 100 to 197 at position 1, which
  // keeps the same margin of 3 at both outer edges.
  const QRectF fill(3 + position() * (half - 3), 3, half - 3, height() - 6);
  p.fillPath(stadiumPath(fill), pal.ink);
}

// ---- dropdown ----

PillDropdown::PillDropdown(QStringList labels, int selected, QWidget* parent)
    : Tappable(parent), labels_(std::move(labels)), selected_(selected) {
  setAttribute(Qt::WA_TranslucentBackground);
  setText(shownLabel());
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(this, &QAbstractButton::clicked, this, [this] { open(); });
}

// Replaces labels and index together, since the index only means something for its own list. A
// menu already open keeps the labels it was opened with.
void PillDropdown::setChoices(QStringList labels, int selected) {
  labels_ = std::move(labels);
  selected_ = selected;
  setText(shownLabel());
  update();
}

void PillDropdown::open() {
  // The lambda captures nothing, because captures would die with the lambda object while the
  // coroutine still waits. Parameters are copied into the coroutine and live as long as it does.
  const auto run = [](QPointer<PillDropdown> self, QStringList labels) -> QCoro::Task<> {
    const std::optional<int> chosen = co_await showPopupMenu(self, labels);
    // Nothing is emitted if the dropdown has been destroyed meanwhile or the menu closed without a
    // choice.
    if (self && chosen) emit self->chosen(*chosen);
  };
  detach(run(QPointer(this), labels_), "dropdown");
}

QSize PillDropdown::sizeHint() const { return {240, kFieldHeight}; }
QSize PillDropdown::minimumSizeHint() const { return {96, kFieldHeight}; }

void PillDropdown::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const AppPalette pal = AppPalette::of(this);
  // The inner call runs first: it fills the pill and returns the shape that bounds the ink. The
  // text then goes on top.
  paintInk(p, paintFieldPill(p, rect(), pal), pal.ink);
  paintFieldText(p, rect(), shownLabel(), isEnabled() ? pal.ink : pal.muted, BrivoIcon::expandMore,
                 22, pal);
}

// ---- time field ----

TimeField::TimeField(const QString& time, QWidget* parent) : Tappable(parent), time_(time) {
  setAttribute(Qt::WA_TranslucentBackground);
  setText(shownText());
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TimeField::setTime(const QString& time) {
  time_ = time;
  setText(shownText());
  update();
}

// An empty time means none is set, and a placeholder text takes its place.
QString TimeField::shownText() const {
  return time_.isEmpty() ? QString::fromLatin1(kNoTime) : time_;
}

QSize TimeField::sizeHint() const { return {140, kFieldHeight}; }

void TimeField::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const AppPalette pal = AppPalette::of(this);
  paintInk(p, paintFieldPill(p, rect(), pal), pal.ink);
  // The colour depends on time_ rather than on the text shown, so the placeholder stays muted.
  paintFieldText(p, rect(), shownText(), time_.isEmpty() ? pal.muted : pal.ink, BrivoIcon::schedule,
                 20, pal);
}

// ---- check row ----

CheckRow::CheckRow(const QString& label, bool value, QWidget* parent)
    : Tappable(parent), value_(value) {
  setAttribute(Qt::WA_TranslucentBackground);
  setText(label);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 0, 0, 0);
  row->setSpacing(8);
  auto* text =
      new StyledText(label, TextStyle{.size = 15}, [](const AppPalette& p) { return p.ink; });
  // A press on the label goes through to the row, while the check box keeps its own clicks.
  text->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(text, 1, Qt::AlignVCenter);
  check_ = new VaultCheck;
  check_->setChecked(value_);
  row->addWidget(check_, 0, Qt::AlignVCenter);
  // The box and the row say the same: the new value is the opposite of the shown one.
  const auto flip = [this] { emit changed(!value_); };
  // The box handles a click on itself and the row never sees it, so both are connected and one tap
  // emits once.
  connect(this, &QAbstractButton::clicked, this, flip);
  connect(check_, &QAbstractButton::clicked, this, flip);
}

// Only clicks are connected to changed, so setting the box from here does not report back to the
// owner.
void CheckRow::setValue(bool value) {
  value_ = value;
  check_->setChecked(value);
}

void CheckRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  paintInk(p, roundedPath(QRectF(rect()), 12), AppPalette::of(this).ink);
}

// ---- or ----

OrDivider::OrDivider(QWidget* parent) : QWidget(parent) { setFixedHeight(20); }

void OrDivider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const AppPalette p = AppPalette::of(this);
  const QFont font = TextStyle{.size = 12.5}.font();
  // The 24 extra leave 12 free on each side of the word. With a word 14 wide in a width of 300,
  // the lines stop at 131 and go on at 169.
  const int word = QFontMetrics(font).horizontalAdvance(QStringLiteral("or")) + 24;
  const int y = height() / 2;
  painter.setPen(QPen(p.hairline, 1));
  painter.drawLine(0, y, (width() - word) / 2, y);
  painter.drawLine((width() + word) / 2, y, width(), y);
  painter.setPen(p.muted);
  painter.setFont(font);
  painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("or"));
}

/*
 * Builds and places the page header: a back button with an optional title, subtitle, leading and
 * trailing widget, or just a text link. The link variant is left to a QHBoxLayout; the other is
 * placed by hand, with placesFor() computing every rectangle for a given width and place()
 * applying them. heightForWidth() reads the same computation, so the height asked of the parent
 * layout agrees with what place() will do. Changes of title, subtitle, parts, menu button or width
 * all end in place(), which needs back_ to exist.
 */
#include "core/design/page_header.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/design/app_theme.h"
#include "core/design/brivo_icons.h"
#include "core/design/menu_button.h"
#include "core/design/shadows.h"
#include "core/design/styled_text.h"

BackCircle::BackCircle(std::function<void()> onTap, qreal diameter, QWidget* parent)
    : Tappable(parent), diameter_(diameter) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAccessibleName(QStringLiteral("Back"));
  setToolTip(QStringLiteral("Back"));
  setFixedSize(sizeHint());
  // The check lets a button be built with no callback, since calling an empty std::function
  // throws.
  connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
    if (onTap) onTap();
  });
  // The radius is a function reading diameter_ when called, so the shadow follows setDiameter():
  // 36 across gives a radius of 18.
  installBoxShadows(
      this, [this] { return AppPalette::of(this).shadowSmall; }, [this] { return diameter_ / 2; });
}

QSize BackCircle::sizeHint() const { return QSizeF(diameter_, diameter_).toSize(); }

void BackCircle::setDiameter(qreal diameter) {
  if (diameter == diameter_) return;
  diameter_ = diameter;
  setFixedSize(sizeHint());
  update();
}

void BackCircle::paintEvent(QPaintEvent*) {
  const AppPalette pal = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath circle;
  circle.addEllipse(QRectF(rect()));
  p.fillPath(circle, pal.card);
  paintInk(p, circle, pal.ink);
  paintIcon(p, rect(), BrivoIcon::arrowBack, pal.ink, 18);
}

namespace {

// The small upper-case text link of the backLink variant.
class BackLink : public Tappable {
 public:
  BackLink(const QString& label, QWidget* parent) : Tappable(parent) {
    setObjectName(QStringLiteral("page-back-link"));
    // The arrow and capitals are for the eye only; the accessible name below keeps the label as it
    // was given.
    setText(QStringLiteral("‹ ") + label.toUpper());
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override {
    const QFontMetricsF fm(style().font());
    // The 8 is 4 on either side of the text, matching the x of 4 in paintEvent(), and the 12 is 6
    // above and 6 below.
    return QSize(qCeil(fm.horizontalAdvance(text()) + 8), qCeil(fm.ascent() + fm.descent() + 12));
  }

 protected:
  // Hides QWidget::style() inside this class, so style() here means the text style that both
  // measuring and painting share.
  static TextStyle style() { return TextStyle{.size = 11, .weight = 500, .letterSpacing = 1.1}; }
  void paintEvent(QPaintEvent*) override {
    const AppPalette pal = AppPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintInk(p, roundedPath(rect(), 8), pal.ink);
    const QFont font = style().font();
    const QFontMetricsF fm(font);
    p.setFont(font);
    p.setPen(pal.muted);
    // Centres the text by its ascent and descent. With ascent 10, descent 3 and height 25 the
    // baseline is at 12.5 + 3.5 = 16, so the text spans 6 to 19.
    p.drawText(QPointF(4, height() / 2.0 + (fm.ascent() - fm.descent()) / 2), text());
  }
};

}  // namespace

PageHeader::PageHeader(PageHeaderVariant variant, const QString& title, PageHeaderOptions options,
                       QWidget* parent)
    : QWidget(parent), variant_(variant), options_(std::move(options)) {
  setAttribute(Qt::WA_TranslucentBackground);
  if (variant_ == PageHeaderVariant::backLink) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setSpacing(0);
    back_ = new BackLink(options_.backLinkLabel, this);
    connect(back_, &QAbstractButton::clicked, this, &PageHeader::back);
    row->addWidget(back_, 0, Qt::AlignLeft | Qt::AlignVCenter);
    row->addStretch(1);
    setContentsMargins(0, 0, 0, 0);
    row->setContentsMargins(0, 0, 0, 0);
    // This variant needs none of the hand placement below. The setters, place() and the size
    // functions test the variant for the same reason and leave the work to QWidget and the layout.
    return;
  }
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // The subtitle may wrap to a second line as the header narrows, so a layout has to ask for the
  // height at its width.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  // Comes before the title and subtitle, whose setters call place() and so read back_->size(). The
  // circle is a child of the header, so the captured pointer outlives it.
  back_ = new BackCircle([this] { back(); }, kBackDiameter, this);
  if (!title.isEmpty()) setTitle(title);
  if (!options_.subtitle.isEmpty()) setSubtitle(options_.subtitle);
  for (QWidget* part : {options_.leading, options_.trailing})
    if (part) watchPart(part);
  // Reads the menu button's state for the first time; the placements made by the setters above
  // still assumed no indent.
  syncMenuRoom();
}

// Worked out from kTitleSize rather than options_.titleSize, so a header with a larger title keeps
// the same baseline.
int PageHeader::titleBaseline() {
  const TextStyle style{.size = kTitleSize, .weight = 500, .lineHeight = 1.25};
  return qRound((kRowHeight - textLineBox(style)) / 2 + textBaselineInBox(style));
}

void PageHeader::watchPart(QWidget* part) {
  // Reparenting hides a widget in Qt, hence the show() at the end. placesFor() leaves out hidden
  // parts, so without it the part would get no room.
  part->setParent(this);
  part->installEventFilter(this);
  part->show();
}

// The text widget is made on first use. A header that was never given a title keeps title_ null,
// which placesFor() takes as no title at all; setting an empty title later keeps the title's
// place.
void PageHeader::setTitle(const QString& title) {
  if (variant_ != PageHeaderVariant::back) return;
  if (!title_) {
    title_ = new StyledText(
        title, TextStyle{.size = options_.titleSize, .weight = 500, .lineHeight = 1.25},
        [](const AppPalette& p) { return p.ink; }, this);
    title_->setMaxLines(1);
    // A child added to a parent already on screen stays hidden until it is shown.
    title_->show();
  } else {
    title_->setText(title);
  }
  place();
}

void PageHeader::setSubtitle(const QString& subtitle) {
  if (variant_ != PageHeaderVariant::back) return;
  if (!subtitle_) {
    if (subtitle.isEmpty() && !title_) return;
    subtitle_ = new StyledText(
        subtitle, TextStyle{.size = 12, .lineHeight = 1.35},
        [](const AppPalette& p) { return p.muted; }, this);
    subtitle_->setMaxLines(2);
  } else {
    subtitle_->setText(subtitle);
  }
  // Must come before place(), which gives a hidden subtitle neither a rectangle nor any height.
  subtitle_->setVisible(!subtitle.isEmpty());
  updateGeometry();
  place();
}

bool PageHeader::eventFilter(QObject* watched, QEvent* event) {
  // A leading or trailing element that changes its size or shows or hides moves the title.
  if ((watched == options_.leading || watched == options_.trailing) &&
      (event->type() == QEvent::LayoutRequest || event->type() == QEvent::ShowToParent ||
       event->type() == QEvent::HideToParent)) {
    updateGeometry();
    place();
  }
  // The part still receives the event; the filter merely watches it.
  return QWidget::eventFilter(watched, event);
}

// Works inward from both ends and gives the text what remains. With the menu button, the circle
// spans 52 to 87 and the next item starts at 100. At width 360 with a trailing part 36 wide, that
// part starts at 324 and the text ends at 312, so it gets 212. Changes nothing, so it can be
// called for widths that are merely being tried.
PageHeader::Places PageHeader::placesFor(int width) const {
  Places at;
  int left = clearsMenu_ ? kMenuIndent : 0;
  const auto centred = [](QSize size) { return std::max(0, (kRowHeight - size.height()) / 2); };
  at.back = QRect(QPoint(left, centred(back_->size())), back_->size());
  // QRect::right() is the last pixel inside the rectangle, hence the + 1 before the gap.
  left = at.back.right() + 1 + kGap;
  if (QWidget* leading = options_.leading; leading && !leading->isHidden()) {
    const QSize size = leading->sizeHint().expandedTo(leading->minimumSize());
    at.leading = QRect(QPoint(left, centred(size)), size);
    left = at.leading.right() + 1 + kGap;
  }
  int right = width;
  if (QWidget* trailing = options_.trailing; trailing && !trailing->isHidden()) {
    const QSize size = trailing->sizeHint().expandedTo(trailing->minimumSize());
    at.trailing = QRect(QPoint(right - size.width(), centred(size)), size);
    right = at.trailing.left() - kGap;
  }
  // Parts too wide for the header leave the text a width of zero rather than a negative one.
  const int textWidth = std::max(0, right - left);
  if (title_) {
    // Offsets the box by its own first baseline, which moves with the font size, so the letters
    // stand at titleBaseline() whatever fitTitle() chose.
    const int top = titleBaseline() - qRound(title_->firstBaseline());
    at.title = QRect(left, top, textWidth, qCeil(textLineBox(title_->textStyle())));
    at.height = std::max(at.height, at.title.bottom() + 1);
  }
  if (subtitle_ && !subtitle_->isHidden()) {
    const int top = title_ ? at.title.bottom() + 1 : titleBaseline();
    at.subtitle = QRect(left, top, textWidth, subtitle_->heightForWidth(textWidth));
    at.height = std::max(at.height, at.subtitle.bottom() + 1);
  }
  return at;
}

void PageHeader::place() {
  if (variant_ != PageHeaderVariant::back) return;
  if (title_) {
    // The title's width decides its size, and its size where its baseline puts it.
    const Places first = placesFor(width());
    // The text width depends on the neighbouring parts and not on the font, so one pass finds it;
    // the second pass below then uses the fitted font's metrics.
    fitTitle(first.title.width());
  }
  const Places at = placesFor(width());
  back_->setGeometry(at.back);
  if (options_.leading && !options_.leading->isHidden()) options_.leading->setGeometry(at.leading);
  if (options_.trailing && !options_.trailing->isHidden())
    options_.trailing->setGeometry(at.trailing);
  if (title_) title_->setGeometry(at.title);
  if (subtitle_ && !subtitle_->isHidden()) subtitle_->setGeometry(at.subtitle);
  // Asks for a new layout only when the height is wrong, so the resize that follows does not set
  // off another once the height matches.
  if (at.height != height()) updateGeometry();
}

void PageHeader::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

QSize PageHeader::sizeHint() const {
  if (variant_ != PageHeaderVariant::back) return QWidget::sizeHint();
  // A header without a width yet is measured at 360, so the subtitle is not wrapped to nothing.
  const int width = this->width() > 0 ? this->width() : 360;
  return QSize(width, heightForWidth(width));
}

QSize PageHeader::minimumSizeHint() const {
  if (variant_ != PageHeaderVariant::back) return QWidget::minimumSizeHint();
  return QSize((clearsMenu_ ? kMenuIndent : 0) + kBackDiameter, kRowHeight);
}

bool PageHeader::hasHeightForWidth() const {
  return variant_ == PageHeaderVariant::back || QWidget::hasHeightForWidth();
}

int PageHeader::heightForWidth(int width) const {
  if (variant_ != PageHeaderVariant::back) return QWidget::heightForWidth(width);
  return placesFor(width).height;
}

// A title a little too long for the row beside the trailing buttons steps down in size, to no
// less than kMinTitleSize, before it is cut: the whole name reads where it nearly fits.
void PageHeader::fitTitle(int width) {
  if (width <= 0) return;
  TextStyle style = title_->textStyle();
  // Measures at the full size, not the current one, so a shrunken title grows back when room
  // returns. At size 18, a title 200 wide in 190 gets 17.1; in 170 it would get 15.3 and stops at
  // 16.
  const qreal natural =
      QFontMetricsF(style.withSize(options_.titleSize).font()).horizontalAdvance(title_->text());
  const qreal size = natural <= width
                         ? options_.titleSize
                         : std::max(kMinTitleSize, options_.titleSize * width / natural);
  // Skips differences too small to see, sparing the title a new style on every resize.
  if (qAbs(size - style.size) < 0.05) return;
  title_->setTextStyle(style.withSize(size));
}

void PageHeader::back() {
  if (options_.onBack)
    options_.onBack();
  else
    goBack(this, QStringLiteral("/"));
}

bool PageHeader::event(QEvent* event) {
  if (MenuVisibility::mayHaveChanged(event)) syncMenuRoom();
  return QWidget::event(event);
}

void PageHeader::syncMenuRoom() {
  if (variant_ != PageHeaderVariant::back) return;
  // Stored rather than asked for in placesFor(), so that measuring and placing use one answer
  // until the next event that may change it.
  clearsMenu_ = MenuVisibility::of(this);
  updateGeometry();
  place();
}

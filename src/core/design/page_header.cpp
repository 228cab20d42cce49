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
  connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
    if (onTap) onTap();
  });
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
    setText(QStringLiteral("‹ ") + label.toUpper());
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override {
    const QFontMetricsF fm(style().font());
    return QSize(qCeil(fm.horizontalAdvance(text()) + 8), qCeil(fm.ascent() + fm.descent() + 12));
  }

 protected:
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
    p.drawText(QPointF(4, height() / 2.0 + (fm.ascent() - fm.descent()) / 2), text());
  }
};

}  // namespace

PageHeader::PageHeader(PageHeaderVariant variant, const QString& title, PageHeaderOptions options,
                       QWidget* parent)
    : QWidget(parent), variant_(variant), options_(std::move(options)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* row = new QHBoxLayout(this);
  row->setSpacing(0);
  if (variant_ == PageHeaderVariant::backLink) {
    back_ = new BackLink(options_.backLinkLabel, this);
    connect(back_, &QAbstractButton::clicked, this, &PageHeader::back);
    row->addWidget(back_, 0, Qt::AlignLeft | Qt::AlignVCenter);
    row->addStretch(1);
    setContentsMargins(0, 0, 0, 0);
    row->setContentsMargins(0, 0, 0, 0);
    return;
  }
  back_ = new BackCircle([this] { back(); }, 36, this);
  row->addWidget(back_, 0, Qt::AlignVCenter);
  row->addSpacing(12);
  auto* column = new QVBoxLayout;
  column->setSpacing(0);
  title_ = new StyledText(title,
                          TextStyle{.size = options_.titleSize, .weight = 500, .lineHeight = 1.25},
                          [](const AppPalette& p) { return p.ink; });
  title_->setMaxLines(1);
  title_->installEventFilter(this);
  column->addWidget(title_);
  if (!options_.subtitle.isEmpty()) {
    subtitle_ = new StyledText(options_.subtitle, TextStyle{.size = 12, .lineHeight = 1.35},
                               [](const AppPalette& p) { return p.muted; });
    subtitle_->setMaxLines(2);
    column->addWidget(subtitle_);
  }
  row->addLayout(column, 1);
  if (options_.trailing) {
    row->addSpacing(12);
    row->addWidget(options_.trailing, 0, Qt::AlignVCenter);
  }
  syncMenuRoom();
}

bool PageHeader::eventFilter(QObject* watched, QEvent* event) {
  if (watched == title_ && event->type() == QEvent::Resize) fitTitle();
  return QWidget::eventFilter(watched, event);
}

// A title a little too long for the row beside the trailing buttons steps down in size, to no
// less than kMinTitleSize, before it is cut: the whole name reads where it nearly fits.
void PageHeader::fitTitle() {
  const int width = title_->contentsRect().width();
  if (width <= 0) return;
  TextStyle style = title_->textStyle();
  const qreal natural =
      QFontMetricsF(style.withSize(options_.titleSize).font()).horizontalAdvance(title_->text());
  const qreal size = natural <= width
                         ? options_.titleSize
                         : std::max(kMinTitleSize, options_.titleSize * width / natural);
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
  clearsMenu_ = MenuVisibility::of(this);
  layout()->setContentsMargins(clearsMenu_ ? kMenuIndent : 0, 0, 0, 0);
  setMinimumHeight(kRowHeight);
  updateGeometry();
}

QWidget* backCircleRow(QWidget* back, QWidget* trailing) {
  auto* rowBox = new QWidget;
  rowBox->setAttribute(Qt::WA_TranslucentBackground);
  rowBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  rowBox->setMinimumHeight(PageHeader::kRowHeight);
  auto* row = new QHBoxLayout(rowBox);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(back, 0, Qt::AlignVCenter);
  row->addStretch(1);
  if (trailing) row->addWidget(trailing, 0, Qt::AlignVCenter);
  return rowBox;
}

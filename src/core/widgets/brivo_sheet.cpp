/*
 * Slides a panel up from the bottom edge of a window and reports how it was closed through one
 * callback. The constructor builds the panel, lets the builder fill a scrolling column, connects
 * the signals and shows the overlay. Geometry is set in layoutPanel alone, which runs again on
 * animation steps, inset changes and content layout requests, so these share one calculation. A
 * value leaves through popWith and a plain close through the dismissal handler; both empty done_
 * before calling it, so the caller hears one answer.
 */
#include "core/widgets/brivo_sheet.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/design/app_theme.h"
#include "core/design/brivo_icons.h"
#include "core/design/design_context.h"
#include "core/design/design_utils.h"
#include "core/platform/view_insets.h"
#include "core/widgets/thin_scroll_bar.h"

namespace {

constexpr int kContentPadding = 20;

class SheetPanel : public QWidget {
 public:
  SheetPanel(QWidget* parent, bool handle) : QWidget(parent), handle_(handle) {
    setAttribute(Qt::WA_TranslucentBackground);
    setObjectName(QStringLiteral("brivo-sheet"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const AppPalette pal = AppPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal r = ThemeMetrics::sheetRadius;
    QPainterPath shape;
    // Rounded at the top only: the lower corners run past the bottom edge.
    shape.addRoundedRect(QRectF(0, 0, width(), height() + r), r, r);
    p.fillPath(shape, pal.card);
    if (handle_) {
      // The handle is centred: on a 640 px panel it spans x 302 to 338.
      const QRectF bar((width() - 36) / 2.0, 10, 36, 4);
      p.fillPath(roundedPath(bar, 2), pal.hairline);
    }
  }
  // Accepting the press stops Qt from passing it up to the overlay, so a tap on the panel is not a
  // tap outside it.
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }

 private:
  bool handle_;
};

class CloseButton : public Tappable {
 public:
  explicit CloseButton(QWidget* parent) : Tappable(parent) {
    setObjectName(QStringLiteral("sheet-close"));
    setToolTip(QStringLiteral("Close"));
    setAccessibleName(QStringLiteral("Close"));
    setFixedSize(48, 48);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const AppPalette pal = AppPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    // The ink circle is 40 px wide inside the 48 px button, so the area that takes taps is larger
    // than what is drawn.
    circle.addEllipse(QRectF(rect()).adjusted(4, 4, -4, -4));
    paintInk(p, circle, pal.muted);
    paintIcon(p, rect(), BrivoIcon::close, pal.muted, 24);
  }
};

}  // namespace

// panel_ is declared before close_ and scroll_, and so is initialised first; both take it as their
// parent. The builder runs inside this constructor, when the scroll area exists but content() is
// still null.
BrivoSheet::BrivoSheet(QWidget* window, const Builder& builder, bool handle,
                       std::function<void(std::optional<std::any>)> done)
    : ModalOverlay(window),
      panel_(new SheetPanel(this, handle)),
      close_(new CloseButton(panel_)),
      scroll_(new QScrollArea(panel_)),
      handle_(handle),
      done_(std::move(done)),
      enter_(new ClockAnimation(this, kEnter)) {
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setAttribute(Qt::WA_TranslucentBackground);
  scroll_->viewport()->setAutoFillBackground(false);
  auto* holder = new QWidget;
  holder->setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(kContentPadding, 0, kContentPadding, kContentPadding);
  column->setSpacing(0);
  scroll_->setWidget(holder);
  holder->setAutoFillBackground(false);  // setWidget turns it on
  // A missing builder, or one that returns null, leaves the column with only its stretch.
  if (builder) content_ = builder(*this);
  if (content_) column->addWidget(content_);
  // The stretch takes spare height, so content stays at the top when the viewport is taller than
  // it.
  column->addStretch(1);
  // Content that grows or shrinks (a message under a field) resizes the sheet with it.
  holder->installEventFilter(this);
  styleThinScrollBar(scroll_->verticalScrollBar());
  connect(close_, &QAbstractButton::clicked, this, [this] {
    if (canPop()) dismiss();
  });
  setDismissal([this] {
    if (auto d = std::exchange(done_, {})) d(std::nullopt);
  });
  // Both sources of change are connected before the entrance starts, so its first step can already
  // reach layoutPanel.
  insets_ = viewInsetsOf(window);
  connect(insets_.get(), &ViewInsets::changed, this, &BrivoSheet::layoutPanel);
  connect(enter_, &ClockAnimation::valueChanged, this, &BrivoSheet::layoutPanel);
  if (animationsDisabled(window))
    enter_->setValue(1.0);
  else
    enter_->forward();
  show();
}

// Runs here because the dismissal handler uses done_, which no longer exists once the base
// destructor runs.
BrivoSheet::~BrivoSheet() { dismissOnTeardown(); }

bool BrivoSheet::eventFilter(QObject* watched, QEvent* event) {
  // The filter sees the request before the holder does. Queuing the call lets the holder's layout
  // take in the change before it is measured, and avoids resizing the panel in the middle of event
  // delivery.
  if (watched == scroll_->widget() && event->type() == QEvent::LayoutRequest && isVisible())
    QMetaObject::invokeMethod(this, &BrivoSheet::layoutPanel, Qt::QueuedConnection);
  return ModalOverlay::eventFilter(watched, event);
}

bool BrivoSheet::event(QEvent* event) {
  if (event->type() == themeChangeEventType()) styleThinScrollBar(scroll_->verticalScrollBar());
  return ModalOverlay::event(event);
}

BrivoSheet* BrivoSheet::of(const QWidget* context) {
  for (const QWidget* w = context; w; w = w->parentWidget())
    if (auto* sheet = qobject_cast<const BrivoSheet*>(w)) return const_cast<BrivoSheet*>(sheet);
  return nullptr;
}

// The value goes out before finish(), and done_ is already empty by then, so a dismissal that
// follows has nothing to report.
void BrivoSheet::popWith(std::any value) {
  if (isClosed()) return;
  if (auto d = std::exchange(done_, {})) d(std::move(value));
  finish();
}

void BrivoSheet::layoutPanel() {
  const QMargins safe = safeAreaInsets(this);
  // The keyboard height is added to the panel and taken off the scroll area, so the panel reaches
  // the window's bottom edge while content stays above the keyboard.
  const int keyboard = insets_ ? qRound(insets_->bottomInset(window())) : 0;
  const int w = std::min(width(), kMaxWidth);
  const int contentWidth = w - safe.left() - safe.right();
  QWidget* holder = scroll_->widget();
  // Wrapped text gets taller as it gets narrower, so such a layout is measured at the real width
  // and not by its size hint.
  const int contentHeight = holder->layout()->hasHeightForWidth()
                                ? holder->layout()->totalHeightForWidth(contentWidth)
                                : holder->sizeHint().height();
  // As tall as its content, up to the window below the top inset; long content scrolls.
  const int maxHeight = height() - safe.top();
  // With 300 px of content and no insets, h is 52 + 300 = 352. In a 900 px window with a top inset
  // of 24, content of 2000 px is capped at 876 and scrolls in the remaining 824.
  const int h = std::min(kHeaderHeight + contentHeight + safe.bottom() + keyboard, maxHeight);
  // The offset is a share of h, so the panel starts just below the edge whatever its height: at
  // value 0 a 352 px panel is moved down by 352, at 1 by nothing.
  const qreal lift = (1.0 - Ease::outCubic(enter_->value())) * h;
  panel_->setGeometry((width() - w) / 2, height() - h + qRound(lift), w, h);
  close_->move(w - 12 - close_->width(), 2);
  scroll_->setGeometry(safe.left(), kHeaderHeight, contentWidth,
                       h - kHeaderHeight - safe.bottom() - keyboard);
}

TextStyle sheetTitleStyle() { return TextStyle{.size = 20, .weight = 600, .lineHeight = 1.3}; }

// Without a host window, done has already run with no value when this returns null.
BrivoSheet* openBrivoSheet(QWidget* context, const BrivoSheet::Builder& builder, bool handle,
                           std::function<void(std::optional<std::any>)> done) {
  QWidget* window = overlayHostOf(context);
  if (!window) {
    if (done) done(std::nullopt);
    return nullptr;
  }
  return new BrivoSheet(window, builder, handle, std::move(done));
}

/*
 * Stacks a header, a stretching body and a composer area in one column and paints the background
 * behind them. On a theme change one animation blends the old colour into the new; background()
 * returns the current blend, and the frame and both edge fades read it as they paint. The fades
 * lie over the body box outside its layout, so an event filter on that box keeps them in place.
 */
#include "features/conversations/thread/thread_frame.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/app_theme.h"
#include "core/design/design_context.h"
#include "core/design/design_utils.h"
#include "core/design/motion.h"

EdgeFade::EdgeFade(Edge edge, std::function<QColor()> colour, QWidget* parent)
    : QWidget(parent), edge_(edge), colour_(std::move(colour)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setObjectName(edge == Edge::top ? QStringLiteral("thread-top-fade")
                                  : QStringLiteral("thread-fade"));
}

void EdgeFade::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QColor solid = colour_ ? colour_() : AppPalette::of(this).background;
  // The same colour at alpha 0, so opacity alone changes along the gradient.
  QColor clear = solid;
  clear.setAlpha(0);
  QLinearGradient gradient(0, 0, 0, height());
  gradient.setColorAt(0, edge_ == Edge::top ? solid : clear);
  gradient.setColorAt(1, edge_ == Edge::top ? clear : solid);
  p.fillRect(rect(), gradient);
}

// The fades take bodyBox_ as parent, so it must stay declared before them: members are initialised
// in declaration order.
ThreadFrame::ThreadFrame(QWidget* header, QWidget* body, QWidget* composerArea, QWidget* parent)
    : QWidget(parent),
      header_(header),
      body_(body),
      composerArea_(composerArea),
      bodyBox_(new QWidget),
      topFade_(new EdgeFade(
          EdgeFade::Edge::top, [this] { return background(); }, bodyBox_)),
      bottomFade_(new EdgeFade(
          EdgeFade::Edge::bottom, [this] { return background(); }, bodyBox_)),
      fade_(new ClockAnimation(this, kThemeFade)) {
  // A value of 1 means no blend is running.
  fade_->setValue(1);
  connect(fade_, &ClockAnimation::valueChanged, this, [this] {
    update();
    topFade_->update();
    bottomFade_->update();
  });
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bodyLayout = new QVBoxLayout(bodyBox_);
  bodyLayout->setContentsMargins(0, 0, 0, 0);
  bodyLayout->addWidget(body_);
  // The box can change height while the frame does not, for instance when the composer grows, so
  // its own resizes are watched.
  bodyBox_->installEventFilter(this);
  column->addWidget(header_);
  column->addWidget(bodyBox_, 1);
  column->addWidget(composerArea_);
  placeFades();
}

// Pass a widget other than the current header. The old one is deleted at once, not through the
// event loop, so pointers taken from header() end here.
void ThreadFrame::setHeader(QWidget* header) {
  auto* column = static_cast<QVBoxLayout*>(layout());
  // The layout hands back the item that held the old widget: ours to delete.
  delete column->replaceWidget(header_, header);
  delete header_;
  header_ = header;
}

void ThreadFrame::setComposerArea(QWidget* composerArea) {
  auto* column = static_cast<QVBoxLayout*>(layout());
  delete column->replaceWidget(composerArea_, composerArea);
  delete composerArea_;
  composerArea_ = composerArea;
}

QColor ThreadFrame::background() const {
  if (!to_.isValid()) return AppPalette::of(this).background;
  if (fade_->value() >= 1) return to_;
  return lerpColor(from_, to_, fade_->value());
}

void ThreadFrame::paintEvent(QPaintEvent*) {
  // The first paint records its colour, giving a later theme change something to blend from.
  if (!to_.isValid()) to_ = AppPalette::of(this).background;
  QPainter(this).fillRect(rect(), background());
}

bool ThreadFrame::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  if (event->type() == themeChangeEventType() || event->type() == QEvent::PaletteChange)
    themeChanged();
  return handled;
}

void ThreadFrame::themeChanged() {
  const QColor now = AppPalette::of(this).background;
  if (!to_.isValid()) {
    // The first theme is simply there.
    to_ = now;
    return;
  }
  // A second event for the same theme ends here and does not restart the blend.
  if (now == to_) return;
  // Read before to_ changes. If a blend is still under way, the new one starts from the colour on
  // screen, without a jump.
  from_ = background();
  to_ = now;
  if (animationsDisabled(this) || !isVisible()) {
    fade_->setValue(1);
    return;
  }
  fade_->setValue(0);
  fade_->forward();
}

bool ThreadFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == bodyBox_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
    placeFades();
  return QWidget::eventFilter(watched, event);
}

void ThreadFrame::placeFades() {
  // In a 400 by 600 body the top fade covers y 0 to 16 and the bottom one starts at y 580.
  topFade_->setGeometry(0, 0, bodyBox_->width(), kTopFade);
  bottomFade_->setGeometry(0, bodyBox_->height() - kBottomFade, bodyBox_->width(), kBottomFade);
  // The body joined the box after the fades were created and would otherwise cover them.
  topFade_->raise();
  bottomFade_->raise();
}

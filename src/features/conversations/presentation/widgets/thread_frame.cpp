/*
 * Stacks a header, a body and a composer area in one column over a plain background. The body sits
 * in a box that also holds two gradient strips; these lie outside the layout, so they are placed
 * by hand when the box resizes or shows.
 */
#include "features/conversations/presentation/widgets/thread_frame.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

#include "core/design/app_palette.h"

EdgeFade::EdgeFade(Edge edge, QWidget* parent) : QWidget(parent), edge_(edge) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setObjectName(edge == Edge::top ? QStringLiteral("thread-top-fade")
                                  : QStringLiteral("thread-fade"));
}

void EdgeFade::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QColor solid = AppPalette::of(this).background;
  // Both ends share one colour and differ only in alpha, so the strip fades without changing hue.
  QColor clear = solid;
  clear.setAlpha(0);
  QLinearGradient gradient(0, 0, 0, height());
  gradient.setColorAt(0, edge_ == Edge::top ? solid : clear);
  gradient.setColorAt(1, edge_ == Edge::top ? clear : solid);
  p.fillRect(rect(), gradient);
}

// Members are initialised in declaration order, so bodyBox_ must be declared ahead of the fades
// that take it as parent.
ThreadFrame::ThreadFrame(QWidget* header, QWidget* body, QWidget* composerArea, QWidget* parent)
    : QWidget(parent),
      header_(header),
      body_(body),
      composerArea_(composerArea),
      bodyBox_(new QWidget),
      topFade_(new EdgeFade(EdgeFade::Edge::top, bodyBox_)),
      bottomFade_(new EdgeFade(EdgeFade::Edge::bottom, bodyBox_)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bodyLayout = new QVBoxLayout(bodyBox_);
  bodyLayout->setContentsMargins(0, 0, 0, 0);
  bodyLayout->addWidget(body_);
  bodyBox_->installEventFilter(this);
  column->addWidget(header_);
  column->addWidget(bodyBox_, 1);
  column->addWidget(composerArea_);
  placeFades();
}

// The new header takes the old one's slot and the old one is then deleted, so pass a different
// widget and keep no pointer to the former.
void ThreadFrame::setHeader(QWidget* header) {
  auto* column = static_cast<QVBoxLayout*>(layout());
  column->replaceWidget(header_, header);
  delete header_;
  header_ = header;
}

void ThreadFrame::setComposerArea(QWidget* composerArea) {
  auto* column = static_cast<QVBoxLayout*>(layout());
  column->replaceWidget(composerArea_, composerArea);
  delete composerArea_;
  composerArea_ = composerArea;
}

void ThreadFrame::paintEvent(QPaintEvent*) {
  QPainter(this).fillRect(rect(), AppPalette::of(this).background);
}

bool ThreadFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == bodyBox_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
    placeFades();
  return QWidget::eventFilter(watched, event);
}

void ThreadFrame::placeFades() {
  topFade_->setGeometry(0, 0, bodyBox_->width(), kTopFade);
  bottomFade_->setGeometry(0, bodyBox_->height() - kBottomFade, bodyBox_->width(), kBottomFade);
  // body_ joined the box after the fades and would otherwise cover them.
  topFade_->raise();
  bottomFade_->raise();
}

#include "core/widgets/modal_overlay.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

#include "core/widgets/brivo_toast.h"

namespace {
// The scrim behind dialogs and sheets.
const QColor kScrim = QColor::fromRgba(0x8A000000);
}  // namespace

QWidget* overlayHostOf(QWidget* context) { return context ? context->window() : nullptr; }

ModalOverlay::ModalOverlay(QWidget* window) : QWidget(window), window_(window) {
  setAttribute(Qt::WA_TranslucentBackground);
  setFocusPolicy(Qt::StrongFocus);
  focusBefore_ = QApplication::focusWidget();
  if (window) {
    setGeometry(window->rect());
    window->installEventFilter(this);
  }
  focusWatch_ = connect(qApp, &QApplication::focusChanged, this,
                        [this](QWidget*, QWidget* now) { keepFocusInside(now); });
}

ModalOverlay::~ModalOverlay() {
  // QObject would end the connection only after QWidget has destroyed the panel, and the focus
  // moving meanwhile would reach this half-destroyed object.
  disconnect(focusWatch_);
  if (!closed_) {
    closed_ = true;
    deliverDismissal();
  }
}

void ModalOverlay::dismissOnTeardown() {
  if (closed_) return;
  closed_ = true;
  deliverDismissal();
}

ModalOverlay* ModalOverlay::topmost(const QWidget* window) {
  if (!window) return nullptr;
  const auto children = window->children();
  for (auto it = children.crbegin(); it != children.crend(); ++it)
    if (auto* overlay = qobject_cast<ModalOverlay*>(*it); overlay && !overlay->isClosed())
      return overlay;
  return nullptr;
}

void ModalOverlay::deliverDismissal() {
  if (auto d = std::exchange(dismissal_, {})) d();
}

void ModalOverlay::dismiss() {
  if (closed_) return;
  closed_ = true;
  deliverDismissal();
  finish();
}

void ModalOverlay::finish() {
  closed_ = true;
  dismissal_ = {};
  if (window_) window_->removeEventFilter(this);
  hide();
  if (focusBefore_) focusBefore_->setFocus(Qt::OtherFocusReason);
  emit closed();
  deleteLater();
}

void ModalOverlay::showEvent(QShowEvent*) {
  raise();
  // A toast stays above every layer, this one's dimming included.
  if (ToastView* toast = BrivoToast::current(); toast && toast->parentWidget() == parentWidget())
    toast->raise();
  layoutPanel();
  if (QWidget* p = panel()) {
    // Content that took the focus as it appeared (a field that asks for it) keeps it.
    if (QWidget* now = QApplication::focusWidget(); now && p->isAncestorOf(now)) return;
    // Otherwise the first field or button of the panel takes it.
    QWidget* first = p;
    for (QWidget* w = p->nextInFocusChain(); w && w != p; w = w->nextInFocusChain()) {
      if (!p->isAncestorOf(w)) break;
      if (w->focusPolicy() & Qt::TabFocus && w->isEnabled() && w->isVisibleTo(p)) {
        first = w;
        break;
      }
    }
    first->setFocus(Qt::PopupFocusReason);
  }
}

void ModalOverlay::keepFocusInside(QWidget* now) {
  if (closed_ || !now || !isVisible() || topmost(window_) != this) return;
  if (now->window() != window() || isAncestorOf(now) || now == this) return;
  // Something underneath took the focus (Tab walked out): give it back.
  if (QWidget* p = panel()) p->setFocus(Qt::OtherFocusReason);
}

void ModalOverlay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), kScrim);
}

void ModalOverlay::mousePressEvent(QMouseEvent* event) {
  const QWidget* p = panel();
  if (!p || !p->geometry().contains(event->position().toPoint())) dismiss();
  event->accept();
}

void ModalOverlay::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
    dismiss();
    event->accept();
    return;
  }
  // Keys the content leaves alone stay here, never reaching the page underneath.
  event->accept();
}

void ModalOverlay::resizeEvent(QResizeEvent*) { layoutPanel(); }

bool ModalOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::Resize) setGeometry(window_->rect());
  return QWidget::eventFilter(watched, event);
}

#include "features/conversations/cards/presentation/widgets/card_slot.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "card_kit/card_kinds.h"
#include "card_kit/card_view.h"
#include "core/design/shadows.h"
#include "core/di/provider_container.h"

// The card's shadows, painted behind the slot and beyond its edges, over the thread around it. A
// widget beside the slot rather than a graphics effect on it: parts of some cards carry effects
// of their own (app logos, payment frames), and Qt cannot draw an effect inside another one's on
// screen.
class CardSlot::Shadow final : public QWidget {
 public:
  explicit Shadow(CardSlot* slot) : QWidget(slot->parentWidget()), slot_(slot) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    follow();
  }

  // Stands under the slot, its shadows' reach around it, and is shown while the slot is.
  void follow() {
    if (parentWidget() != slot_->parentWidget()) setParent(slot_->parentWidget());
    if (!parentWidget()) return;
    setGeometry(QRectF(slot_->geometry()).marginsAdded(CardView::shadowReach()).toAlignedRect());
    stackUnder(slot_);
    setVisible(!slot_->isHidden());
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    CardView* view = slot_->view();
    if (!view || view->isHidden()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    view->paintShadow(painter, QPointF(slot_->pos() - pos() + view->pos()));
  }

 private:
  CardSlot* slot_;
};

CardSlot::CardSlot(CardInputs inputs, std::shared_ptr<CardHost> host, ProviderContainer& container,
                   QWidget* parent)
    : QWidget(parent),
      inputs_(std::move(inputs)),
      host_(std::move(host)),
      container_(container),
      kinds_(container.read(cardKindsProvider)),
      column_(new QVBoxLayout(this)) {
  column_->setContentsMargins(0, 0, 0, 0);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  // The card's shadows fall outside the slot, over the thread around it.
  shadow_ = new Shadow(this);
  makeView();
}

CardSlot::~CardSlot() { delete shadow_.data(); }

bool CardSlot::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
      if (shadow_) shadow_->follow();
      break;
    default:
      break;
  }
  return handled;
}

void CardSlot::setInputs(const CardInputs& inputs) {
  if (inputs == inputs_) return;
  inputs_ = inputs;
  const QString name = inputs_.message.card ? kinds_->viewFor(*inputs_.message.card) : QString();
  if (view_ && name == viewName_)
    view_->setInputs(inputs_);
  else
    makeView();
  // A new state may raise the card or give it another box.
  if (shadow_) shadow_->update();
}

void CardSlot::makeView() {
  if (view_) {
    // A button of the old view may be running its own tap: the view goes once that is over.
    column_->removeWidget(view_);
    view_->hide();
    view_->setParent(nullptr);
    view_->deleteLater();
    view_ = nullptr;
  }
  viewName_ = inputs_.message.card ? kinds_->viewFor(*inputs_.message.card) : QString();
  view_ = kinds_->make(inputs_, host_, container_);
  if (view_) column_->addWidget(view_);
  updateGeometry();
}

int CardSlot::heightForWidth(int width) const { return column_->totalHeightForWidth(width); }

QSize CardSlot::sizeHint() const {
  const int w = width() > 0 ? width() : 420;
  return {w, heightForWidth(w)};
}

QWidget* CardRowWidgets::make(const ThreadRow& row, QWidget* parent) {
  return new CardSlot({row.message, row.busy}, host_, container_, parent);
}

void CardRowWidgets::update(QWidget* widget, const ThreadRow& row) {
  if (auto* slot = qobject_cast<CardSlot*>(widget)) slot->setInputs({row.message, row.busy});
}

#include "features/conversations/cards/presentation/widgets/card_slot.h"

#include <QPainter>
#include <QVBoxLayout>

#include "card_kit/card_kinds.h"
#include "card_kit/card_view.h"
#include "core/design/shadows.h"
#include "core/di/provider_container.h"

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
  auto* shadows = new OverflowEffect(this);
  shadows->setMargins(CardView::shadowReach());
  shadows->setUnderlay([this](QPainter& painter, const QRectF& rect) {
    if (view_ && view_->isVisible()) view_->paintShadow(painter, rect.topLeft() + view_->pos());
  });
  setGraphicsEffect(shadows);
  makeView();
}

void CardSlot::setInputs(const CardInputs& inputs) {
  if (inputs == inputs_) return;
  inputs_ = inputs;
  const QString name = inputs_.message.card ? kinds_->viewFor(*inputs_.message.card) : QString();
  if (view_ && name == viewName_)
    view_->setInputs(inputs_);
  else
    makeView();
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

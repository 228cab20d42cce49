/*
 * Holds what the kinds of card view share: the inputs, the way to the host, the column and the
 * painted box. New inputs lead to a redraw, which empties the column and has the kind's `render`
 * fill it again, usually through `addBox`. The box widget only marks the place; this view paints
 * the card behind it, and the holder paints the shadow. Answers go up to the host and change
 * nothing here: the card changes when new inputs come back.
 */
#include "card_kit/card_view.h"

#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "core/design/app_palette.h"
#include "core/design/shadows.h"

namespace {
constexpr int kRadius = 20;
}  // namespace

// Doesn't draw: `render` belongs to the derived class, which isn't built yet at this point.
CardView::CardView(CardInputs inputs, std::shared_ptr<CardHost> host, QWidget* parent)
    : QWidget(parent),
      inputs_(std::move(inputs)),
      host_(host ? std::move(host) : std::make_shared<CardHost>()),
      column_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("message-card"));
  column_->setContentsMargins(0, 2, 0, 2);
  column_->setSpacing(8);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

CardView::~CardView() = default;

void CardView::setInputs(const CardInputs& inputs) {
  // Equal inputs keep the widgets, and with them what the user has ticked or selected.
  if (inputs == inputs_) return;
  inputs_ = inputs;
  redraw();
}

// The total includes the column's margins, 2 px above and below.
int CardView::heightForWidth(int width) const { return column_->totalHeightForWidth(width); }

QSize CardView::sizeHint() const {
  const int w = width() > 0 ? width() : 420;
  return {w, heightForWidth(w)};
}

void CardView::redraw() {
  clear();
  // Without a card the column stays empty and nothing is painted.
  if (inputs_.message.card) render(*inputs_.message.card);
  updateGeometry();
  update();
}

void CardView::clear() {
  while (QLayoutItem* item = column_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // A button may be running its own tap: it goes once that is over.
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    // `takeAt` hands the item over, and deleting it doesn't delete its widget.
    delete item;
  }
  // The old box is about to be deleted; both paint methods test this pointer before they use it.
  box_ = nullptr;
  raised_ = accent_ = false;
}

void CardView::addBox(QWidget* box, bool raised, bool accent) {
  box_ = box;
  raised_ = raised;
  accent_ = accent;
  column_->addWidget(box);
}

void CardView::answer(CardChoice choice, std::optional<QString> text) {
  if (inputs_.busy) return;
  host_->choose(inputs_.message, choice, std::move(text));
}

void CardView::paintEvent(QPaintEvent*) {
  if (!box_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppPalette p = AppPalette::of(this);
  // Inset by half a pixel so that a 1 px border stays inside the box: from 0 to 100 the path runs
  // at 0.5 and 99.5, and the stroke covers 0 to 100.
  const QRectF r = QRectF(box_->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setBrush(p.card);
  painter.setPen(QPen(accent_ ? p.terracotta : p.hairline, accent_ ? 1.5 : 1));
  painter.drawRoundedRect(r, kRadius, kRadius);
}

void CardView::paintShadow(QPainter& painter, const QPointF& at) const {
  if (!box_) return;
  const AppPalette p = AppPalette::of(this);
  // Must stay the same rectangle as in `paintEvent`, or the shadow would part from the card.
  const QRectF r = QRectF(box_->geometry()).adjusted(0.5, 0.5, -0.5, -0.5).translated(at);
  paintBoxShadows(painter, r, kRadius, raised_ ? p.shadowLarge : p.shadowSmall);
}

// Takes the largest reach on each side over both themes and both shadows, so the room a holder
// keeps needn't change when a card is raised or the theme switches.
QMarginsF CardView::shadowReach() {
  QMarginsF reach;
  for (const AppPalette* p : {&AppPalette::light(), &AppPalette::dark()})
    for (const auto* shadows : {&p->shadowSmall, &p->shadowLarge}) {
      const QMarginsF m = shadowExtent(*shadows);
      reach = QMarginsF(std::max(reach.left(), m.left()), std::max(reach.top(), m.top()),
                        std::max(reach.right(), m.right()), std::max(reach.bottom(), m.bottom()));
    }
  return reach;
}

/*
 * Shows a message waiting to be sent, driven by a `SendCountdown` that this view asks for on its
 * first render. New card states are passed to that same countdown, and its `changed` signal leads
 * back to `renderCountdown`. That method either refreshes the widgets in place or rebuilds the
 * box, depending on whether the countdown's shape is still the one stored on the box.
 */
#include "features/conversations/cards/presentation/widgets/countdown_card_view.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

#include "card_kit/card_parts.h"
#include "core/errors/detach.h"
#include "core/widgets/draft_scroll.h"
#include "features/apps/presentation/widgets/app_logo_badge.h"
#include "features/sends/presentation/providers/send_countdown.h"

namespace {

// The drain bar: ink on the hairline colour, with rounded ends.
class DrainBar final : public QWidget {
 public:
  // The guarded pointer lets the bar outlive the countdown: it then paints as not drained.
  // `renderCountdown` finds the bar by this object name.
  explicit DrainBar(QPointer<SendCountdown> countdown) : countdown_(std::move(countdown)) {
    setObjectName(QStringLiteral("send-countdown-bar"));
    setFixedHeight(8);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette p = AppPalette::of(this);
    const QRectF r(rect());
    painter.fillPath(stadiumPath(r), p.hairline);
    // The ink grows with the drained share: 0.25 on a bar 200 wide fills 50 from the left. At zero
    // only the hairline track is painted.
    const double v = std::clamp(countdown_ ? countdown_->drained() : 0.0, 0.0, 1.0);
    if (v > 0)
      painter.fillPath(stadiumPath(QRectF(r.left(), r.top(), r.width() * v, r.height())), p.ink);
  }

 private:
  QPointer<SendCountdown> countdown_;
};

}  // namespace

CountdownCardView::CountdownCardView(CardInputs inputs, std::shared_ptr<CardHost> host,
                                     std::shared_ptr<SendCountdowns> countdowns, QWidget* parent)
    : CardView(std::move(inputs), std::move(host), parent), countdowns_(std::move(countdowns)) {
  redraw();
}

CountdownCardView::~CountdownCardView() = default;

void CountdownCardView::render(const MessageCard& card) {
  // The countdown is made and connected once; making it on each render would lose its progress and
  // add another connection. `card.send` must be set here, which the registration's condition
  // ensures.
  if (!countdown_) {
    countdown_ = countdowns_->make(
        *card.send, [this] { host().edit(); }, this);
    connect(countdown_, &SendCountdown::changed, this, [this] { renderCountdown(); });
  } else {
    countdown_->setSend(*card.send);
  }
  renderCountdown();
}

void CountdownCardView::renderCountdown() {
  if (!countdown_) return;
  // The card keeps its widgets (a press under way, the focus) while the countdown's shape holds.
  const QList<SendButton> buttons = countdown_->buttons();
  const QString shape = countdown_->shape();
  // With the shape unchanged, only the buttons' enabled state and the bar are refreshed. Anything
  // else that is drawn, such as the status line, labels or notice, shows a change only if the
  // shape changes with it.
  if (box() && box()->property("shape").toString() == shape) {
    // Buttons are matched by position, so `buttons_` has to keep the countdown's order. Both
    // lengths bound the loop, and a button already deleted is skipped.
    for (qsizetype i = 0; i < buttons_.size() && i < buttons.size(); ++i)
      if (buttons_[i]) buttons_[i]->setEnabled(buttons[i].enabled);
    if (auto* bar = box()->findChild<QWidget*>(QStringLiteral("send-countdown-bar"))) bar->update();
    return;
  }
  clear();
  buttons_.clear();
  const PendingSend& send = countdown_->send();
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("send-countdown"));
  // Kept on the box for the comparison at the next change.
  box->setProperty("shape", shape);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(kCardPadding);
  column->setSpacing(10);
  auto* status = cardText(countdown_->statusLine(), TextStyle{.size = 15, .weight = 600}, cardInk(),
                          QStringLiteral("send-countdown-status"));
  if (!send.toolkit.isEmpty()) {
    // The badge gets an app record put together from the send itself, so no loaded list of apps is
    // needed.
    auto* badge =
        new AppLogoBadge(ConnectedApp{.slug = send.toolkit, .name = send.app, .connected = true});
    column->addWidget(cardHBox({badge, status, nullptr}, 10));
  } else {
    column->addWidget(status);
  }
  if (!send.text.isEmpty())
    column->addWidget(new DraftScroll(cardText(send.text, TextStyle{.size = 14.5}, cardMuted(),
                                               QStringLiteral("send-countdown-text"))));
  if (countdown_->showsBar()) {
    column->addWidget(new DrainBar(countdown_));
  }
  if (!buttons.isEmpty()) {
    auto* row = new WrapRow(8);
    for (const SendButton& b : buttons) {
      // The action is copied, since `b` is gone by the time of the press. The run is detached
      // because a click handler cannot wait for it.
      const auto run = [this, action = b.action] {
        if (countdown_) detach(countdown_->run(action), "send countdown");
      };
      const PillOptions options = cardPill(
          b.key, b.action == SendAction::edit ? std::optional(BrivoIcon::edit) : std::nullopt);
      PillButton* button = b.primary ? static_cast<PillButton*>(new InkPill(b.label, run, options))
                                     : new OutlinePill(b.label, run, options);
      button->setEnabled(b.enabled);
      buttons_.append(button);
      row->add(button);
    }
    column->addWidget(row);
  }
  if (const auto notice = countdown_->notice())
    column->addWidget(cardText(
        *notice, TextStyle{.size = 13}, [](const AppPalette& p) { return p.danger; },
        QStringLiteral("send-countdown-notice")));
  addBox(box, false);
  updateGeometry();
  update();
}

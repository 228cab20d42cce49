/*
 * Shows how a call ended as a card for a chat message, and keeps it current through two
 * subscriptions. The calls list feeds onList, which picks the call that fits the message and
 * passes its id to follow; follow then listens to that call's own detail. Both paths end in
 * render, which fills the views from detail_, or from fromList_ while there is no detail. The
 * views live in content_, which resizeEvent lays over the card's rectangle, while paintEvent draws
 * the card behind them.
 */
#include "features/calls/parts/call_result_card.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/brivo_icons.h"
#include "core/design/design_utils.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/navigator.h"
#include "features/calls/domain/call_outcome.h"
#include "features/calls/domain/call_words.h"
#include "features/calls/parts/call_badge.h"
#include "features/calls/parts/call_navigation.h"
#include "features/calls/presentation/providers/calls_providers.h"

namespace {

constexpr int kPad = 16;
constexpr qreal kResultRadius = 22;
constexpr auto kFallbackText =
    "The call summary, recording, transcript and recommended actions are available below.";

}  // namespace

CallResultCard::CallResultCard(ProviderContainer& container, Message message, QWidget* parent)
    : QWidget(parent), container_(container), message_(std::move(message)) {
  setObjectName(QStringLiteral("call-result"));
  setAttribute(Qt::WA_TranslucentBackground);
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  content_ = new QWidget(this);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(kPad, kPad, kPad, kPad);
  column->setSpacing(12);
  auto* heading = new QHBoxLayout;
  heading->setSpacing(12);
  // The empty call only fills the badge until render sets a real one; the badge stays hidden as
  // long as no call is found.
  badge_ = new CallBadge(PhoneCall{}, 36);
  icon_ = new IconView(BrivoIcon::call, 24, [](const AppPalette& p) { return p.ink; });
  heading->addWidget(badge_, 0, Qt::AlignTop);
  heading->addWidget(icon_, 0, Qt::AlignTop);
  auto* names = new QVBoxLayout;
  names->setSpacing(2);
  title_ = new StyledText({}, TextStyle{.size = 15, .weight = 600},
                          [](const AppPalette& p) { return p.ink; });
  state_ = new StyledText({}, TextStyle{.size = 12}, [](const AppPalette& p) { return p.muted; });
  names->addWidget(title_);
  names->addWidget(state_);
  heading->addLayout(names, 1);
  column->addLayout(heading);
  body_ = new StyledText({}, TextStyle{.size = 14, .lineHeight = 1.45});
  column->addWidget(body_);
  open_ = new OutlinePill(QString(), [this] { open(); },
                          {.icon = BrivoIcon::call,
                           .height = 40,
                           .fontSize = 14,
                           .key = QStringLiteral("call-result-open")});
  column->addWidget(open_);
  // Subscribed last, because onList ends in render, which touches every view created above.
  list_ = container_.listen(
      callsProvider, [this](const AsyncValue<QList<PhoneCall>>& calls) { onList(calls); },
      Fire::now);
}

void CallResultCard::setMessage(const Message& message) {
  if (message == message_) return;
  message_ = message;
  // The message's conversation and creation time choose the call, so a new message has to be
  // matched against the current list again.
  onList(container_.readState(callsProvider));
}

void CallResultCard::onList(const AsyncValue<QList<PhoneCall>>& calls) {
  const QList<PhoneCall>* list = calls.valueOrNull();
  // While the list has no value no call is picked; follow then drops any detail, and the card
  // falls back to the message's title.
  fromList_ =
      list ? callForOutcome(*list, message_.conversationId, message_.createdAt) : std::nullopt;
  follow(fromList_ ? std::optional(fromList_->id) : std::nullopt);
  render();
}

void CallResultCard::follow(const std::optional<QString>& callId) {
  // List updates that pick the same call stop here, so its detail and subscription survive them.
  if (callId == followed_) return;
  followed_ = callId;
  // The held detail belongs to the previous call and would win over the new list entry in render,
  // so it goes first.
  detail_.reset();
  detailSub_.close();
  if (!callId) return;
  // Watching the call loads its detail and keeps its summary wait going while the card shows.
  detailSub_ = container_.listen(
      callProvider(*callId),
      [this](const AsyncValue<PhoneCall>& call) {
        const PhoneCall* held = call.valueOrNull();
        // A state without a value clears the detail, and render returns to the copy from the list.
        detail_ = held ? std::optional(*held) : std::nullopt;
        render();
      },
      Fire::now);
}

void CallResultCard::render() {
  shown_ = detail_ ? detail_ : fromList_;
  badge_->setVisible(shown_.has_value());
  icon_->setVisible(!shown_);
  if (shown_) {
    badge_->setCall(*shown_);
    title_->setText(callTitle(*shown_));
    QString state = callState(*shown_);
    if (shown_->durationSeconds && *shown_->durationSeconds > 0)
      state += QStringLiteral(" · ") + formatCallLength(*shown_->durationSeconds);
    state_->setText(state);
  } else {
    // The title is shown from its eleventh character on; a missing title, or one of ten characters
    // or fewer, leaves the heading empty.
    title_->setText(message_.title.value_or(QString()).mid(10));
    state_->setText(QStringLiteral("Call ended"));
  }
  // A summary of blanks alone counts as none and gets the muted fallback text.
  const QString summary = shown_ ? shown_->summary.value_or(QString()).trimmed() : QString();
  body_->setText(summary.isEmpty() ? QString::fromUtf8(kFallbackText) : summary);
  body_->setColorFn(summary.isEmpty()
                        ? StyledText::ColorFn([](const AppPalette& p) { return p.muted; })
                        : StyledText::ColorFn([](const AppPalette& p) { return p.ink; }));
  open_->setLabel(shown_ ? QStringLiteral("Open the call") : QStringLiteral("All Calls"));
  updateGeometry();
  // New text can need another arrangement while the card's own size stays the same, so the
  // contents are placed here without waiting for a resize. The handler ignores its argument, so
  // null will do.
  resizeEvent(nullptr);
  update();
}

void CallResultCard::open() {
  // shown_ is read at the tap, so the target matches the label render last set: the call's page,
  // or the list when there is no call.
  navigatorFor(this, container_)
      .push(shown_ ? AppRoutes::call(shown_->id) : QStringLiteral("/calls"));
}

QRect CallResultCard::cardRect() const {
  return QRect(0, 0, std::min(width(), kMaxWidth), height());
}

int CallResultCard::heightForWidth(int width) const {
  // The same cap as in cardRect, so the height is measured for the width the contents really get;
  // without it a wide card would come out too low for its wrapped text.
  return content_->layout()->totalHeightForWidth(std::min(width, kMaxWidth));
}

void CallResultCard::resizeEvent(QResizeEvent*) { content_->setGeometry(cardRect()); }

void CallResultCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppPalette palette = AppPalette::of(this);
  const QRectF box = QRectF(cardRect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.fillPath(roundedPath(box, kResultRadius), palette.card);
  p.setPen(QPen(palette.hairline, 1));
  p.drawPath(roundedPath(box, kResultRadius));
}

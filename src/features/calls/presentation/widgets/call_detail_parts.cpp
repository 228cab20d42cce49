/*
 * Provides the card background of a call's page, the card of a running call with its question and
 * answer field, and the delete buttons. Both widgets keep a copy of the call handed to setCall(),
 * and their render() derives what is shown and what can be tapped from that copy and a flag for
 * work in progress. Taps start detached coroutines that raise the flag, await an action from
 * callProvider and show a toast on failure. The page may close during an await, so the coroutines
 * check a QPointer before they touch the widget again.
 */
#include "features/calls/presentation/widgets/call_detail_parts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "core/design/bits.h"
#include "core/design/design_utils.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/errors/detach.h"
#include "core/errors/settle.h"
#include "core/navigation/navigator.h"
#include "core/widgets/brivo_toast.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/page_layout.h"
#include "features/calls/domain/call_words.h"
#include "features/calls/parts/call_navigation.h"
#include "features/calls/presentation/providers/calls_providers.h"

namespace {

constexpr qreal kCardRadius = 20;

}  // namespace

void paintCallCard(QWidget* card) {
  QPainter p(card);
  p.setRenderHint(QPainter::Antialiasing);
  const AppPalette palette = AppPalette::of(card);
  // Half a pixel of inset keeps the border inside the widget: a card 200 px wide is outlined from
  // 0.5 to 199.5.
  const QRectF box = QRectF(card->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.fillPath(roundedPath(box, kCardRadius), palette.card);
  p.setPen(QPen(palette.hairline, 1));
  p.drawPath(roundedPath(box, kCardRadius));
}

// ---- live card

CallLiveCard::CallLiveCard(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("call-live"));
  setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kCallCardPad, kCallCardPad, kCallCardPad, kCallCardPad);
  column->setSpacing(12);
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  row->addWidget(new StatusDot(true, 8, AppPalette::of(this).success), 0, Qt::AlignVCenter);
  state_ = new StyledText({}, TextStyle{.size = 14, .weight = 600}, &ink);
  row->addWidget(state_, 1);
  column->addLayout(row);
  question_ = new StyledText({}, TextStyle{.size = 15, .lineHeight = 1.4}, &ink);
  question_->setObjectName(QStringLiteral("call-question"));
  column->addWidget(question_);
  // Enter and the button both lead to send(). Each edit renders, since the button has a handler
  // just when there is text to send.
  field_ =
      new BrivoField({.hint = QStringLiteral("Your answer, said on the call"),
                      .key = QStringLiteral("call-answer"),
                      .onChanged = [this](const QString&) { render(); },
                      .onSubmit = [this](const QString&) { detach(send(), "answer a call"); }});
  column->addWidget(field_);
  send_ = new InkPill(QStringLiteral("Tell them"), {}, {.key = QStringLiteral("call-answer-send")});
  column->addWidget(send_);
}

// May come at any time, also while an answer is on its way: the typed text and sending_ are left
// alone, so an update of the call does not disturb them.
void CallLiveCard::setCall(const PhoneCall& call) {
  call_ = call;
  render();
}

void CallLiveCard::render() {
  switch (call_.phase()) {
    case CallPhase::placing:
      state_->setText(QStringLiteral("Brivo is calling…"));
      break;
    case CallPhase::ringing:
      state_->setText(QStringLiteral("Ringing…"));
      break;
    // Any phase other than placing and ringing reads as being on the call; the card does not check
    // that the call is still running.
    default:
      state_->setText(QStringLiteral("Brivo is on the call"));
  }
  const bool asking = call_.pendingQuestion.has_value();
  question_->setVisible(asking);
  question_->setText(call_.pendingQuestion.value_or(QString()));
  field_->setVisible(asking);
  send_->setVisible(asking);
  send_->setLabel(sending_ ? QStringLiteral("Sending…") : QStringLiteral("Tell them"));
  // Text of nothing but spaces trims to nothing and leaves the button without a handler, by the
  // same rule as in send().
  const bool can = !sending_ && !field_->text().trimmed().isEmpty();
  send_->setOnTap(can ? std::function<void()>([this] { detach(send(), "answer a call"); })
                      : std::function<void()>());
}

// Sends the trimmed answer to the call shown when it starts. The button is blocked and relabelled
// while sending_ is set.
QCoro::Task<> CallLiveCard::send() {
  const QString text = field_->text().trimmed();
  // Tested here as well as in render(), because Enter gets here without passing the button: it
  // could otherwise send an empty answer, or a second one during the first.
  if (text.isEmpty() || sending_) co_return;
  QPointer<CallLiveCard> self(this);
  sending_ = true;
  render();
  // Read before the await, so the answer goes to the call it was typed for even if setCall() swaps
  // call_ in the meantime.
  auto call = container_.read(callProvider(call_.id));
  const std::exception_ptr failure = (co_await settle(call->answer(text))).error;
  if (!self) co_return;
  // The field is emptied on success alone, and before render(), which then finds no text and
  // leaves the button without a handler.
  if (failure)
    BrivoToast::error(this, answerCallError(failure));
  else
    field_->setText(QString());
  sending_ = false;
  render();
}

void CallLiveCard::paintEvent(QPaintEvent*) { paintCallCard(this); }

// ---- delete buttons

namespace {

// "Delete call": a text button in the danger colour with a capsule outline.
class DangerButton final : public Tappable {
 public:
  explicit DangerButton(QWidget* parent = nullptr) : Tappable(parent) {
    setObjectName(QStringLiteral("call-delete"));
    // The label is painted by hand, so screen readers need the name set explicitly.
    setAccessibleName(QStringLiteral("Delete call"));
  }
  QSize sizeHint() const override {
    const QFontMetrics metrics(TextStyle{.size = 14, .weight = 500}.font());
    // Matches the positions in paintEvent(): 14 of margin, 20 for the icon, 6 of gap, the text and
    // 14 of margin. A text of 70 px gives a width of 124, of which the text gets 124 - 54 = 70,
    // starting at x = 40.
    return {14 + 20 + 6 + metrics.horizontalAdvance(QStringLiteral("Delete call")) + 14, 38};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppPalette palette = AppPalette::of(this);
    QColor danger = palette.danger;
    // Disabling halves the opacity of the icon and the text; the outline keeps its own 35 percent.
    if (!isEnabled()) danger.setAlphaF(0.5);
    QColor outline = palette.danger;
    outline.setAlphaF(0.35);
    const QPainterPath shape = stadiumPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    paintInk(p, shape, palette.danger);
    p.setPen(QPen(outline, 1));
    p.drawPath(shape);
    // Centres the icon's box in the height: at 38 px it starts at (38 - 20) / 2 = 9.
    paintIcon(p, QRectF(14, (height() - 20) / 2.0, 20, 20), BrivoIcon::deleteOutline, danger, 18);
    p.setFont(TextStyle{.size = 14, .weight = 500}.font());
    p.setPen(danger);
    p.drawText(QRectF(40, 0, width() - 54, height()), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("Delete call"));
  }
};

}  // namespace

CallDeleteButtons::CallDeleteButtons(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  // Made without a tap handler; render() installs it once it knows busy_.
  recording_ = new OutlinePill(QStringLiteral("Delete recording"), {},
                               {.icon = BrivoIcon::deleteOutline,
                                .expand = false,
                                .height = 38,
                                .fontSize = 14,
                                .padding = 14,
                                .key = QStringLiteral("call-delete-recording")});
  call_ = new DangerButton;
  connect(call_, &QAbstractButton::clicked, this, [this] { detach(run(true), "delete a call"); });
  row->addWidget(recording_);
  row->addWidget(call_);
  row->addStretch(1);
}

void CallDeleteButtons::setCall(const PhoneCall& call) {
  shown_ = call;
  render();
}

// The two buttons are blocked in different ways: the pill loses its handler, while the other,
// wired once through clicked, is disabled and so emits no click.
void CallDeleteButtons::render() {
  recording_->setVisible(shown_.hasRecording);
  recording_->setOnTap(busy_ ? std::function<void()>()
                             : [this] { detach(run(false), "delete a recording"); });
  call_->setEnabled(!busy_);
}

// Asks first, then deletes the recording or the whole call. One path serves both, so wholeCall
// also picks the dialog's words, the action and the toast.
QCoro::Task<> CallDeleteButtons::run(bool wholeCall) {
  QPointer<CallDeleteButtons> self(this);
  const bool yes = co_await confirm(
      this, QStringLiteral("Delete"),
      wholeCall ? QStringLiteral("Delete this call?") : QStringLiteral("Delete the recording?"),
      wholeCall ? QStringLiteral("It leaves All Calls. Its chat stays.")
                : QStringLiteral("The summary and transcript stay."),
      true);
  // busy_ goes up after the answer, so a declined dialog has nothing to undo.
  if (!yes || !self) co_return;
  busy_ = true;
  render();
  auto call = container_.read(callProvider(shown_.id));
  // Capturing call by reference works because it is a local of this coroutine and lives in its
  // frame until the await is over.
  const auto action = [&call, wholeCall] {
    return wholeCall ? call->deleteCall() : call->deleteRecording();
  };
  const std::exception_ptr failure = (co_await settle(action)).error;
  if (!self) co_return;
  if (failure) {
    BrivoToast::error(this, deleteCallError(failure));
  } else {
    BrivoToast::show(
        this, wholeCall ? QStringLiteral("Call deleted") : QStringLiteral("Recording deleted"));
    if (wholeCall) {
      // The page of a deleted call has nothing left to show. It goes back where it came from, or
      // to the list when there is no page below it.
      Navigator& navigator = navigatorFor(this, container_);
      if (navigator.canPop())
        navigator.pop();
      else
        navigator.go(QStringLiteral("/calls"));
      // Leaves busy_ set, so the buttons stay blocked while the page closes and the deletion
      // cannot be started again.
      co_return;
    }
  }
  // Reached after a failure or a deleted recording. The recording button hides once setCall()
  // brings a call without one, as its visibility follows shown_.
  busy_ = false;
  render();
}

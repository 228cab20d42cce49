/*
 * Shows whether unanswered calls are forwarded to Brivo and walks the user through switching that
 * on or off. GreetingPreview rebuilds its text from the account name and a saved-number flag,
 * while ForwardSteps derives its status from the forwarding flag and the set-up, each through its
 * own render(). A change of direction takes two steps: send() hands a code to the dialer or
 * clipboard and remembers the direction, then confirm() takes the user's answer and, on a yes,
 * stores the new flag. KeypadCode is a fixed card that ForwardSteps makes anew at each redraw
 * while help is open. The container is held by reference and must outlive ForwardSteps.
 */
#include "features/calls/presentation/widgets/forward_steps.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "core/analytics/analytics.h"
#include "core/analytics/product_events.h"
#include "core/design/bits.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/design/surfaces.h"
#include "core/di/core_providers.h"
#include "core/errors/detach.h"
#include "core/platform/clipboard.h"
#include "core/utils/time_format.h"
#include "core/widgets/text_action.h"
#include "features/settings/presentation/providers/me_provider.h"

namespace {

// The result has no parent yet; the layout it is added to takes care of that. The colour is a
// function of the palette, not a fixed value.
StyledText* text(const QString& value, qreal size = 14, StyledText::ColorFn color = &ink) {
  auto* t = new StyledText(value, TextStyle{.size = size, .lineHeight = 1.45}, std::move(color));
  return t;
}

}  // namespace

// ---- greeting

GreetingPreview::GreetingPreview(ProviderContainer& container, bool numberSaved, QWidget* parent)
    : QWidget(parent), numberSaved_(numberSaved) {
  setObjectName(QStringLiteral("greeting-preview"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  column->addWidget(text(QStringLiteral("Callers will hear"), 13, &muted));
  greeting_ = new StyledText({}, TextStyle{.size = 14, .lineHeight = 1.45, .italic = true}, &ink);
  column->addWidget(greeting_);
  noName_ = text(QStringLiteral("Add your name to your Brivo account so callers hear it."), 13,
                 [](const AppPalette& p) { return p.danger; });
  column->addWidget(noName_);
  noNumber_ = text(QStringLiteral("Save your number above: it is how Brivo knows a forwarded call "
                                  "is yours. Without it, callers hear a plain “Hi, this is "
                                  "Brivo” and nothing reaches you."),
                   13, &muted);
  column->addWidget(noNumber_);
  // Fire::now runs the callback during this call, so the greeting and both warnings must exist by
  // here. It also gives the widget its first render().
  me_ = container.listen(
      meProvider,
      [this](const AsyncValue<AppUser>& me) {
        const AppUser* user = me.valueOrNull();
        // No account value, no name and a name of blanks all end as an empty string, which brings
        // up the name warning. Trimming comes first because a leading blank would make the first
        // piece of the split empty.
        const QString name = user ? user->name.value_or(QString()).trimmed() : QString();
        // With Unicode properties, \s also matches blanks outside ASCII, such as a no-break space.
        // "  Asha Rao " is trimmed to "Asha Rao" and gives "Asha".
        static const QRegularExpression blanks(QStringLiteral("\\s+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
        firstName_ = name.isEmpty() ? QString() : name.split(blanks).first();
        render();
      },
      Fire::now);
}

// Depends on its argument alone, so it can be called without a widget. An empty name gives the
// wording with "your friend's" instead of a gap before the 's.
QString GreetingPreview::greeting(const QString& firstName) {
  if (firstName.isEmpty()) return QStringLiteral("“Hi, this is your friend's Brivo assistant…”");
  return QStringLiteral("“Hi, this is ") + firstName + QStringLiteral("'s Brivo assistant. ") +
         firstName + QStringLiteral(" can't pick up right now…”");
}

void GreetingPreview::setNumberSaved(bool saved) {
  numberSaved_ = saved;
  render();
}

// The two warnings are independent and can show together. A missing number does not change the
// greeting above them, which follows the name only.
void GreetingPreview::render() {
  greeting_->setText(greeting(firstName_));
  noName_->setVisible(firstName_.isEmpty());
  noNumber_->setVisible(!numberSaved_);
}

// ---- keypad code

KeypadCode::KeypadCode(const QString& code, bool on, qint64 ringTime, bool copied,
                       std::function<void()> copy, std::function<void()> dial, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("keypad-code"));
  // Noted before the dial action moves into its button.
  const bool canDial = static_cast<bool>(dial);
  auto* inside = new QWidget;
  auto* column = new QVBoxLayout(inside);
  column->setContentsMargins(18, 16, 18, 16);
  column->setSpacing(12);
  // Built from two independent choices: whether there is a dial action, and the direction. With a
  // dial action, on true and a ring time of 20 it reads "Tap Call on the sheet. The phone rings
  // for 20 seconds, then Brivo picks up." The ring time is not used when turning off.
  QString about = canDial ? QStringLiteral("Tap Call on the sheet. ") : QString();
  about += on ? QStringLiteral("The phone rings for ") + QString::number(ringTime) +
                    QStringLiteral(" seconds, then Brivo picks up.")
              : QStringLiteral("Lines that say the setting was erased mean it is off.");
  column->addWidget(text(about, 13, &muted));
  auto* codeText = new QLabel(code);
  codeText->setObjectName(QStringLiteral("keypad-code-text"));
  // Plain text keeps QLabel from guessing at rich text in the code, and the mouse selection lets
  // the user copy it by hand as well.
  codeText->setTextFormat(Qt::PlainText);
  codeText->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QFont font = TextStyle{.size = 20, .weight = 600, .letterSpacing = 1.2}.font();
  codeText->setFont(font);
  column->addWidget(codeText);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  // The label and icon are settled here and the card has no setter, so showing "Copied" after a
  // copy takes a new card, which ForwardSteps::render() provides.
  auto* copyButton =
      new OutlinePill(copied ? QStringLiteral("Copied") : QStringLiteral("Copy"), std::move(copy),
                      {.icon = copied ? BrivoIcon::check : BrivoIcon::contentCopy,
                       .height = 42,
                       .fontSize = 14,
                       .key = QStringLiteral("keypad-copy")});
  if (canDial)
    buttons->addWidget(new InkPill(QStringLiteral("Dial"), std::move(dial),
                                   {.icon = BrivoIcon::call,
                                    .height = 42,
                                    .fontSize = 14,
                                    .key = QStringLiteral("keypad-dial")}));
  buttons->addWidget(copyButton);
  column->addLayout(buttons);
  column->addSpacing(0);
  // Tests the noted flag, since dial has been moved from by now. Both branches name their first
  // line "keypad-steps", so that name is found either way.
  if (canDial) {
    auto* steps = text(QStringLiteral("Tap Call on the sheet that opened."), 13, &muted);
    steps->setObjectName(QStringLiteral("keypad-steps"));
    column->addWidget(steps);
    column->addWidget(text(
        QStringLiteral("If it is empty, paste this code into the keypad and call."), 13, &muted));
  } else {
    auto* steps = text(QStringLiteral("1. Open the Phone app and go to Keypad"), 13, &muted);
    steps->setObjectName(QStringLiteral("keypad-steps"));
    column->addWidget(steps);
    column->addWidget(
        text(QStringLiteral("2. Touch and hold the space above the numbers, then tap Paste"), 13,
             &muted));
    column->addWidget(text(QStringLiteral("3. Tap call, then come back when it says it's ") +
                               (on ? QStringLiteral("on") : QStringLiteral("off")),
                           13, &muted));
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new RowCard({inside}, 22, {}, false));
}

// ---- steps

ForwardSteps::ForwardSteps(ProviderContainer& container, Readiness ready, QWidget* parent)
    : QWidget(parent), container_(container), ready_(std::move(ready)) {
  setObjectName(QStringLiteral("forward-steps"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* status = new QWidget;
  auto* statusRow = new QHBoxLayout(status);
  statusRow->setContentsMargins(18, 16, 18, 16);
  statusRow->setSpacing(12);
  constexpr int kDot = 9;
  const TextStyle titleStyle{.size = 16, .weight = 600};
  dot_ = new StatusDot(false, kDot, AppPalette::of(this).success);
  // The dot stands level with the middle of the status word beside it.
  auto* dotColumn = new QVBoxLayout;
  // Half of the height left over goes above the dot: a line box of 23 with a dot of 9 gives a top
  // margin of 7.
  dotColumn->setContentsMargins(0, qRound((textLineBox(titleStyle) - kDot) / 2), 0, 0);
  dotColumn->addWidget(dot_);
  dotColumn->addStretch(1);
  statusRow->addLayout(dotColumn);
  auto* words = new QVBoxLayout;
  words->setSpacing(2);
  statusTitle_ = new StyledText({}, titleStyle, &ink);
  statusTitle_->setObjectName(QStringLiteral("forward-status"));
  statusLine_ = text({}, 13, &muted);
  words->addWidget(statusTitle_);
  words->addWidget(statusLine_);
  statusRow->addLayout(words, 1);
  column->addWidget(new RowCard({status}, 22, {}, false));
  column->addSpacing(18);
  // The status card above is made once and only has its words changed; what sits in this box is
  // put together again by each render().
  belowBox_ = new QWidget;
  below_ = new QVBoxLayout(belowBox_);
  below_->setContentsMargins(0, 0, 0, 0);
  column->addWidget(belowBox_);
  // Comes last because Fire::now calls render() at once, and that uses the dot, the status texts
  // and below_. Until setSetup() is called, the status is worked out from a default ForwardSetup.
  flagSub_ = container_.listen(
      forwardingOnProvider,
      [this](const ForwardingFlag& flag) {
        flag_ = flag;
        render();
      },
      Fire::now);
}

// The redraw is needed for more than the status: the Turn on button holds the code captured when
// it was made, so a new line or ring time reaches it only through a new button.
void ForwardSteps::setSetup(const ForwardSetup& setup) {
  setup_ = setup;
  render();
}

// Worked out on demand from the flag and the set-up and not stored, so a change to either has to
// be followed by render().
bool ForwardSteps::countsOn() const { return forwardingCountsOn(flag_, setup_); }

// Once a code has been sent, that very code stays on show until confirm(), even if the set-up or
// the flag changes meanwhile. Otherwise it is the code for the opposite of the present state: the
// turn-off code while on, the turn-on code while off.
QString ForwardSteps::shownCode() const {
  const ForwardCodes codes = forwardCodes(setup_.line.value_or(QString()), setup_.ringSeconds);
  if (sent_) return plainCode(sentCode_);
  return plainCode(countsOn() ? codes.turnOff : codes.turnOn);
}

void ForwardSteps::render() {
  const bool on = countsOn();
  const ForwardCodes codes = forwardCodes(setup_.line.value_or(QString()), setup_.ringSeconds);
  const qint64 ring = forwardRingSeconds(setup_.ringSeconds);
  // The header keeps the dot as a plain QWidget. The cast holds because the constructor puts a
  // StatusDot there and nothing else assigns it.
  static_cast<StatusDot*>(dot_)->setOn(on);
  // Off is tested first, so a call answered in the past does not read as "Working" once forwarding
  // is off.
  if (!on) {
    statusTitle_->setText(QStringLiteral("Off"));
    statusLine_->setText(QStringLiteral("Calls you miss ring out as usual."));
  } else if (setup_.lastAnswered) {
    // The age is lowered because it ends a sentence here. A caller without a name becomes "a
    // call".
    const QString age = ageLabel(setup_.lastAnswered->at, *container_.read(clockProvider));
    statusTitle_->setText(QStringLiteral("Working"));
    statusLine_->setText(QStringLiteral("Brivo last picked up ") +
                         setup_.lastAnswered->caller.value_or(QStringLiteral("a call")) +
                         QStringLiteral(" for you, ") + age.toLower() + u'.');
  } else {
    statusTitle_->setText(QStringLiteral("On"));
    statusLine_->setText(
        QStringLiteral("Brivo answers the calls you don't pick up. Try it: ask "
                       "someone to call you and let it ring."));
  }
  // What follows the status is built afresh: it changes only on the user's steps.
  while (QLayoutItem* item = below_->takeAt(0)) {
    // Deferred deletion matters: render() can be running inside the tap of one of these widgets,
    // such as Turn on or the help action, and deleting it at once would destroy the callback being
    // run.
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  if (helpOpen_) {
    // Matches the choice in shownCode(): the sent direction if there is one, else the opposite of
    // the present state. With forwarding off and nothing sent it is true, so the card describes
    // turning on.
    const bool direction = sent_.value_or(!on);
    below_->addWidget(new KeypadCode(
        shownCode(), direction, ring, copied_, [this] { detach(copy(), "forwarding: copy"); },
        [this] {
          // The coroutine takes the dialer and code as value parameters, which live in its own
          // frame. Captures would belong to the lambda object, which is gone once the tap handler
          // returns. This dial drops its result and leaves sent_ alone, so it does not bring up
          // the question as send() does.
          const auto dial = [](std::shared_ptr<ForwardDialer> dialer,
                               QString code) -> QCoro::Task<> {
            (void)co_await dialer->dial(code);
          };
          detach(dial(container_.read(forwardDialerProvider), shownCode()), "forwarding: dial");
        }));
    below_->addSpacing(14);
  }
  // Tests whether a direction is held, not its value: sent_ holding false means a turn-off code
  // awaits its answer. The question takes the place of the Turn on or Turn off button until
  // confirm() clears it.
  if (sent_) {
    QString ask = copied_ ? QStringLiteral("Paste the code into the keypad and call. ") : QString();
    ask += *sent_ ? QStringLiteral(
                        "When it says the setting was registered, tap Yes. The phone "
                        "then rings for ") +
                        QString::number(ring) + QStringLiteral(" seconds before Brivo picks up.")
                  : QStringLiteral(
                        "When it says the settings were erased (one line or several), "
                        "tap Yes.");
    auto* askText = text(ask, 14);
    askText->setObjectName(QStringLiteral("forward-ask"));
    below_->addWidget(askText);
    below_->addSpacing(10);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    // The wording follows the direction sent and not countsOn(), because the flag changes only
    // after a yes. After a turn-off code it reads "Yes, it's off" while the status above can still
    // say "On".
    row->addWidget(new InkPill(
        QStringLiteral("Yes, it's ") + (*sent_ ? QStringLiteral("on") : QStringLiteral("off")),
        [this] { detach(confirm(true), "forwarding: confirm"); },
        {.key = QStringLiteral("forward-confirm")}));
    row->addWidget(new OutlinePill(QStringLiteral("It didn't work"),
                                   [this] { detach(confirm(false), "forwarding: confirm"); },
                                   {.key = QStringLiteral("forward-failed")}));
    below_->addLayout(row);
  } else if (on) {
    // While busy the pill gets an empty action, so a tap has nothing to run; send() checks busy_
    // again for itself.
    below_->addWidget(new OutlinePill(
        busy_ ? QStringLiteral("One moment…") : QStringLiteral("Turn off"),
        busy_
            ? std::function<void()>()
            : [this] { detach(send(QString::fromLatin1(kTurnOffCode), false), "forwarding: off"); },
        {.key = QStringLiteral("forward-off")}));
  } else {
    // The code is captured by value because codes is a local of render() and is gone by the time
    // of the tap.
    below_->addWidget(new InkPill(
        busy_ ? QStringLiteral("One moment…") : QStringLiteral("Turn on"),
        busy_ ? std::function<void()>()
              : [this, code = codes.turnOn] { detach(send(code, true), "forwarding: on"); },
        {.icon = BrivoIcon::call, .key = QStringLiteral("forward-on")}));
  }
  below_->addSpacing(4);
  auto* help = new TextAction(
      helpOpen_ ? QStringLiteral("Hide help") : QStringLiteral("Having trouble?"), [this] {
        helpOpen_ = !helpOpen_;
        render();
      });
  help->setObjectName(QStringLiteral("forward-code"));
  below_->addWidget(help, 0, Qt::AlignHCenter);
  if (helpOpen_) {
    below_->addSpacing(8);
    auto* helpText =
        text(QStringLiteral("Dial ") + codes.turnOn + QStringLiteral(" to turn it on and ") +
                 codes.turnOff + QStringLiteral(" to turn it off") + QStringLiteral(", or ") +
                 codes.check + QStringLiteral(" to see where unanswered calls go") +
                 QStringLiteral(". ") + QStringLiteral("If Brivo answers every call, dial ") +
                 codes.turnOff +
                 QStringLiteral(": it clears every forwarding setting, forward-all too. Don't use "
                                "Settings → Phone → Call Forwarding: it sends every call."),
             13, &muted);
    helpText->setObjectName(QStringLiteral("forward-help"));
    below_->addWidget(helpText);
  }
}

// Sends one code and, unless it fails, leaves the question open for confirm(). The code is a value
// parameter so that it survives the suspensions. It can be resumed after the widget is destroyed,
// hence the check of self after each wait.
QCoro::Task<> ForwardSteps::send(QString code, bool on) {
  if (busy_) co_return;
  QPointer<ForwardSteps> self(this);
  busy_ = true;
  render();
  // Only turning on has a condition to meet first; turning off goes straight to the code. A
  // refusal puts the button back with nothing dialed and no event recorded.
  if (on) {
    // Called through a local copy, which stays in the coroutine frame if the widget, and ready_
    // with it, is destroyed during the wait.
    auto ready = ready_;
    const bool ok = co_await ready();
    if (!self) co_return;
    if (!ok) {
      busy_ = false;
      render();
      co_return;
    }
  }
  const QString plain = plainCode(code);
  // Recorded before dialing, so it counts attempts, including those whose dial then fails.
  if (auto analytics = container_.read(analyticsProvider))
    track(*analytics, QStringLiteral("call_forwarding_code_sent"), Json{{"on", on}});
  // Both are read before the wait, so the steps below use only locals of this frame and can finish
  // without the widget.
  auto dialer = container_.read(forwardDialerProvider);
  auto clipboard = container_.read(clipboardProvider);
  const auto steps = [&]() -> QCoro::Task<bool> {
    const DialResult result = co_await dialer->dial(plain);
    // True means the code went to the clipboard, which happens for tried and unsupported. Another
    // result returns false and leaves the clipboard as it was.
    if (result != DialResult::tried && result != DialResult::unsupported) co_return false;
    co_await clipboard->setText(plain);
    co_return true;
  };
  // settle() hands back an exception as a value, which lets busy_ be cleared and the button
  // redrawn before it is thrown again below.
  auto [copiedNow, failure] = co_await settle(steps);
  if (!self) co_return;
  // After a failure sent_ keeps its former value, so no question is asked about a code that may
  // not have gone out. Help opens by itself only when the code was copied, as the user then has to
  // paste it.
  if (!failure) {
    sent_ = on;
    sentCode_ = plain;
    copied_ = *copiedNow;
    if (copied_) helpOpen_ = true;
  }
  busy_ = false;
  render();
  if (failure) std::rethrow_exception(failure);
}

// The direction is copied out first, since clearing sent_ is what makes render() drop the
// question. "It didn't work" opens the help and leaves the stored flag alone; only a yes writes
// it.
QCoro::Task<> ForwardSteps::confirm(bool worked) {
  const std::optional<bool> direction = sent_;
  sent_.reset();
  copied_ = false;
  helpOpen_ = !worked;
  render();
  // Without a code awaiting an answer there is nothing to record or store.
  if (!direction) co_return;
  if (auto analytics = container_.read(analyticsProvider))
    track(*analytics, QStringLiteral("call_forwarding_confirmed"),
          Json{{"on", *direction}, {"worked", worked}});
  // The status is not changed here; it follows when the listener set up in the constructor
  // receives the new flag.
  if (worked) co_await container_.read(forwardingOnProvider)->set(*direction, setup_.phone);
}

QCoro::Task<> ForwardSteps::copy() {
  QPointer<ForwardSteps> self(this);
  auto clipboard = container_.read(clipboardProvider);
  co_await clipboard->setText(shownCode());
  if (!self) co_return;
  // Set only after the clipboard call has finished, so a failed copy does not show "Copied".
  copied_ = true;
  render();
}

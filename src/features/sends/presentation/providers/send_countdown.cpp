/*
 * Runs the countdown of a pending send and carries out the user's actions on it. While a send is
 * waiting or sending, a ticker redraws it and, once the time is up, reads its state from the
 * service. Those reads and the user's actions all go through call(), which stores the send from
 * the reply and emits changed() for the view to draw again. followCardSend() does similar polling
 * without a view and ends in a toast, and CardSendsNotifier keeps sends by card id.
 */
#include "features/sends/presentation/providers/send_countdown.h"

#include <QStringList>
#include <algorithm>

#include "core/di/core_providers.h"
#include "core/di/provider_container.h"
#include "core/errors/detach.h"
#include "core/errors/error_text.h"
#include "core/errors/settle.h"
#include "core/utils/log.h"

namespace {

// The states in which the ticker runs and the bar shows.
bool counts(SendState state) { return state == SendState::waiting || state == SendState::sending; }

}  // namespace

// input_ copies the send and send_ then moves from the same argument, so input_ has to be
// initialised first.
SendCountdown::SendCountdown(std::shared_ptr<Clock> clock, SendsSource api, PendingSend send,
                             bool compact, std::function<void()> onEdit, QObject* parent)
    : QObject(parent),
      clock_(std::move(clock)),
      api_(std::move(api)),
      input_(send),
      send_(std::move(send)),
      compact_(compact),
      onEdit_(std::move(onEdit)) {
  arm();
}

// Wraps a fixed api in a source that returns the same one for each call. No parent is set, so the
// caller owns the object.
SendCountdown::SendCountdown(std::shared_ptr<Clock> clock, std::shared_ptr<SendsApi> api,
                             PendingSend send, bool compact, std::function<void()> onEdit)
    : SendCountdown(
          std::move(clock), [api = std::move(api)] { return api; }, std::move(send), compact,
          std::move(onEdit)) {}

SendCountdown::~SendCountdown() = default;

// Compares with the send last handed in, not with send_, which moves on with the replies. If a
// waiting send was stopped here and the owner passes the same waiting one again, the stopped state
// stays.
void SendCountdown::setSend(const PendingSend& send) {
  if (send == input_) return;
  input_ = send;
  send_ = send;
  notice_.reset();
  arm();
  emit changed();
}

// Starts afresh: the old ticker goes, the overdue count returns to 0, and a new ticker runs just
// for a state that counts.
void SendCountdown::arm() {
  ticker_.cancel();
  overdue_ = 0;
  if (counts(send_.state)) ticker_ = clock_->repeating(kTick, [this] { onTick(); });
}

// Emits on each tick so that the bar moves. While busy() holds, no read is added and the overdue
// count stands still.
void SendCountdown::onTick() {
  emit changed();
  if (left() > std::chrono::milliseconds::zero() || busy()) return;
  // Counts from 0: the first overdue tick has n = 0 and (0 + 1) % 5 is 1, so a read goes out at
  // once, and the next at n = 5.
  const int n = overdue_++;
  // Ends the polling, so a send that stays unsettled doesn't keep the ticker running.
  if (n > kLastOverdueTick) {
    ticker_.cancel();
    return;
  }
  // About one read a second once due: overdue ticks 1, 6, 11, … 301.
  if ((n + 1) % 5 == 1) detach(call(&SendsApi::get, false), "send countdown read");
}

// Negative once the send is overdue.
std::chrono::milliseconds SendCountdown::left() const {
  return std::chrono::milliseconds(clock_->now().msecsTo(send_.at));
}

// The share of the time still left, not the share used: a send of 10 seconds with 4000 ms to go
// gives 0.4. An overdue send gives 0, more time than `seconds` gives 1, and the first line avoids
// dividing by zero.
double SendCountdown::drained() const {
  if (send_.seconds == 0) return 0;
  const double share = double(left().count()) / (double(send_.seconds) * 1000.0);
  return std::clamp(share, 0.0, 1.0);
}

bool SendCountdown::showsBar() const { return counts(send_.state); }

QString SendCountdown::statusLine() const {
  switch (send_.state) {
    case SendState::waiting:
    case SendState::sending:
      return send_.doing + QStringLiteral("…");
    case SendState::sent:
      return QStringLiteral("✓ ") + send_.done;
    case SendState::stopped:
      return compact_ ? QStringLiteral("Stopped, not sent.") : send_.stopped;
    case SendState::failed:
      if (compact_) return QStringLiteral("Not sent");
      return send_.note ? send_.failed + QStringLiteral(": ") + *send_.note : send_.failed;
  }
  return {};
}

// A running action disables the buttons but leaves them in the list, so they don't jump about. A
// send in the sending or sent state has none, the compact form offers just Stop, and Edit needs a
// callback.
QList<SendButton> SendCountdown::buttons() const {
  const bool waiting = send_.state == SendState::waiting;
  const bool over = send_.state == SendState::stopped || send_.state == SendState::failed;
  const bool enabled = !acting_;
  QList<SendButton> list;
  if (compact_) {
    if (waiting) list.append({"send-stop", "Stop", false, SendAction::stop, enabled});
    return list;
  }
  if (waiting) list.append({"send-now", send_.now, true, SendAction::now, enabled});
  if (over) list.append({"send-again", send_.again, true, SendAction::again, enabled});
  if ((waiting || over) && onEdit_) list.append({"", "Edit", false, SendAction::edit, enabled});
  if (waiting) list.append({"send-stop", "✕ Stop", false, SendAction::stop, enabled});
  return list;
}

// A key for what is drawn: texts, bar and buttons. The time left and the enabled flags are not in
// it, so a mere tick leaves it unchanged. The separator keeps "a", "bc" apart from "ab", "c".
QString SendCountdown::shape() const {
  QStringList parts = {statusLine(),
                       QString::number(int(showsBar())),
                       notice_.value_or(QString()),
                       send_.text,
                       send_.toolkit,
                       send_.app};
  for (const SendButton& b : buttons()) parts << b.key + u':' + b.label;
  return parts.join(QChar(0x1F));
}

QCoro::Task<> SendCountdown::run(SendAction action) {
  switch (action) {
    case SendAction::now:
      return now();
    case SendAction::stop:
      return stop();
    case SendAction::again:
      return again();
    case SendAction::edit:
      return edit();
  }
  return stop();
}

// A second tap while an action runs does nothing. The old notice is cleared before call() so that
// the changed() it emits already shows the view without it.
QCoro::Task<> SendCountdown::now() {
  if (acting_) co_return;
  notice_.reset();
  co_await call(&SendsApi::now, true);
}

QCoro::Task<> SendCountdown::stop() {
  if (acting_) co_return;
  notice_.reset();
  co_await call(&SendsApi::stop, true);
}

QCoro::Task<> SendCountdown::again() {
  if (acting_) co_return;
  notice_.reset();
  co_await call(&SendsApi::again, true);
}

// A waiting send is stopped before the editor opens, or it could go out while the user is still
// changing it. If the stop brings no new state, or the send is still waiting, a notice appears and
// the editor stays closed.
QCoro::Task<> SendCountdown::edit() {
  if (acting_) co_return;
  const auto alive = lifetime_.token();
  notice_.reset();
  if (send_.state == SendState::waiting) {
    const bool read = co_await call(&SendsApi::stop, true);
    if (!alive) co_return;
    if (!read || send_.state == SendState::waiting) {
      notice_ = QString::fromUtf8(kStopFailedText);
      emit changed();
      co_return;
    }
  }
  if (onEdit_) onEdit_();
}

// Returns true only when a reply brought a send and it was stored in send_; a failure, an
// unreadable reply or a missing api gives false.
QCoro::Task<bool> SendCountdown::call(Call method, bool byUser) {
  auto api = api_();
  // Leaves before inFlight_ and acting_ are touched, so there is nothing to undo.
  if (!api) co_return false;
  const auto alive = lifetime_.token();
  ++inFlight_;
  // Only the user's own calls hold the buttons: a read changes nothing the user sees until it
  // brings a new state.
  if (byUser) {
    acting_ = true;
    emit changed();
  }
  const QString id = send_.id;
  // Captures copies and nothing of `this`, so the request can finish even if the countdown is
  // destroyed meanwhile.
  auto request = [api, method, id] { return ((*api).*method)(id); };
  const auto [reply, failure] = co_await settle(request);
  // Has to come before any use of a member, as the object may be gone after the await.
  if (!alive) co_return false;
  --inFlight_;
  if (byUser) acting_ = false;
  if (failure) {
    // The view keeps what it shows and its buttons, so the user can simply try again.
    logLine(QStringLiteral("[sends] a call about a pending send failed: ") + errorText(failure));
    if (byUser) emit changed();
    co_return false;
  }
  // Empty on two levels: no reply at all, or a reply without a readable send. Either way send_
  // stays as it is.
  if (!reply || !*reply) {
    if (byUser) emit changed();
    co_return false;
  }
  send_ = **reply;
  if (isTerminal(send_.state)) ticker_.cancel();
  // A send that is waiting again, as after again(), needs a new ticker. One still running is left
  // alone, or each read would reset the overdue count.
  if (send_.state == SendState::waiting && !ticker_.isActive()) arm();
  emit changed();
  co_return true;
}

SendCountdown* SendCountdowns::make(PendingSend send, std::function<void()> onEdit, QObject* parent,
                                    bool compact) {
  // Holds a weak pointer so that a countdown doesn't keep its maker alive. The api is looked up at
  // each call, and once the maker is gone the source returns null, which call() handles.
  auto source = [self = weak_from_this()]() -> std::shared_ptr<SendsApi> {
    const auto countdowns = self.lock();
    return countdowns ? countdowns->ref_.read(sendsApiProvider) : nullptr;
  };
  return new SendCountdown(ref_.read(clockProvider), std::move(source), std::move(send), compact,
                           std::move(onEdit), parent);
}

QCoro::Task<std::optional<PendingSend>> SendCountdowns::follow(
    PendingSend send, std::function<void(const SendToast&)> toast) {
  return followCardSend(ref_.read(clockProvider), ref_.read(sendsApiProvider), std::move(send),
                        std::move(toast));
}

const Provider<SendCountdowns> sendCountdownsProvider([](Ref& ref) {
  return std::make_shared<SendCountdowns>(ref);
});

// ---- For You sends

void CardSendsNotifier::put(const QString& cardId, const PendingSend& send) {
  // Changes a copy and sets it as the new state; an entry already under this card id is replaced.
  auto next = state();
  next.insert(cardId, send);
  setState(std::move(next));
}

void CardSendsNotifier::remove(const QString& cardId) {
  // Returns early so that removing an unknown card doesn't set a new state.
  if (!state().contains(cardId)) return;
  auto next = state();
  next.remove(cardId);
  setState(std::move(next));
}

const NotifierProvider<CardSendsNotifier> cardSendsProvider([](Ref&) {
  return std::make_shared<CardSendsNotifier>();
});

// A send still waiting or sending has no outcome to tell, so it gives no toast.
std::optional<SendToast> followUpToast(const PendingSend& last) {
  switch (last.state) {
    case SendState::sent:
      return SendToast{SendToastTone::success, QStringLiteral("✓ ") + last.done};
    case SendState::stopped:
      return SendToast{SendToastTone::info, QStringLiteral("Stopped, not sent.")};
    case SendState::failed:
      return SendToast{SendToastTone::error, last.note ? QStringLiteral("Not sent: ") + *last.note
                                                       : QStringLiteral("Not sent")};
    case SendState::waiting:
    case SendState::sending:
      return std::nullopt;
  }
  return std::nullopt;
}

QCoro::Task<std::optional<PendingSend>> followCardSend(
    std::shared_ptr<Clock> clock, std::shared_ptr<SendsApi> api, PendingSend send,
    std::function<void(const SendToast&)> toast) {
  // An overdue send counts as due now. One due in 10 seconds gets 70 rounds, an overdue one 60,
  // with a pause of one second before each read.
  const qint64 untilAt = std::max<qint64>(0, clock->now().secsTo(send.at));
  const qint64 count = untilAt + 60;
  std::optional<PendingSend> last;
  for (qint64 i = 0; i < count; ++i) {
    if (last && isTerminal(last->state)) break;
    co_await clock->sleep(std::chrono::seconds(1));
    auto read = [api, id = send.id] { return api->get(id); };
    const auto [reply, failure] = co_await settle(read);
    // A failed or empty read keeps the last known send, and the next round tries again.
    if (!failure && reply && *reply) last = **reply;
  }
  // Without a single good read there is no toast and the result is empty. If the rounds run out
  // while the send is unsettled, it is returned without a toast.
  if (last && toast)
    if (const auto said = followUpToast(*last)) toast(*said);
  co_return last;
}

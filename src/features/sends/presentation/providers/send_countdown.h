#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "core/di/provider.h"
#include "core/utils/clock.h"
#include "core/utils/lifetime_guard.h"
#include "features/sends/data/sends_api.h"
#include "records/pending_send.h"

// What the user can do with a pending send.
enum class SendAction { now, stop, again, edit };

// One button of the countdown, in the order the card shows them.
struct SendButton {
  QString key;  // empty for the edit button, which has none
  QString label;
  bool primary = false;
  SendAction action = SendAction::now;
  bool enabled = true;

  bool operator==(const SendButton&) const = default;
};

// The state behind a countdown view of one pending send: the ticker on the clock, the reads once
// the send is due, and the user's actions. A painter draws it; it draws nothing itself.
class SendCountdown : public QObject {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kTick{200};
  // Overdue ticks after which the view stops reading and keeps what it shows.
  static constexpr int kLastOverdueTick = 300;
  static constexpr auto kStopFailedText = "Couldn't stop it. Try again.";

  // Where the countdown's calls go: the sends client, asked for when a call starts.
  using SendsSource = std::function<std::shared_ptr<SendsApi>()>;

  SendCountdown(std::shared_ptr<Clock> clock, SendsSource api, PendingSend send, bool compact,
                std::function<void()> onEdit = {}, QObject* parent = nullptr);
  SendCountdown(std::shared_ptr<Clock> clock, std::shared_ptr<SendsApi> api, PendingSend send,
                bool compact, std::function<void()> onEdit = {});
  ~SendCountdown() override;

  // A new input: taken and armed again only when it differs from the previous input, so
  // replies already applied to an equal send stay.
  void setSend(const PendingSend& send);

  const PendingSend& send() const { return send_; }
  bool compact() const { return compact_; }
  // A call is in flight (the user's or a read); the ticker reads nothing meanwhile.
  bool busy() const { return inFlight_ > 0; }
  // One of the user's own calls is in flight; the buttons wait for it.
  bool acting() const { return acting_; }
  bool ticking() const { return ticker_.isActive(); }
  int overdueTicks() const { return overdue_; }
  // Shown under the buttons after an edit whose stop did not take; cleared by the next action.
  std::optional<QString> notice() const { return notice_; }

  // From now to the send's time; negative once it is past.
  std::chrono::milliseconds left() const;
  // The share of the countdown still to run, 1 at the start and 0 when due (0 without seconds).
  double drained() const;
  bool showsBar() const;
  QString statusLine() const;
  // The buttons of the form shown; every one is disabled while the user's own call is in flight,
  // since a second "Send again" would send the message twice. Reads leave them as they are.
  QList<SendButton> buttons() const;
  // What a view of the countdown draws but the bar's fill and whether its buttons take taps. A
  // tick, or a read that brings nothing new, leaves it as it was: a view then keeps its widgets,
  // moving the bar and waking or resting the buttons in place, so a press on one of them is not
  // lost to a redraw and the focus stays. Only when it changes is the view drawn afresh.
  QString shape() const;

  QCoro::Task<> now();
  QCoro::Task<> stop();
  QCoro::Task<> again();
  // Stops a waiting send first and enters edit only once the service says it no longer waits:
  // otherwise the original would still go out while the user rewrites it.
  QCoro::Task<> edit();
  QCoro::Task<> run(SendAction action);

 signals:
  void changed();

 private:
  using Call = QCoro::Task<std::optional<PendingSend>> (SendsApi::*)(QString);

  void arm();
  void onTick();
  // Runs one call; answers whether it gave a readable send (which is then applied).
  QCoro::Task<bool> call(Call method, bool byUser);

  std::shared_ptr<Clock> clock_;
  SendsSource api_;
  PendingSend input_;
  PendingSend send_;
  bool compact_;
  std::function<void()> onEdit_;
  TimerHandle ticker_;
  int overdue_ = 0;
  int inFlight_ = 0;
  bool acting_ = false;
  std::optional<QString> notice_;
  LifetimeGuard lifetime_;
};

enum class SendToastTone { success, info, error };
struct SendToast {
  SendToastTone tone = SendToastTone::info;
  QString text;
  bool operator==(const SendToast&) const = default;
};

// Makes the countdowns of send cards over the application's clock and sends client, and follows
// the sends For You actions start, so a view never reaches for the service itself.
class SendCountdowns : public std::enable_shared_from_this<SendCountdowns> {
 public:
  explicit SendCountdowns(Ref& ref) : ref_(ref) {}
  // A countdown over `send`, owned by `parent`; the client is read when it first calls.
  SendCountdown* make(PendingSend send, std::function<void()> onEdit, QObject* parent,
                      bool compact = false);
  // Follows a send a For You action started (followCardSend over the clock and the client).
  QCoro::Task<std::optional<PendingSend>> follow(PendingSend send,
                                                 std::function<void(const SendToast&)> toast);

 private:
  Ref& ref_;
};

extern const Provider<SendCountdowns> sendCountdownsProvider;

// The latest pending send per For You card id; a new map on every change.
class CardSendsNotifier final : public Notifier<QMap<QString, PendingSend>> {
 public:
  CardSendsNotifier() = default;
  void put(const QString& cardId, const PendingSend& send);
  void remove(const QString& cardId);
};

extern const NotifierProvider<CardSendsNotifier> cardSendsProvider;

// How a followed send ended, as the toast says it; none while it is still under way.
std::optional<SendToast> followUpToast(const PendingSend& last);

// Polls a send a For You action started, once a second, at most the seconds until its time plus
// 60 times, until it is over; then hands the toast to `toast` (when given: the caller checks its
// screen is still there). Answers the last state read, or none when no poll was readable.
QCoro::Task<std::optional<PendingSend>> followCardSend(
    std::shared_ptr<Clock> clock, std::shared_ptr<SendsApi> api, PendingSend send,
    std::function<void(const SendToast&)> toast = {});

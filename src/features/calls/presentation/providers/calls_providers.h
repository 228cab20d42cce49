#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <exception>
#include <optional>

#include "core/di/async_value.h"
#include "core/di/provider_container.h"
#include "core/di/refresh_gate.h"
#include "core/utils/clock.h"
#include "core/utils/json_types.h"
#include "features/calls/domain/phone_call.h"

// The user's calls, in the service's order: loaded when first read and again for another user,
// kept while the user stays (nothing else needs to watch it). Live updates put a call in place.
class CallsNotifier final : public AsyncNotifier<QList<PhoneCall>> {
  Q_OBJECT
 public:
  explicit CallsNotifier(Ref& ref);

  // Loads the list again, one load at a time (asks during one share one more after it). Never
  // fails: a failure keeps a list that is held, and shows only where there is none.
  QCoro::Task<> refresh();
  // A call from a live update or an action: a deleted one leaves the list, a held one changes in
  // place, a new one joins and the list is sorted newest first. Nothing before the first load.
  void upsert(const PhoneCall& call);
  // Drops the calls with the id; nothing before the first load.
  void remove(const QString& id);

 private:
  QCoro::Task<> fetchList();

  Ref& ref_;
  quint64 reloads_ = 0;
  RefreshGate refreshes_;
};

extern const NotifierProvider<CallsNotifier> callsProvider;

// One call on screen, keyed by its id, while something watches it. A finished call without its
// summary is fetched again every 5 s until the summary comes, 180 s after its end, a failed
// fetch, or its last watcher goes.
class CallNotifier final : public AsyncNotifier<PhoneCall> {
  Q_OBJECT
 public:
  static constexpr Clock::Duration kSummaryPoll = std::chrono::seconds(5);

  CallNotifier(Ref& ref, QString id);

  // Fetches the call again. Never fails: a failure over a shown call keeps it (and ends the
  // summary wait); with nothing shown the failure shows.
  QCoro::Task<> refresh();
  // A live update or an action's reply: held on top of the call, and a call that just ended, or
  // an ended one still without its transcript, is fetched again whole.
  void apply(const PhoneCall& update);
  // The user's answer to the assistant's question during the call. Failures reach the caller.
  QCoro::Task<> answer(QString text);
  // Deletes the call, which leaves the list. Failures reach the caller and change nothing.
  QCoro::Task<> deleteCall();
  // Deletes the recording; the call the service returns replaces this one and the list's.
  QCoro::Task<> deleteRecording();

  // Whether a summary wait is pending.
  bool waitingForSummary() const { return summaryWait_.isActive(); }

 private:
  QCoro::Task<> start();
  void waitForSummary(const std::optional<PhoneCall>& call);
  void record(const char* event, Json properties = Json::object());

  Ref& ref_;
  QString id_;
  TimerHandle summaryWait_;
};

extern const NotifierFamily<CallNotifier, QString> callProvider;

// The running call of a conversation: the first call of the list that belongs to it and is not
// finished; none while the list is not loaded.
extern const ProviderFamily<std::optional<PhoneCall>, QString> liveCallProvider;

inline constexpr auto kNoLongerWaitingText = "Brivo is no longer waiting on that.";
inline constexpr auto kCallStillGoingText = "The call is still going.";
inline constexpr auto kAlreadyDeletedText = "That was already deleted.";

// The sentence for a failed answer during a call.
QString answerCallError(const std::exception_ptr& error);
// The sentence for a failed delete of a call or its recording.
QString deleteCallError(const std::exception_ptr& error);

// Fetches a call's recording for its player, and records "call_recording_played" each time.
class CallRecordings {
 public:
  explicit CallRecordings(Ref& ref) : ref_(ref) {}
  QCoro::Task<QByteArray> fetch(QString callId);

 private:
  Ref& ref_;
};

extern const Provider<CallRecordings> callRecordingsProvider;

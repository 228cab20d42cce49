/*
 * Keeps the call list and single calls in step with the service. Both notifiers load on
 * construction and watch the user id and the API, so a change of either starts them afresh; later
 * methods use read, which adds no dependency. Fetches replace the held state, while live updates
 * and action replies are merged into it through updatedBy. Coroutines take a lifetime token before
 * awaiting and test it before touching members, since the notifier may be gone by then.
 */
#include "features/calls/presentation/providers/calls_providers.h"

#include "core/analytics/analytics.h"
#include "core/analytics/product_events.h"
#include "core/di/core_providers.h"
#include "core/errors/app_exception.h"
#include "core/errors/detach.h"
#include "core/errors/error_text.h"
#include "core/errors/settle.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/calls/data/calls_api.h"
#include "features/calls/domain/call_summary.h"

namespace {

// The list as the service has it: no calls yet (404) is an empty list.
QCoro::Task<QList<PhoneCall>> fetchCalls(std::shared_ptr<CallsApi> api) {
  try {
    QList<PhoneCall> calls = co_await api->list();
    co_return calls;
  } catch (const ApiException& e) {
    // Other statuses and other exception types still reach the caller; a 404 falls through to the
    // empty list below.
    if (e.status() != 404) throw;
  }
  co_return QList<PhoneCall>();
}

// Gives none for an error that carries no HTTP status, so comparisons such as == 409 are simply
// false for it.
std::optional<int> apiStatus(const std::exception_ptr& error) {
  return readError(
      error,
      [](const std::exception& e) -> std::optional<int> {
        if (const auto* api = dynamic_cast<const ApiException*>(&e)) return api->status();
        return std::nullopt;
      },
      std::optional<int>());
}

}  // namespace

// ---- the list

CallsNotifier::CallsNotifier(Ref& ref) : ref_(ref) {
  (void)ref.watchState(currentUidProvider);
  auto api = ref.watch(callsApiProvider);
  detach(load([api] { return fetchCalls(api); }), "load the calls");
}

const NotifierProvider<CallsNotifier> callsProvider([](Ref& ref) {
  return std::make_shared<CallsNotifier>(ref);
});

QCoro::Task<> CallsNotifier::refresh() {
  return refreshes_.run([this] { return fetchList(); });
}

QCoro::Task<> CallsNotifier::fetchList() {
  const auto alive = lifetime();
  // Numbers this fetch so that a late reply cannot overwrite a newer one: if fetch 1 returns after
  // fetch 2 has begun, reloads_ is 2 and its result is dropped.
  const quint64 reload = ++reloads_;
  auto [calls, failure] = co_await settle(fetchCalls(ref_.read(callsApiProvider)));
  // The lifetime test comes first because reloads_ is a member and must not be read once the
  // notifier is gone.
  if (!alive || reload != reloads_) co_return;
  if (calls) {
    setData(std::move(*calls));
    co_return;
  }
  if (!state().hasValue()) setState(AsyncValue<QList<PhoneCall>>::error(failure));
}

void CallsNotifier::upsert(const PhoneCall& call) {
  const QList<PhoneCall>* held = state().valueOrNull();
  if (!held) return;
  if (call.isDeleted()) {
    remove(call.id);
    return;
  }
  QList<PhoneCall> next = *held;
  const auto found =
      std::find_if(next.begin(), next.end(), [&](const PhoneCall& c) { return c.id == call.id; });
  if (found != next.end()) {
    *found = found->updatedBy(call);
  } else {
    next.prepend(call);
    // Stable, so a new call put in front stays ahead of held calls with the same start time. An
    // update to a held call skips the sort and keeps its position.
    std::stable_sort(next.begin(), next.end(), [](const PhoneCall& a, const PhoneCall& b) {
      return a.startedAt > b.startedAt;
    });
  }
  setState(AsyncValue<QList<PhoneCall>>::data(std::move(next)));
}

void CallsNotifier::remove(const QString& id) {
  const QList<PhoneCall>* held = state().valueOrNull();
  if (!held) return;
  QList<PhoneCall> next = *held;
  next.removeIf([&](const PhoneCall& c) { return c.id == id; });
  setState(AsyncValue<QList<PhoneCall>>::data(std::move(next)));
}

// ---- one call

CallNotifier::CallNotifier(Ref& ref, QString id) : ref_(ref), id_(std::move(id)) {
  (void)ref.watchState(currentUidProvider);
  // The timer's callback captures this, so a pending one must not outlive the notifier.
  ref.onDispose([this] { summaryWait_.cancel(); });
  (void)ref.watch(callsApiProvider);
  detach(start(), "load a call");
}

const NotifierFamily<CallNotifier, QString> callProvider([](Ref& ref, const QString& id) {
  return std::make_shared<CallNotifier>(ref, id);
});

QCoro::Task<> CallNotifier::start() {
  const auto alive = lifetime();
  auto api = ref_.read(callsApiProvider);
  // Captures the API and the id by value, so the fetch does not depend on this notifier staying
  // alive.
  const auto fetch = [api, id = id_] { return api->get(id); };
  co_await load(fetch);
  if (!alive) co_return;
  if (const PhoneCall* call = state().valueOrNull()) waitForSummary(*call);
}

QCoro::Task<> CallNotifier::refresh() {
  const auto alive = lifetime();
  auto api = ref_.read(callsApiProvider);
  auto [call, failure] = co_await settle(api->get(id_));
  if (!alive) co_return;
  if (failure) {
    // The shown call stays, and the summary wait ends with this failure.
    if (state().hasValue()) co_return;
    setState(AsyncValue<PhoneCall>::error(failure));
    waitForSummary(std::nullopt);
    co_return;
  }
  // Replaces the call whole, unlike apply, which merges. As apply is not involved, a finished call
  // that still has no transcript does not set off another fetch from here.
  setData(*call);
  waitForSummary(*call);
}

void CallNotifier::apply(const PhoneCall& update) {
  const PhoneCall* held = state().valueOrNull();
  if (!held || update.id != id_) return;
  // Copied because held points into the state that setData is about to replace, and the checks
  // below need the call as it was.
  const PhoneCall before = *held;
  setData(before.updatedBy(update));
  if (!update.isFinished()) return;
  // A held call still running that receives a finished update counts as just ended and is fetched
  // whole; one already finished with a transcript is not.
  const bool ended = !before.isFinished();
  const bool noTranscript = !before.transcript || before.transcript->isEmpty();
  if (ended || noTranscript) detach(refresh(), "refresh a call");
}

void CallNotifier::waitForSummary(const std::optional<PhoneCall>& call) {
  // Cancelling first keeps at most one timer pending, however many refreshes lead here.
  summaryWait_.cancel();
  if (!call) return;
  auto clock = ref_.read(clockProvider);
  if (!awaitsSummary(*call, clock->now())) return;
  // Fires once. Polling goes on because a successful refresh calls waitForSummary again, which
  // stops the chain when awaitsSummary turns false.
  summaryWait_ = clock->singleShot(kSummaryPoll, [this] { detach(refresh(), "summary wait"); });
}

void CallNotifier::record(const char* event, Json properties) {
  properties["call_id"] = toStd(id_);
  if (auto analytics = ref_.read(analyticsProvider))
    track(*analytics, QString::fromLatin1(event), properties);
}

QCoro::Task<> CallNotifier::answer(QString text) {
  const auto alive = lifetime();
  auto api = ref_.read(callsApiProvider);
  const PhoneCall call = co_await api->answer(id_, text);
  if (!alive) co_return;
  record("call_question_answered", {{"when", "during_call"}});
  apply(call);
}

QCoro::Task<> CallNotifier::deleteCall() {
  const auto alive = lifetime();
  auto api = ref_.read(callsApiProvider);
  // Fetched before the await, while ref_ is certainly valid. The call then leaves the list even if
  // its page closes during the request; the analytics event needs ref_, so it is recorded only
  // while this notifier lives.
  auto list = ref_.read(callsProvider);
  (void)co_await api->deleteCall(id_);
  list->remove(id_);
  if (alive) record("call_deleted");
}

QCoro::Task<> CallNotifier::deleteRecording() {
  const auto alive = lifetime();
  auto api = ref_.read(callsApiProvider);
  const PhoneCall call = co_await api->deleteRecording(id_);
  if (!alive) co_return;
  record("call_recording_deleted");
  apply(call);
  ref_.read(callsProvider)->upsert(call);
}

const ProviderFamily<std::optional<PhoneCall>, QString> liveCallProvider(
    [](Ref& ref, const QString& conversationId) -> std::optional<PhoneCall> {
      // Watching the list's state means the answer is worked out again when the list changes, so a
      // call that finishes stops being returned.
      const AsyncValue<QList<PhoneCall>> calls = ref.watchState(callsProvider);
      const QList<PhoneCall>* list = calls.valueOrNull();
      if (!list) return std::nullopt;
      for (const PhoneCall& call : *list)
        if (call.conversationId == conversationId && !call.isFinished()) return call;
      return std::nullopt;
    },
    Lifetime::whileWatched);

// A 409 gets its own sentence; other failures use the general description.
QString answerCallError(const std::exception_ptr& error) {
  if (apiStatus(error) == 409) return QString::fromUtf8(kNoLongerWaitingText);
  return describeError(error);
}

QString deleteCallError(const std::exception_ptr& error) {
  const std::optional<int> status = apiStatus(error);
  if (status == 409) return QString::fromUtf8(kCallStillGoingText);
  if (status == 404) return QString::fromUtf8(kAlreadyDeletedText);
  return describeError(error);
}

QCoro::Task<QByteArray> CallRecordings::fetch(QString callId) {
  // Recorded before the request, so a fetch that later fails is counted too.
  if (auto analytics = ref_.read(analyticsProvider))
    track(*analytics, QStringLiteral("call_recording_played"), Json{{"call_id", toStd(callId)}});
  auto api = ref_.read(callsApiProvider);
  QByteArray bytes = co_await api->recording(callId);
  co_return bytes;
}

const Provider<CallRecordings> callRecordingsProvider([](Ref& ref) {
  return std::make_shared<CallRecordings>(ref);
});

/*
 * Tests the calls API and its providers without widgets: the requests sent, the list's loads and
 * updates, the polling and deletion of one call, and the wording of errors. Replies come from
 * calls seeded in `calls` or from one-off responses queued on `service`, which have to be in place
 * before the request they answer. The wait for a summary runs on `clock`, so a test steps through
 * minutes without sleeping. Subscriptions stored in `kept` keep a provider alive, and clearing
 * them stands for leaving the page.
 */
#include <gtest/gtest.h>

#include "calls_fixture.h"
#include "core/errors/app_exception.h"
#include "features/calls/data/calls_api.h"
#include "features/calls/presentation/providers/calls_providers.h"

namespace {

using Json = nlohmann::ordered_json;

class CallsApiTest : public CallsFixture {
 protected:
  std::shared_ptr<CallsApi> api() { return container->read(callsApiProvider); }
  // The targets as sent (still encoded) of the requests to the decoded path.
  std::vector<std::string> targets(const char* method, const std::string& path) {
    std::vector<std::string> all;
    for (const auto& request : service.requestsTo(method, path)) all.push_back(request.target);
    return all;
  }
};

struct PlaceCase {
  const char* name;
  QString note;
  CallLanguage language;
  const char* body;
};

// A blank note and English are left out of the body altogether. A real note is trimmed and stands
// before the language. The bodies are compared as text, so the order of the keys counts too.
std::vector<PlaceCase> placeCases() {
  return {
      {"BlankNoteAndEnglishSendOnlyTheNumberAndName", "  \n", CallLanguage::english,
       R"({"to":"+919876543210","caller":"Asha"})"},
      {"TheNoteIsTrimmedAndTheLanguageNamed", "  Ask about Saturday ", CallLanguage::tamil,
       R"({"to":"+919876543210","caller":"Asha","note":"Ask about Saturday","language":"tamil"})"},
  };
}

class CallsPlaceBody : public CallsApiTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(CallsPlaceBody, PostsTheFieldsInOrder) {
  start();
  const PhoneCall call =
      run(api()->place("Asha", GetParam().language, GetParam().note, "+919876543210"));
  EXPECT_EQ(call.status, "queued");
  const auto posts = service.requestsTo("POST", "/v1/calls");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].body, GetParam().body);
}

INSTANTIATE_TEST_SUITE_P(Bodies, CallsPlaceBody, ::testing::ValuesIn(placeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CallsApiTest, SpeaksToEveryEndpointWithTheIdAsOneSegment) {
  // The slash and the space are there on purpose. Sent as they are, the slash would split the id
  // into two path segments, so the target must read a%2Fb%20c. The fake service looks requests up
  // by the decoded path, which is why the encoded form is checked separately.
  calls.addCall({{"id", "a/b c"},
                 {"callerName", "Asha"},
                 {"hasRecording", true},
                 {"pendingQuestion", "Which day?"},
                 {"status", "in-progress"}});
  start();
  const QList<PhoneCall> list = run(api()->list());
  ASSERT_EQ(list.size(), 1);
  EXPECT_EQ(service.requestsTo("GET", "/v1/calls")[0].queryValue("limit"), "50");
  EXPECT_EQ(run(api()->get("a/b c")).callerName, "Asha");
  EXPECT_EQ(targets("GET", "/v1/calls/a/b c"), std::vector<std::string>{"/v1/calls/a%2Fb%20c"});
  const PhoneCall answered = run(api()->answer("a/b c", "Friday"));
  EXPECT_EQ(answered.pendingQuestion, std::nullopt);
  const auto answers = service.requestsTo("POST", "/v1/calls/a/b c/answer");
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].target, "/v1/calls/a%2Fb%20c/answer");
  EXPECT_EQ(answers[0].body, R"({"text":"Friday"})");
  EXPECT_EQ(run(api()->recording("a/b c")), FakeCalls::recordingBytes());
  EXPECT_FALSE(run(api()->deleteRecording("a/b c")).hasRecording);
  EXPECT_EQ(targets("DELETE", "/v1/calls/a/b c/recording"),
            std::vector<std::string>{"/v1/calls/a%2Fb%20c/recording"});
  // Still running: the service refuses; once finished it answers the deleted call.
  EXPECT_THROW(run(api()->deleteCall("a/b c")), ApiException);
  // Added without a status, which the fake service treats as finished, so this one may be deleted.
  calls.addCall({{"id", "done"}});
  EXPECT_EQ(run(api()->deleteCall("done")).status, "deleted");
}

// ---- the list

class CallsListTest : public CallsFixture {
 protected:
  std::shared_ptr<CallsNotifier> list() { return container->read(callsProvider); }
  // Null as long as the list holds no value. The pointer leads into the current state, so call
  // this again after each change instead of keeping the result.
  const QList<PhoneCall>* calls_() { return list()->state().valueOrNull(); }
  // A failed load counts as loaded too. The ASSERT ends only this helper, not the test that called
  // it.
  void loaded() {
    ASSERT_TRUE(runUntil([&] { return !list()->state().isLoading(); }));
  }
  PhoneCall callOf(Json json) { return PhoneCall::fromJson(json); }
};

TEST_F(CallsListTest, NoCallsYetIsAnEmptyListAndAFailedReloadKeepsTheList) {
  // For the list a 404 means that there are no calls yet, so it must give an empty list and not an
  // error.
  service.enqueue("GET", "/v1/calls", failure(404, "not_found"));
  start();
  loaded();
  ASSERT_NE(calls_(), nullptr);
  EXPECT_TRUE(calls_()->isEmpty());
  calls.addCall({{"id", "c1"}});
  run(list()->refresh());
  ASSERT_EQ(calls_()->size(), 1);
  // A failed reload leaves no trace in the state: the calls stay and no error is set beside them.
  service.enqueue("GET", "/v1/calls", failure(500));
  run(list()->refresh());
  EXPECT_FALSE(list()->state().hasError());
  EXPECT_EQ(calls_()->size(), 1);
}

TEST_F(CallsListTest, AFailedFirstLoadShowsTheError) {
  // There is no earlier list to fall back on here, so the error has to show.
  service.enqueue("GET", "/v1/calls", failure(400));
  start();
  loaded();
  EXPECT_TRUE(list()->state().hasError());
}

TEST_F(CallsListTest, AnUpdateWhileLoadingChangesNothing) {
  // The held reply keeps the first load open. An update that arrives now must not create a list,
  // because a list of one call would pass for the whole.
  service.enqueue("GET", "/v1/calls", FakeService::Response{.hold = true});
  start();
  list()->upsert(callOf({{"id", "new"}, {"status", "ringing"}}));
  EXPECT_TRUE(list()->state().isLoading());
  EXPECT_FALSE(list()->state().hasValue());
  service.releaseHeld();
}

TEST_F(CallsListTest, ANewCallIsSortedInAndAHeldOneChangesInPlace) {
  calls.addCall({{"id", "old"}, {"startedAt", at(std::chrono::seconds(-300))}});
  calls.addCall({{"id", "mid"}, {"startedAt", at(std::chrono::seconds(-200))}});
  start();
  loaded();
  // The held call keeps its place although it now started later than every other.
  list()->upsert(callOf({{"id", "old"}, {"status", "busy"}, {"startedAt", at()}}));
  ASSERT_EQ(calls_()->size(), 2);
  EXPECT_EQ((*calls_())[1].id, "old");
  EXPECT_EQ((*calls_())[1].status, "busy");
  // This id is new, so it is inserted and everything is sorted by start. "old" now starts at the
  // present moment and moves ahead of "mid" at -200 seconds, and the new call at -250 comes last.
  list()->upsert(callOf({{"id", "between"}, {"startedAt", at(std::chrono::seconds(-250))}}));
  QStringList ids;
  for (const PhoneCall& c : *calls_()) ids << c.id;
  // The whole list is sorted newest first on an insert.
  EXPECT_EQ(ids, (QStringList{"old", "mid", "between"}));
  // An update with the status "deleted" takes the held call out, from three back to two.
  list()->upsert(callOf({{"id", "mid"}, {"status", "deleted"}}));
  EXPECT_EQ(calls_()->size(), 2);
}

TEST_F(CallsListTest, TheLiveCallIsTheFirstRunningCallOfTheConversation) {
  calls.addCall({{"id", "busy"}, {"status", "busy"}, {"conversationId", "v2"}});
  calls.addCall({{"id", "second"},
                 {"status", "in-progress"},
                 {"conversationId", "v1"},
                 {"startedAt", at(std::chrono::seconds(-100))}});
  calls.addCall({{"id", "first"}, {"status", "ringing"}, {"conversationId", "v1"}});
  start();
  std::optional<PhoneCall> live;
  // Starts out as an empty call and not as nullopt, so that finding nullopt later proves the
  // listener ran.
  std::optional<PhoneCall> none = PhoneCall{};
  kept.push_back(container->listen(
      liveCallProvider("v1"),
      [&](const std::shared_ptr<std::optional<PhoneCall>>& call) { live = *call; }, Fire::now));
  kept.push_back(container->listen(
      liveCallProvider("v2"),
      [&](const std::shared_ptr<std::optional<PhoneCall>>& call) { none = *call; }, Fire::now));
  ASSERT_TRUE(runUntil([&] { return live.has_value(); }));
  // Both calls of "v1" are running. This one stands ahead of "second", which started 100 seconds
  // ago. The only call of "v2" has ended as busy, so that conversation has no live call.
  EXPECT_EQ(live->id, "first");
  EXPECT_EQ(none, std::nullopt);
  // A call placed from home gets its conversation a moment later: equal as a call, it still
  // reaches the thread.
  list()->upsert(callOf({{"id", "placed"}, {"status", "queued"}, {"startedAt", at()}}));
  PhoneCall withChat = callOf({{"id", "placed"}, {"status", "queued"}, {"conversationId", "v2"}});
  list()->upsert(withChat);
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(none->id, "placed");
}

// ---- one call

class CallStateTest : public CallsFixture {
 protected:
  std::shared_ptr<CallNotifier> call(const QString& id) {
    return container->read(callProvider(id));
  }
  void watch(const QString& id) {
    // The listener does nothing, but holding it keeps the provider alive. Without it the state and
    // its wait for the summary would go away.
    kept.push_back(container->listen(callProvider(id), [](const AsyncValue<PhoneCall>&) {}));
    ASSERT_TRUE(runUntil([&] { return !call(id)->state().isLoading(); }));
  }
  // Moves the clock in steps of the poll. A step that fires the wait lets its fetch go out and
  // come back: the next poll is set once the reply is handled, so the clock moves on only then
  // (a reply that sets none, the last, ends the wait).
  void poll(const QString& id, int steps) {
    for (int i = 0; i < steps; ++i) {
      // Read before the clock moves, because it decides whether this step will send a fetch that
      // has to be waited for.
      const bool due = call(id)->waitingForSummary();
      const int before = int(service.requests().size());
      clock->advance(CallNotifier::kSummaryPoll);
      if (due) {
        runUntil([&] { return int(service.requests().size()) > before; });
        runUntil([&] { return call(id)->waitingForSummary(); }, 1000);
      }
      drain();
    }
  }
};

struct WaitCase {
  const char* name;
  int endedSecondsAgo;
  int summaryOnFetch;  // the first load is fetch 1; 0: never
  bool failSecondFetch;
  int fetches;  // the first load included
};

// The second case in numbers: the call ended 160 seconds ago, so with a poll every 5 seconds it is
// fetched at 160, 165, 170, 175 and 180, five times in all. At 180 no further wait is set, which
// is also why the last case stays at its first load.
const WaitCase kWaits[] = {
    {"StopsWhenTheSummaryComes", 0, 3, false, 3},
    {"StopsAt180SecondsAfterTheEnd", 160, 0, false, 5},
    {"StopsAfterAFailedFetchOfAShownCall", 0, 0, true, 2},
    {"NeverStartsPast180Seconds", 180, 0, false, 1},
};

class SummaryWait : public CallStateTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(SummaryWait, PollsEveryFiveSecondsUntilItsEnd) {
  const WaitCase& c = GetParam();
  calls.addCall({{"id", "c1"},
                 {"status", "completed"},
                 {"endedAt", at(std::chrono::seconds(-c.endedSecondsAgo))},
                 {"transcript", Json::array()}});
  if (c.summaryOnFetch > 0) calls.writeSummaryAfter("c1", c.summaryOnFetch, "She can come.");
  if (c.failSecondFetch) {
    // Queued replies are used in order: the first load gets a good copy of the call and the poll
    // after it the 500. With the failure alone in the queue, the first load would fail and no call
    // would be shown.
    service.enqueue("GET", "/v1/calls/c1",
                    FakeService::Response::json(200, calls.call("c1").dump()));
    service.enqueue("GET", "/v1/calls/c1", failure(500));
  }
  start();
  watch("c1");
  // Ten steps make 50 seconds, well past the last expected fetch of each case, so one poll too
  // many would show in the count.
  poll("c1", 10);
  EXPECT_EQ(fetchesOf("c1"), c.fetches);
  EXPECT_FALSE(call("c1")->waitingForSummary());
  EXPECT_TRUE(call("c1")->state().hasValue());
}

INSTANTIATE_TEST_SUITE_P(Timeline, SummaryWait, ::testing::ValuesIn(kWaits),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CallStateTest, LeavingTheCallEndsItsSummaryWait) {
  calls.addCall({{"id", "c1"}, {"status", "completed"}, {"endedAt", at()}});
  start();
  watch("c1");
  // The one pending timer is the wait for the next poll.
  EXPECT_EQ(clock->pendingCount(), 1);
  // Drops the last listener, so the provider is disposed of and must take its timer with it. The
  // 30 seconds below would otherwise have room for six polls.
  kept.clear();
  drain();
  EXPECT_FALSE(container->exists(callProvider("c1")));
  EXPECT_EQ(clock->pendingCount(), 0);
  clock->advance(std::chrono::seconds(30));
  drain();
  EXPECT_EQ(fetchesOf("c1"), 1);
}

TEST_F(CallStateTest, ACallThatEndsOrLacksItsTranscriptIsFetchedWhole) {
  calls.addCall({{"id", "c1"}, {"status", "in-progress"}, {"transcript", nullptr}});
  start();
  watch("c1");
  const auto update = [](const char* status) {
    return PhoneCall::fromJson(Json{{"id", "c1"}, {"status", status}, {"summary", "Done."}});
  };
  // The call is still running, so a missing transcript is no reason to fetch it.
  call("c1")->apply(update("in-progress"));
  drain();
  EXPECT_EQ(fetchesOf("c1"), 1);
  // Ends: fetched again at once.
  calls.change("c1", {{"status", "completed"}});
  call("c1")->apply(update("completed"));
  // The update shows at once, before the fetch it sets off has come back.
  EXPECT_EQ(call("c1")->state().value().status, "completed");
  drain();
  EXPECT_EQ(fetchesOf("c1"), 2);
  // Finished, still without a transcript: fetched again; once it has one, not.
  calls.change("c1", {{"transcript", Json::array({{{"role", "assistant"}, {"text", "Hi"}}})}});
  call("c1")->apply(update("completed"));
  drain();
  EXPECT_EQ(fetchesOf("c1"), 3);
  ASSERT_TRUE(call("c1")->state().value().transcript);
  call("c1")->apply(update("completed"));
  drain();
  EXPECT_EQ(fetchesOf("c1"), 3);
  // The update itself carries no transcript and must not wipe the one already held.
  EXPECT_EQ(call("c1")->state().value().transcript->size(), 1);
  // Another call's update is not this call's.
  call("c1")->apply(PhoneCall::fromJson(Json{{"id", "c2"}, {"status", "busy"}}));
  EXPECT_EQ(call("c1")->state().value().status, "completed");
}

TEST_F(CallStateTest, DeletingLeavesTheListAndDeletingTheRecordingReplacesTheCall) {
  calls.addCall({{"id", "c1"}, {"hasRecording", true}, {"summary", "Done."}});
  calls.addCall({{"id", "c2"}, {"summary", "Done."}});
  start();
  // Keeps the list alive beside the two calls, so that their changes have a list to reach.
  kept.push_back(container->keep(callsProvider));
  watch("c1");
  watch("c2");
  run(call("c1")->deleteRecording());
  EXPECT_FALSE(call("c1")->state().value().hasRecording);
  const QList<PhoneCall>& list = container->readState(callsProvider).value();
  // c1 was added first, so it stands below c2.
  EXPECT_FALSE(list[1].hasRecording);
  run(call("c2")->deleteCall());
  // Read afresh, because `list` refers to the value from before the deletion.
  EXPECT_EQ(container->readState(callsProvider).value().size(), 1);
  ASSERT_EQ(analytics->captured.size(), 2u);
  EXPECT_EQ(analytics->captured[0].first, "call_recording_deleted");
  EXPECT_EQ(analytics->captured[1].first, "call_deleted");
  EXPECT_EQ(analytics->captured[1].second, (Json{{"call_id", "c2"}}));
}

TEST_F(CallStateTest, AnAnswerGoesOnTheCallAndAFailedOneChangesNothing) {
  calls.addCall({{"id", "c1"}, {"status", "in-progress"}, {"pendingQuestion", "Which day?"}});
  start();
  watch("c1");
  run(call("c1")->answer("Friday"));
  EXPECT_EQ(call("c1")->state().value().pendingQuestion, std::nullopt);
  EXPECT_EQ(analytics->captured.at(0).second, (Json{{"when", "during_call"}, {"call_id", "c1"}}));
  // The first answer closed the question, so the service refuses this one. The exception reaches
  // the caller, and no second event is recorded.
  EXPECT_THROW(run(call("c1")->answer("Friday")), ApiException);
  EXPECT_EQ(analytics->captured.size(), 1u);
}

struct ErrorCase {
  const char* name;
  std::exception_ptr error;
  QString answer;
  QString deletion;
};

// The same status reads differently for each action. A 409 means that the question is closed when
// answering, but that the call is still going when deleting. A 404 has its own sentence only for
// deleting. The rest pass on the message of the exception.
std::vector<ErrorCase> errorCases() {
  const auto api = [](int status) {
    return std::make_exception_ptr(ApiException(status, QString("x"), "The service said no."));
  };
  return {
      {"Conflict", api(409), kNoLongerWaitingText, kCallStillGoingText},
      {"Gone", api(404), "The service said no.", kAlreadyDeletedText},
      {"Other", api(500), "The service said no.", "The service said no."},
      {"Network", std::make_exception_ptr(NetworkException("No connection.", "x")),
       "No connection.", "No connection."},
  };
}

class CallErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(CallErrors, SayWhatTheStatusMeans) {
  EXPECT_EQ(answerCallError(GetParam().error), GetParam().answer);
  EXPECT_EQ(deleteCallError(GetParam().error), GetParam().deletion);
}

INSTANTIATE_TEST_SUITE_P(Statuses, CallErrors, ::testing::ValuesIn(errorCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

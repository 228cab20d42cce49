/*
 * Feeds JSON events to an AppEventDispatcher and checks what comes out: pulse beats, feature
 * handlers, notices, stored browser frames and resync steps. Pulse listeners and recording
 * handlers append to one shared log, so a single comparison covers both which calls were made and
 * in what order. Time comes from a fake clock, so throttled work moves on when a test advances it.
 * The later tests register a small event kind of their own on a bare registry to check reading,
 * failure isolation, oversized events and throttling. The last ones exercise EventPulse by itself
 * and a dispatcher whose registry is empty.
 */
#include "features/events/presentation/app_event_dispatcher.h"

#include <gtest/gtest.h>

#include "core/di/core_providers.h"
#include "core/utils/json.h"
#include "core/utils/log.h"
#include "events_fixture.h"
#include "fake_features.h"
#include "features/browser/presentation/providers/browser_frame_provider.h"
#include "features/events/presentation/event_pulse.h"
#include "features/events/presentation/events_controller.h"
#include "features/events/presentation/notice_provider.h"

namespace {

class DispatcherFixture {
 protected:
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<FakeAuthService> auth = std::make_shared<FakeAuthService>();
  std::shared_ptr<FakeFeatures> features = std::make_shared<FakeFeatures>();
  // The features' kinds of event with recording handlers, and the real frame state and notices,
  // which these tests read.
  std::shared_ptr<LiveEvents> events = [this] {
    // Members are built in the order they are declared, so `features` above must stay ahead of
    // this initializer, and `events` ahead of the dispatcher that takes it.
    auto registered = features->events();
    registerBrowserFrameEvents(*registered);
    return registered;
  }();
  ProviderContainer container{{
      bind(clockProvider, clock),
      bind(authServiceProvider, auth),
  }};
  // Held by pointer so that a test can destroy the dispatcher early while the clock and container
  // live on.
  std::unique_ptr<AppEventDispatcher> dispatcher =
      std::make_unique<AppEventDispatcher>(container, events);
  std::vector<std::function<void()>> unsubscribe;

  DispatcherFixture() {
    // Signing in comes before anything is read from the container, so the state the tests build up
    // belongs to u1 and can be compared with what a later sign-in leaves.
    auth->signIn("u1");
    auto pulse = container.read(eventPulseProvider);
    // Just c1 and c2 have a listener. A beat for another conversation, such as c9, leaves no entry
    // in the log, so a row without a "pulse:" entry does not by itself prove that no beat was
    // sent.
    for (const char* id : {"c1", "c2"})
      unsubscribe.push_back(
          pulse->listen(id, [this, id] { features->log.push_back(std::string("pulse:") + id); }));
  }
  ~DispatcherFixture() {
    // This body runs before the members are destroyed, so the container and the log the callbacks
    // write to still exist here.
    for (auto& u : unsubscribe) u();
  }

  void dispatch(const char* json) { dispatcher->dispatch(AppEvent::fromJson(Json::parse(json))); }
};

// Which conversation each event goes to, read once from its envelope and data.
struct RouteCase {
  const char* name;
  const char* event;
  // The whole expected log in order. An empty list means that neither a listened-to pulse nor a
  // recording handler was reached.
  std::vector<std::string> calls;
};

// GoogleTest finds this overload by argument type and prints the row's name in a failure in place
// of the raw bytes of the struct.
void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }

class DispatcherRoutes : public DispatcherFixture, public ::testing::TestWithParam<RouteCase> {};

// Comparing the complete log, not searching it, also catches an extra call and a handler that runs
// ahead of the beat.
TEST_P(DispatcherRoutes, BeatThePulseThenReachTheHandlers) {
  const auto& c = GetParam();
  dispatch(c.event);
  EXPECT_EQ(features->log, c.calls);
}

// The pulse and the handler can take their ids from different places. A conversation.deleted with
// just data.id "c1" reaches its handler as c1 but beats nothing, while conversation.updated beats
// c1 from the same field. A deletion without any id still reaches its handler, with an empty id,
// whereas an update without one is dropped. For task.updated, data.conversationId is enough for
// the beat but not for the handler, which needs the envelope's id.
const RouteCase kRoutes[] = {
    {"DeltaToItsConversation",
     R"({"seq":1,"type":"message.delta","conversationId":"c1","data":{"conversationId":"c2"}})",
     {"pulse:c1", "message.delta:c1"}},
    {"DeltaIdFromData",
     R"({"seq":1,"type":"message.delta","data":{"conversationId":"c1"}})",
     {"pulse:c1", "message.delta:c1"}},
    {"DeltaWithoutAConversation", R"({"seq":1,"type":"message.delta","data":{"id":"m"}})", {}},
    {"CreatedMessage",
     R"({"type":"message.created","conversationId":"c1"})",
     {"pulse:c1", "message.created:c1"}},
    {"UpdatedMessage",
     R"({"type":"message.updated","conversationId":"c2"})",
     {"pulse:c2", "message.updated:c2"}},
    {"ConversationUpdatedUsesTheRecordsId",
     R"({"type":"conversation.updated","data":{"id":"c1","title":"T"}})",
     {"pulse:c1", "conversation.updated:c1"}},
    {"ConversationUpdatedThatIsNotARecord", R"({"type":"conversation.updated","data":"c1"})", {}},
    {"ConversationUpdatedWithoutAnId",
     R"({"type":"conversation.updated","data":{"id":"","title":"T"}})",
     {}},
    {"ConversationDeletedByDataId",
     R"({"type":"conversation.deleted","data":{"id":"c1"}})",
     {"conversation.deleted:c1"}},
    {"ConversationDeletedEnvelopeWins",
     R"({"type":"conversation.deleted","conversationId":"c2","data":{"id":"c1"}})",
     {"pulse:c2", "conversation.deleted:c2"}},
    {"ConversationDeletedWithoutAnyId",
     R"({"type":"conversation.deleted"})",
     {"conversation.deleted:"}},
    {"FrameWithoutConversationChangesNothing",
     R"({"type":"browser.frame","data":{"frameId":"f"}})",
     {}},
    {"FrameWithoutEnvelopeStillBeatsTheDataConversation",
     R"({"type":"browser.frame","data":{"conversationId":"c1","frameId":"f"}})",
     {"pulse:c1"}},
    {"TaskUpdated",
     R"({"type":"task.updated","conversationId":"c1","data":{}})",
     {"pulse:c1", "task.updated:c1"}},
    {"TaskUpdatedNeedsTheEnvelopeId",
     R"({"type":"task.updated","data":{"conversationId":"c1"}})",
     {"pulse:c1"}},
    {"TaskStep",
     R"({"type":"task.step","conversationId":"c1","data":{"taskId":"t"}})",
     {"pulse:c1", "task.step:c1"}},
    {"WorkspaceUpdatedTakesTheTasksConversation",
     R"({"type":"workspace.updated","data":{"task":{"conversationId":"c3"}}})",
     {"workspace.updated:c3"}},
    {"WorkspaceUpdatedWithoutAnyId", R"({"type":"workspace.updated","data":{"task":"c3"}})", {}},
    {"WorkspaceStep",
     R"({"type":"workspace.step","conversationId":"c1"})",
     {"pulse:c1", "workspace.step:c1"}},
    {"WorkspaceStepNeedsTheEnvelopeId",
     R"({"type":"workspace.step","data":{"conversationId":"c9"}})",
     {}},
    {"UnknownTypeOnlyBeats", R"({"type":"something.new","conversationId":"c2"})", {"pulse:c2"}},
};

// The row name becomes part of the test name, so it must be unique in the table and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, DispatcherRoutes, ::testing::ValuesIn(kRoutes),
                         [](const auto& info) { return std::string(info.param.name); });

class DispatcherTest : public DispatcherFixture, public ::testing::Test {};

// Two differently malformed records, a list and an object without an id, share one warning: the
// dispatcher does not repeat it for the second.
TEST_F(DispatcherTest, AConversationWithoutAnIdIsLoggedOnce) {
  LogCapture log;
  dispatch(R"({"type":"conversation.updated","data":[]})");
  dispatch(R"({"type":"conversation.updated","data":{"title":"T"}})");
  EXPECT_TRUE(features->log.empty());
  EXPECT_EQ(log.lines().size(), 1);
  EXPECT_TRUE(log.contains("[events] conversation.updated without a conversation id"));
}

// Listening does not report the value already there, so the three dispatches account for exactly
// three entries.
TEST_F(DispatcherTest, NotifySetsANoticeEachTime) {
  std::vector<std::optional<AppNotice>> seen;
  auto sub = container.listen(noticeProvider,
                              [&](const std::optional<AppNotice>& n) { seen.push_back(n); });
  dispatch(R"({"type":"notify","data":{"title":"Done","body":"Booked."}})");
  // Without data both texts read as empty, and the notice is still set.
  dispatch(R"({"type":"notify"})");
  dispatch(R"({"type":"notify"})");
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], (AppNotice{"Done", "Booked."}));
  EXPECT_EQ(seen[1], (AppNotice{"", ""}));
  EXPECT_EQ(seen[2], seen[1]);  // an equal notice is still a new one
}

// The first frame of a conversation is stored at once and opens a 500 ms window; frames arriving
// inside it replace each other, and the newest is stored when it closes. Each conversation has its
// own window.
TEST_F(DispatcherTest, FramesOfAConversationAreThrottledToTwoASecond) {
  using namespace std::chrono_literals;
  std::map<QString, std::vector<QString>> stored;
  std::vector<Subscription> subs;
  // `id` is captured by value because the loop variable is gone by the time a frame arrives;
  // `stored` outlives the subscriptions, being declared before them.
  for (const QString id : {"c1", "c2"})
    subs.push_back(container.listen(browserFrameProvider(id),
                                    [&stored, id](const std::optional<BrowserFrame>& f) {
                                      if (f) stored[id].push_back(f->frameId);
                                    }));
  for (int i = 1; i <= 10; ++i) {
    // `arg` replaces both %1 markers with the same number, so i = 3 gives frameId "f3" and step 3.
    // That lets the step show later which frame was kept.
    dispatch(
        QStringLiteral(
            R"({"type":"browser.frame","conversationId":"c1","data":{"frameId":"f%1","url":"https://x","step":%1}})")
            .arg(i)
            .toUtf8()
            .constData());
    // Sent at 40 ms, inside the window c1 opened at 0 ms.
    if (i == 5)
      dispatch(R"({"type":"browser.frame","conversationId":"c2","data":{"frameId":"g1"}})");
    clock->advance(10ms);
  }
  EXPECT_EQ(stored["c1"], (std::vector<QString>{"f1"}));
  EXPECT_EQ(stored["c2"], (std::vector<QString>{"g1"}));  // not held up by c1
  // The ten steps of 10 ms brought the clock to 100 ms; 400 ms more reach 500 ms, where f10, the
  // last of the nine waiting frames, is stored.
  clock->advance(400ms);
  EXPECT_EQ(stored["c1"], (std::vector<QString>{"f1", "f10"}));
  const auto frame = container.readState(browserFrameProvider("c1"));
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->step, 10);
  EXPECT_EQ(frame->url, "https://x");
  // With nothing waiting, a further second stores nothing: the last frame is not sent again.
  clock->advance(1s);
  EXPECT_EQ(stored["c1"].size(), 2u);
}

// f1 passes straight through and f2 waits for the window to close. Disposing must drop f2 and
// cancel its timer, or it would be stored during the following second.
TEST_F(DispatcherTest, DisposeDropsAWaitingFrame) {
  using namespace std::chrono_literals;
  dispatch(R"({"type":"browser.frame","conversationId":"c1","data":{"frameId":"f1"}})");
  dispatch(R"({"type":"browser.frame","conversationId":"c1","data":{"frameId":"f2"}})");
  dispatcher->dispose();
  clock->advance(1s);
  EXPECT_EQ(container.readState(browserFrameProvider("c1"))->frameId, "f1");
  EXPECT_EQ(clock->pendingCount(), 0);
}

// The frame is there under u1 and gone for the same conversation id once u2 signs in, so one
// user's browser state is not shown to the next.
TEST_F(DispatcherTest, FrameStateStartsOverForANewUser) {
  dispatch(R"({"type":"browser.frame","conversationId":"c1","data":{"frameId":"f1"}})");
  auto sub = container.keep(browserFrameProvider("c1"));
  EXPECT_TRUE(container.readState(browserFrameProvider("c1")));
  auth->signIn("u2");
  EXPECT_FALSE(container.readState(browserFrameProvider("c1")));
}

// Here the dispatcher is destroyed without a call to dispose. The timer holding f2 has to go with
// it, since it would otherwise fire for an object that no longer exists.
TEST_F(DispatcherTest, ADispatcherThatGoesStopsItsThrottles) {
  dispatch(R"({"type":"browser.frame","conversationId":"c1","data":{"frameId":"f1"}})");
  dispatch(R"({"type":"browser.frame","conversationId":"c1","data":{"frameId":"f2"}})");
  dispatcher.reset();
  EXPECT_EQ(clock->pendingCount(), 0);
}

TEST_F(DispatcherTest, PulseBeatsBeforeTheHandlersRun) {
  dispatch(R"({"type":"message.delta","conversationId":"c1"})");
  EXPECT_EQ(features->log, (std::vector<std::string>{"pulse:c1", "message.delta:c1"}));
}

// An exception from a pulse listener passes out of dispatch. Handlers are treated differently:
// their exceptions are caught and logged, as the LiveEventsTest cases show.
TEST_F(DispatcherTest, PulseFailuresReachTheCaller) {
  auto failing = container.read(eventPulseProvider)->listen("c1", [] {
    throw std::runtime_error("watchdog broke");
  });
  EXPECT_THROW(dispatch(R"({"type":"message.delta","conversationId":"c1"})"), std::runtime_error);
  failing();
}

// The resync steps run in registration order with the stream's flags, and only after a gap.
struct ResyncCase {
  const char* name;
  bool resumed;
  bool resync;
  // Expected log. The first entry comes from the step that FakeFeatures registers and spells out
  // the flags it was given; "second" comes from the step the test adds.
  std::vector<std::string> calls;
};

void PrintTo(const ResyncCase& c, std::ostream* os) { *os << c.name; }

class DispatcherResync : public DispatcherFixture, public ::testing::TestWithParam<ResyncCase> {};

TEST_P(DispatcherResync, RunsEveryStepAfterAGap) {
  const auto& c = GetParam();
  // Added after the dispatcher was built, yet it must still run: the dispatcher shares the
  // registry and does not work from a list taken at construction.
  events->onResync(
      [this](ProviderContainer&, const StreamResync&) { features->log.push_back("second"); });
  dispatcher->resync(c.resumed, c.resync);
  EXPECT_EQ(features->log, c.calls);
}

// With both flags false there was no gap, so nothing runs, not even the added step. Either flag
// alone is enough, and the step is told which one it was: both set gives "resync:resumed:resync".
const ResyncCase kResyncs[] = {
    {"FirstConnectionReloadsNothing", false, false, {}},
    {"LaterConnection", true, false, {"resync:resumed", "second"}},
    {"ServiceAsksForResync", false, true, {"resync:resync", "second"}},
    {"Both", true, true, {"resync:resumed:resync", "second"}},
};

INSTANTIATE_TEST_SUITE_P(Table, DispatcherResync, ::testing::ValuesIn(kResyncs),
                         [](const auto& info) { return std::string(info.param.name); });

// A kind of event of these tests' own, which counts its readings. Its data's `text` is what the
// handlers get; without one the event names nothing, and `broken` makes it unreadable.
struct Probe {
  QString text;
};
// A plain function pointer reads the probe and can carry no state, so the count lives at namespace
// scope and SetUp has to reset it for each test.
int probeReadings = 0;
// The two ways to fail are kept apart: an exception is logged as an unreadable event, while
// nullopt means a well-formed event that names nothing and leads to the kind's own message.
std::optional<Probe> readProbe(const AppEvent& event) {
  ++probeReadings;
  if (event.data.contains("broken")) throw std::runtime_error("not a probe");
  const QString text = readString(event.data, "text");
  if (text.isEmpty()) return std::nullopt;
  return Probe{text};
}
// The third argument is the text logged when the reader returns nullopt.
const LiveEvent<Probe> probeEvent{"probe", &readProbe, "probe without a text"};
// Same type name and reader as probeEvent but a separate kind, which OneTypeHasOneKind uses to
// provoke a clash.
const LiveEvent<Probe> otherProbeEvent{"probe", &readProbe};

class LiveEventsTest : public ::testing::Test {
 protected:
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  ProviderContainer container{{bind(clockProvider, clock)}};
  std::shared_ptr<LiveEvents> events = std::make_shared<LiveEvents>();
  std::vector<std::string> calls;

  void SetUp() override { probeReadings = 0; }
  // The handler keeps the pointer, not a copy of the text, so `name` must outlive the registry's
  // use of it; the tests pass string literals.
  void handle(const char* name) {
    events->on(probeEvent, [this, name](ProviderContainer&, const Probe& p) {
      calls.push_back(name + (":" + p.text.toStdString()));
    });
  }
  void dispatch(AppEventDispatcher& dispatcher, const char* data) {
    dispatcher.dispatch(AppEvent::fromJson(
        Json{{"type", "probe"}, {"data", Json::parse(data)}, {"conversationId", "c1"}}));
  }
};

// A handler that throws between two others must not stop the third. The event is read once and
// that one Probe serves all three handlers, so the count is 1 and not 3.
TEST_F(LiveEventsTest, EveryHandlerGetsTheOneReadingInTheOrderRegistered) {
  handle("first");
  events->on(probeEvent, [](ProviderContainer&, const Probe&) {
    throw std::runtime_error("the second feature broke");
  });
  handle("third");
  AppEventDispatcher dispatcher(container, events);
  LogCapture log;
  dispatch(dispatcher, R"({"text":"a"})");
  EXPECT_EQ(calls, (std::vector<std::string>{"first:a", "third:a"}));
  EXPECT_EQ(probeReadings, 1);
  EXPECT_EQ(log.lines(), QStringList{"[events] handler failed for probe: std::runtime_error: the "
                                     "second feature broke"});
}

// The first event throws in the reader; the other two yield nullopt. That makes three failures but
// two log lines, because the "without a text" message is given once per dispatcher.
TEST_F(LiveEventsTest, AnEventThatCannotBeReadOrNamesNothingReachesNoHandler) {
  handle("only");
  AppEventDispatcher dispatcher(container, events);
  LogCapture log;
  dispatch(dispatcher, R"({"broken":true})");
  dispatch(dispatcher, R"({})");
  dispatch(dispatcher, R"({"text":""})");
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(log.lines(),
            (QStringList{"[events] could not read probe: std::runtime_error: not a probe",
                         "[events] probe without a text"}));
  // Said once per stream: the next stream says it again.
  AppEventDispatcher next(container, events);
  dispatch(next, R"({})");
  EXPECT_EQ(log.lines().size(), 3);
}

// Registering a second kind for a type already taken fails at once with std::logic_error, even
// though both kinds produce a Probe.
TEST_F(LiveEventsTest, OneTypeHasOneKind) {
  handle("first");
  EXPECT_THROW(events->on(otherProbeEvent, [](ProviderContainer&, const Probe&) {}),
               std::logic_error);
}

// The failing step is registered first, so "next" can appear just when its exception was caught
// and logged and the loop went on.
TEST_F(LiveEventsTest, AFailingResyncStepLeavesTheOthersToRun) {
  events->onResync(
      [](ProviderContainer&, const StreamResync&) { throw std::runtime_error("reload broke"); });
  events->onResync([this](ProviderContainer&, const StreamResync&) { calls.push_back("next"); });
  AppEventDispatcher dispatcher(container, events);
  LogCapture log;
  dispatcher.resync(true, false);
  EXPECT_EQ(calls, std::vector<std::string>{"next"});
  EXPECT_TRUE(log.contains("[events] resync step failed: std::runtime_error: reload broke"));
}

// An oversized event goes to the kind's onTooLarge callback, which gets the outline and can reload
// that one record. A type without such a callback falls back to the resync steps.
TEST_F(LiveEventsTest, AnEventTooLargeToReadReloadsWhatItIsAboutOrWhatAGapWould) {
  handle("handler");
  events->onTooLarge(probeEvent, [this](ProviderContainer&, const AppEvent& outline) {
    calls.push_back("reload:" + readString(outline.data, "id").toStdString());
  });
  events->onResync([this](ProviderContainer&, const StreamResync& flags) {
    calls.push_back(flags.resync ? "resync" : "resumed");
  });
  AppEventDispatcher dispatcher(container, events);
  // The text "a" would make this a readable probe, so it is the tooLarge flag alone that keeps it
  // from the ordinary handler.
  AppEvent large = AppEvent::fromJson(
      Json{{"type", "probe"}, {"data", {{"id", "p1"}, {"text", "a"}, {"list", nullptr}}}});
  large.tooLarge = true;
  dispatcher.dispatch(large);
  // Its data is not whole: no handler gets it.
  EXPECT_EQ(calls, std::vector<std::string>{"reload:p1"});
  calls.clear();
  // Nothing is registered for this type. The step records "resync" and not "resumed", which shows
  // that the fallback runs with the resync flag set.
  large.type = "unknown";
  dispatcher.dispatch(large);
  EXPECT_EQ(calls, std::vector<std::string>{"resync"});
}

// The key is the first letter of the text, so a1, a2 and a3 share one window and b1 has another.
// a1 and b1 go through at once; a2 waits and is replaced by a3, which is delivered when the 100 ms
// end. The plain handler sees all four.
TEST_F(LiveEventsTest, ThrottledHandlersGetTheNewestPerKeyAndTheOthersEveryEvent) {
  using namespace std::chrono_literals;
  handle("every");
  events->onLatest(
      probeEvent, 100ms, [](const Probe& p) { return p.text.left(1); },
      [this](ProviderContainer&, const Probe& p) {
        calls.push_back("latest:" + p.text.toStdString());
      });
  AppEventDispatcher dispatcher(container, events);
  for (const char* data :
       {R"({"text":"a1"})", R"({"text":"a2"})", R"({"text":"b1"})", R"({"text":"a3"})"})
    dispatch(dispatcher, data);
  EXPECT_EQ(calls, (std::vector<std::string>{"every:a1", "latest:a1", "every:a2", "every:b1",
                                             "latest:b1", "every:a3"}));
  calls.clear();
  clock->advance(100ms);
  EXPECT_EQ(calls, std::vector<std::string>{"latest:a3"});
  // Four events, four readings: neither the second handler nor the delayed delivery reads an event
  // again.
  EXPECT_EQ(probeReadings, 4);
}

// The first callback removes the second while a beat is under way. The beat walks a copy of the
// list, so the second still runs this time and is missing from the next beat.
TEST(EventPulse, CallbacksInOrderOverACopy) {
  EventPulse pulse;
  std::vector<std::string> calls;
  // Declared ahead of the first listener, which captures it by reference. It has to be assigned
  // before the first beat, since calling an empty std::function throws.
  std::function<void()> second;
  auto first = pulse.listen("c1", [&] {
    calls.push_back("first");
    second();
  });
  second = pulse.listen("c1", [&] { calls.push_back("second"); });
  pulse.beat("c1");
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
  calls.clear();
  // The first callback calls `second` again here, so removing a listener that is already gone has
  // to do nothing.
  pulse.beat("c1");
  EXPECT_EQ(calls, (std::vector<std::string>{"first"}));

  first();
  EXPECT_FALSE(pulse.hasListeners("c1"));
  pulse.beat("c1");
  EXPECT_EQ(calls.size(), 1u);
  first();  // twice is harmless
  pulse.beat("nobody");
}

// The returned function may be called after the pulse is destroyed, so it must not reach into the
// pulse without knowing that it still exists.
TEST(EventPulse, UnsubscribeOutlivesThePulse) {
  std::function<void()> unsubscribe;
  {
    EventPulse pulse;
    unsubscribe = pulse.listen("c1", [] {});
  }
  unsubscribe();
}

}  // namespace

namespace {

// With an empty registry each unhandled type is reported once: the two call.updated events give
// one line, and foryou.updated gets its own.
TEST(DispatcherWithoutFeatures, SaysOncePerTypeThatNothingHandlesIt) {
  ProviderContainer container{{bind(clockProvider, std::make_shared<FakeClock>())}};
  auto dispatcher = std::make_shared<AppEventDispatcher>(container, std::make_shared<LiveEvents>());
  LogCapture log;
  for (const char* json : {R"({"type":"call.updated","data":{"callId":"k1"}})",
                           R"({"type":"call.updated","data":{"callId":"k2"}})",
                           R"({"type":"foryou.updated","data":{}})"})
    dispatcher->dispatch(AppEvent::fromJson(Json::parse(json)));
  // `filter` keeps the lines containing the text, so its size is the number of times the message
  // was logged.
  EXPECT_EQ(log.lines().filter("nothing in this build handles call.updated").size(), 1);
  EXPECT_EQ(log.lines().filter("nothing in this build handles foryou.updated").size(), 1);
}

}  // namespace

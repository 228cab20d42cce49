#include "features/events/presentation/app_event_dispatcher.h"

#include <gtest/gtest.h>

#include "core/di/core_providers.h"
#include "core/utils/log.h"
#include "events_fixture.h"
#include "fake_features.h"
#include "features/browser/presentation/providers/browser_frame_provider.h"
#include "features/events/presentation/event_pulse.h"
#include "features/events/presentation/events_controller.h"

using namespace std::chrono_literals;

namespace {

const Provider<AppEventDispatcher> dispatcherUnderTest([](Ref& ref) {
  return std::make_shared<AppEventDispatcher>(ref);
});

class DispatcherFixture {
 protected:
  // The fakes, and the real frame state, which these tests read.
  std::shared_ptr<EventTargets> targetsWithFrames() {
    auto targets = std::make_shared<EventTargets>(features->targets());
    registerBrowserFrameEvents(*targets);
    return targets;
  }
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<FakeAuthService> auth = std::make_shared<FakeAuthService>();
  std::shared_ptr<FakeFeatures> features = std::make_shared<FakeFeatures>();
  ProviderContainer container{{
      bind(clockProvider, clock),
      bind(authServiceProvider, auth),
      bind(eventTargetsProvider, targetsWithFrames()),
  }};
  std::shared_ptr<AppEventDispatcher> dispatcher = container.read(dispatcherUnderTest);
  std::vector<std::function<void()>> unsubscribe;

  DispatcherFixture() {
    auth->signIn("u1");
    auto pulse = container.read(eventPulseProvider);
    for (const char* id : {"c1", "c2"})
      unsubscribe.push_back(
          pulse->listen(id, [this, id] { features->log.push_back(std::string("pulse:") + id); }));
  }
  ~DispatcherFixture() {
    for (auto& u : unsubscribe) u();
  }

  void dispatch(const char* json) { dispatcher->dispatch(AppEvent::fromJson(Json::parse(json))); }
};

struct RouteCase {
  const char* name;
  const char* event;
  std::set<std::string> alive;
  std::vector<std::string> calls;
  bool pills = false;
};

void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }

class DispatcherRoutes : public DispatcherFixture, public ::testing::TestWithParam<RouteCase> {};

TEST_P(DispatcherRoutes, ReachOnlyLiveState) {
  const auto& c = GetParam();
  features->alive = c.alive;
  features->deckHasPills = c.pills;
  dispatch(c.event);
  EXPECT_EQ(features->log, c.calls);
}

const RouteCase kRoutes[] = {
    {"DeltaToItsThread",
     R"({"seq":1,"type":"message.delta","conversationId":"c1"})",
     {"thread:c1", "thread:c2"},
     {"pulse:c1", "thread:c1:applyEvent:message.delta"}},
    {"DeltaIdFromData",
     R"({"seq":1,"type":"message.delta","data":{"conversationId":"c1"}})",
     {"thread:c1"},
     {"pulse:c1", "thread:c1:applyEvent:message.delta"}},
    {"CreatedForAClosedThread",
     R"({"type":"message.created","conversationId":"c1"})",
     {},
     {"pulse:c1"}},
    {"UpdatedMessage",
     R"({"type":"message.updated","conversationId":"c2"})",
     {"thread:c2"},
     {"pulse:c2", "thread:c2:applyEvent:message.updated"}},
    {"ConversationUpdatedUsesTheRecordsId",
     R"({"type":"conversation.updated","data":{"id":"c1","title":"T"}})",
     {"list", "thread:c1"},
     {"pulse:c1", "list:upsert:c1", "thread:c1:applyEvent:conversation.updated"}},
    {"ConversationUpdatedWithoutList",
     R"({"type":"conversation.updated","data":{"id":"c1"}})",
     {"thread:c1"},
     {"pulse:c1", "thread:c1:applyEvent:conversation.updated"}},
    {"ConversationUpdatedThatIsNotARecord",
     R"({"type":"conversation.updated","data":"c1"})",
     {"list", "thread:c1"},
     {}},
    {"ConversationUpdatedWithoutAnId",
     R"({"type":"conversation.updated","data":{"id":"","title":"T"}})",
     {"list", "thread:c1"},
     {}},
    {"ConversationDeletedByDataId",
     R"({"type":"conversation.deleted","data":{"id":"c1"}})",
     {"list", "thread:c1"},
     {"list:remove:c1", "thread:c1:applyEvent:conversation.deleted"}},
    {"ConversationDeletedEnvelopeWins",
     R"({"type":"conversation.deleted","conversationId":"c2","data":{"id":"c1"}})",
     {"list"},
     {"pulse:c2", "list:remove:c2"}},
    {"ConversationDeletedWithoutAnyId",
     R"({"type":"conversation.deleted"})",
     {"list"},
     {"list:remove:"}},
    {"FrameWithoutConversationChangesNothing",
     R"({"type":"browser.frame","data":{"frameId":"f"}})",
     {"list", "thread:c1"},
     {}},
    {"FrameWithoutEnvelopeStillBeatsTheDataConversation",
     R"({"type":"browser.frame","data":{"conversationId":"c1","frameId":"f"}})",
     {},
     {"pulse:c1"}},
    {"TaskUpdatedToLiveTask",
     R"({"type":"task.updated","conversationId":"c1","data":{}})",
     {"task:c1"},
     {"pulse:c1", "task:c1:applyUpdated"}},
    {"TaskUpdatedWithoutTaskState",
     R"({"type":"task.updated","conversationId":"c1"})",
     {},
     {"pulse:c1"}},
    {"TaskUpdatedNeedsTheEnvelopeId",
     R"({"type":"task.updated","data":{"conversationId":"c1"}})",
     {"task:c1"},
     {"pulse:c1"}},
    {"TaskStep",
     R"({"type":"task.step","conversationId":"c1","data":{"taskId":"t"}})",
     {"task:c1"},
     {"pulse:c1", "task:c1:applyStep"}},
    {"WorkspaceUpdatedCreatesTheState",
     R"({"type":"workspace.updated","data":{"task":{"conversationId":"c3"}}})",
     {},
     {"workspace:c3:created", "workspace:c3:applyUpdated"}},
    {"WorkspaceUpdatedWithoutAnyId",
     R"({"type":"workspace.updated","data":{"task":"c3"}})",
     {},
     {}},
    {"WorkspaceStep",
     R"({"type":"workspace.step","conversationId":"c1"})",
     {},
     {"pulse:c1", "workspace:c1:created", "workspace:c1:applyStep"}},
    {"WorkspaceStepNeedsTheEnvelopeId",
     R"({"type":"workspace.step","data":{"conversationId":"c9"}})",
     {},
     {}},
    {"AppUpdated",
     R"({"type":"app.updated","data":{"slug":"gmail"}})",
     {"apps"},
     {"apps:upsert:gmail"}},
    {"AppUpdatedWithoutList", R"({"type":"app.updated","data":{"slug":"gmail"}})", {}, {}},
    {"AccountsReplacedWithReadableItems",
     R"({"type":"accounts.updated","data":{"items":[{"id":"a"},{"id":"b"},3]}})",
     {"accounts"},
     {"accounts:replaceAll:2"}},
    {"CallToListAndScreen",
     R"({"type":"call.updated","data":{"callId":"k1"}})",
     {"calls", "call:k1"},
     {"calls:upsert:k1", "call:k1:apply"}},
    {"CallOnlyOnScreen",
     R"({"type":"call.updated","data":{"callId":"k1"}})",
     {"call:k1"},
     {"call:k1:apply"}},
    {"UnreadableCallIsDropped",
     R"({"type":"call.updated","data":{"broken":true}})",
     {"calls", "call:k1"},
     {}},
    {"ForYouUpdated", R"({"type":"foryou.updated"})", {"foryou"}, {"foryou:refresh"}},
    {"ForYouUpdatedWithoutDeck", R"({"type":"foryou.updated"})", {}, {}},
    {"InvitesWithoutPillsOnlyInvalidate",
     R"({"type":"foryou.invites"})",
     {"foryou"},
     {"meetings:invalidate"}},
    {"InvitesWithPillsRefreshTheDeck",
     R"({"type":"foryou.invites"})",
     {"foryou"},
     {"meetings:invalidate", "foryou:refresh"},
     true},
    {"UnknownTypeOnlyBeats",
     R"({"type":"something.new","conversationId":"c2"})",
     {"list", "thread:c2"},
     {"pulse:c2"}},
};

INSTANTIATE_TEST_SUITE_P(Table, DispatcherRoutes, ::testing::ValuesIn(kRoutes),
                         [](const auto& info) { return std::string(info.param.name); });

class DispatcherTest : public DispatcherFixture, public ::testing::Test {};

TEST_F(DispatcherTest, UnreadableCallIsLogged) {
  LogCapture log;
  dispatch(R"({"type":"call.updated","data":{"broken":true}})");
  EXPECT_TRUE(log.contains("call.updated not read: std::runtime_error: not a call"));
}

TEST_F(DispatcherTest, AConversationWithoutAnIdIsLoggedOnce) {
  features->alive = {"list"};
  LogCapture log;
  dispatch(R"({"type":"conversation.updated","data":[]})");
  dispatch(R"({"type":"conversation.updated","data":{"title":"T"}})");
  EXPECT_TRUE(features->log.empty());
  EXPECT_EQ(log.lines().size(), 1);
  EXPECT_TRUE(log.contains("[events] conversation.updated without a conversation id"));
}

TEST_F(DispatcherTest, NotifySetsANoticeEachTime) {
  std::vector<std::optional<AppNotice>> seen;
  auto sub = container.listen(noticeProvider,
                              [&](const std::optional<AppNotice>& n) { seen.push_back(n); });
  dispatch(R"({"type":"notify","data":{"title":"Done","body":"Booked."}})");
  dispatch(R"({"type":"notify"})");
  dispatch(R"({"type":"notify"})");
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], (AppNotice{"Done", "Booked."}));
  EXPECT_EQ(seen[1], (AppNotice{"", ""}));
  EXPECT_EQ(seen[2], seen[1]);  // an equal notice is still a new one
}

TEST_F(DispatcherTest, FramesOfAConversationAreThrottledToTwoASecond) {
  std::map<QString, std::vector<QString>> stored;
  std::vector<Subscription> subs;
  for (const QString id : {"c1", "c2"})
    subs.push_back(container.listen(browserFrameProvider(id),
                                    [&stored, id](const std::optional<BrowserFrame>& f) {
                                      if (f) stored[id].push_back(f->frameId);
                                    }));
  for (int i = 1; i <= 10; ++i) {
    dispatch(
        QStringLiteral(
            R"({"type":"browser.frame","conversationId":"c1","data":{"frameId":"f%1","url":"https://x","step":%1}})")
            .arg(i)
            .toUtf8()
            .constData());
    if (i == 5)
      dispatch(R"({"type":"browser.frame","conversationId":"c2","data":{"frameId":"g1"}})");
    clock->advance(10ms);
  }
  EXPECT_EQ(stored["c1"], (std::vector<QString>{"f1"}));
  EXPECT_EQ(stored["c2"], (std::vector<QString>{"g1"}));  // not held up by c1
  clock->advance(400ms);
  EXPECT_EQ(stored["c1"], (std::vector<QString>{"f1", "f10"}));
  const auto frame = container.readState(browserFrameProvider("c1"));
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->step, 10);
  EXPECT_EQ(frame->url, "https://x");
  clock->advance(1s);
  EXPECT_EQ(stored["c1"].size(), 2u);
}

TEST_F(DispatcherTest, DisposeDropsAWaitingFrame) {
  dispatch(R"({"type":"browser.frame","conversationId":"c1","data":{"frameId":"f1"}})");
  dispatch(R"({"type":"browser.frame","conversationId":"c1","data":{"frameId":"f2"}})");
  dispatcher->dispose();
  clock->advance(1s);
  EXPECT_EQ(container.readState(browserFrameProvider("c1"))->frameId, "f1");
  EXPECT_EQ(clock->pendingCount(), 0);
}

TEST_F(DispatcherTest, FrameStateStartsOverForANewUser) {
  dispatch(R"({"type":"browser.frame","conversationId":"c1","data":{"frameId":"f1"}})");
  auto sub = container.keep(browserFrameProvider("c1"));
  EXPECT_TRUE(container.readState(browserFrameProvider("c1")));
  auth->signIn("u2");
  EXPECT_FALSE(container.readState(browserFrameProvider("c1")));
}

TEST_F(DispatcherTest, PulseBeatsBeforeTheTargetRuns) {
  features->alive = {"thread:c1"};
  dispatch(R"({"type":"message.delta","conversationId":"c1"})");
  ASSERT_EQ(features->log.size(), 2u);
  EXPECT_EQ(features->log.front(), "pulse:c1");
}

TEST_F(DispatcherTest, TargetFailuresReachTheCaller) {
  auto failing = container.read(eventPulseProvider)->listen("c1", [] {
    throw std::runtime_error("watchdog broke");
  });
  EXPECT_THROW(dispatch(R"({"type":"message.delta","conversationId":"c1"})"), std::runtime_error);
  failing();
}

struct ResyncCase {
  const char* name;
  bool resumed;
  bool resync;
  std::optional<QString> open;
  bool taskHeld;
  std::vector<std::string> calls;
};

void PrintTo(const ResyncCase& c, std::ostream* os) { *os << c.name; }

class DispatcherResync : public DispatcherFixture, public ::testing::TestWithParam<ResyncCase> {};

TEST_P(DispatcherResync, ReloadsWhatMayHaveMissedEvents) {
  const auto& c = GetParam();
  features->alive = {"list", "thread:c1", "task:c1", "apps", "accounts", "foryou", "calls"};
  features->openConversation = c.open;
  features->taskHeld = c.taskHeld;
  dispatcher->resync(c.resumed, c.resync);
  EXPECT_EQ(features->log, c.calls);
}

const ResyncCase kResyncs[] = {
    {"FirstConnectionReloadsNothing", false, false, "c1", true, {}},
    {"LaterConnection",
     true,
     false,
     "c1",
     true,
     {"list:refresh", "thread:c1:refresh", "task:c1:refreshSoon:now", "workspace:c1:created",
      "workspace:c1:load", "foryou:refresh", "calls:refresh"}},
    {"ServiceAsksForResync",
     false,
     true,
     "c1",
     true,
     {"list:refresh", "thread:c1:refresh", "task:c1:refreshSoon:now", "workspace:c1:created",
      "workspace:c1:load", "apps:refresh", "accounts:refresh", "foryou:refresh", "calls:refresh"}},
    {"TaskStateWithoutTask",
     true,
     false,
     "c1",
     false,
     {"list:refresh", "thread:c1:refresh", "workspace:c1:created", "workspace:c1:load",
      "foryou:refresh", "calls:refresh"}},
    {"NothingOpen",
     true,
     false,
     std::nullopt,
     true,
     {"list:refresh", "foryou:refresh", "calls:refresh"}},
    {"EmptyOpenIdLoadsNoWorkspace",
     true,
     false,
     "",
     true,
     {"list:refresh", "foryou:refresh", "calls:refresh"}},
};

INSTANTIATE_TEST_SUITE_P(Table, DispatcherResync, ::testing::ValuesIn(kResyncs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EventPulse, CallbacksInOrderOverACopy) {
  EventPulse pulse;
  std::vector<std::string> calls;
  std::function<void()> second;
  auto first = pulse.listen("c1", [&] {
    calls.push_back("first");
    second();
  });
  second = pulse.listen("c1", [&] { calls.push_back("second"); });
  pulse.beat("c1");
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
  calls.clear();
  pulse.beat("c1");
  EXPECT_EQ(calls, (std::vector<std::string>{"first"}));

  first();
  EXPECT_FALSE(pulse.hasListeners("c1"));
  pulse.beat("c1");
  EXPECT_EQ(calls.size(), 1u);
  first();  // twice is harmless
  pulse.beat("nobody");
}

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

TEST(DispatcherWithoutFeatures, SaysOncePerTypeThatNothingHandlesIt) {
  ProviderContainer container{{bind(clockProvider, std::make_shared<FakeClock>())}};
  auto dispatcher = container.read(dispatcherUnderTest);
  LogCapture log;
  for (const char* json : {R"({"type":"call.updated","data":{"callId":"k1"}})",
                           R"({"type":"call.updated","data":{"callId":"k2"}})",
                           R"({"type":"foryou.updated","data":{}})"})
    dispatcher->dispatch(AppEvent::fromJson(Json::parse(json)));
  EXPECT_EQ(log.lines().filter("nothing in this build handles call.updated").size(), 1);
  EXPECT_EQ(log.lines().filter("nothing in this build handles foryou.updated").size(), 1);
}

}  // namespace

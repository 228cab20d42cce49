/*
 * Drives the countdown of a pending send, its buttons and the polling that follows a send, all
 * against a fake service and a fake clock. Each test stores a send in the service and gives the
 * view the same record, then advances time or presses a button and checks both the view and the
 * requests counted. A reply scripted with enqueue has to be in place before the action that asks
 * for it. Held replies keep a read open so that a press can overlap it. The last test needs no
 * service and checks only when the map of card sends reports a change.
 */
#include "features/sends/presentation/providers/send_countdown.h"

#include <gtest/gtest.h>

#include "features/conversations/conversations_fixture.h"

namespace {

class SendCountdownTest : public ConversationsServiceFixture {
 protected:
  std::shared_ptr<SendsApi> sends = std::make_shared<SendsApi>(api);

  // Puts one record both in the service's store and, through PendingSend::parse, in the caller's
  // hands, so the two sides start equal. The time is relative to the fake clock: 30s is still to
  // come and -1s is already due. The note key is left out altogether when none is given.
  PendingSend addSend(const std::string& id, const std::string& state, std::chrono::seconds in,
                      std::optional<std::string> note = std::nullopt) {
    Json send = {{"id", id},
                 {"at", clock->now().addSecs(in.count()).toString(Qt::ISODateWithMs).toStdString()},
                 {"seconds", 30},
                 {"to", "Asha"},
                 {"text", "Late, see you at eight."},
                 {"state", state}};
    if (note) send["note"] = *note;
    store.addSend(send);
    return *PendingSend::parse(send);
  }
  // One tick of the view, and the read it may have started, to its end.
  void tick(SendCountdown& view) {
    // Waiting for the read to end before the next tick keeps one slow reply from swallowing later
    // reads and upsetting the counts.
    clock->advance(SendCountdown::kTick);
    ASSERT_TRUE(runUntil([&] { return !view.busy(); }));
  }
  std::string sendPath(const std::string& id, const std::string& action = "") {
    return "/v1/sends/" + id + action;
  }
};

TEST_F(SendCountdownTest, ADueSendIsReadAboutOnceASecondAtMost61Times) {
  using namespace std::chrono_literals;
  SendCountdown view(clock, sends, addSend("s1", "waiting", -1s), false);
  EXPECT_TRUE(view.ticking());
  EXPECT_EQ(view.drained(), 0);
  tick(view);
  EXPECT_EQ(service.count("GET", sendPath("s1")), 1);  // the first tick reads at once
  // A tick is 200 ms, as 75 of them make 15 s below. With the first, these 401 ticks cover about
  // 80 s, well past the 61 reads allowed, so the count shows the limit and not the end of the
  // loop.
  for (int i = 0; i < 400; ++i) tick(view);
  EXPECT_EQ(service.count("GET", sendPath("s1")), 61);
  // The view gives up ticking once its reads are spent, even though the send never left the
  // waiting state.
  EXPECT_FALSE(view.ticking());
  EXPECT_EQ(view.statusLine(), "Sending to Asha…");
}

TEST_F(SendCountdownTest, NothingIsReadBeforeTheSendIsDueAndTheBarDrains) {
  using namespace std::chrono_literals;
  SendCountdown view(clock, sends, addSend("s2", "waiting", 30s), false);
  EXPECT_NEAR(view.drained(), 1.0, 0.01);
  for (int i = 0; i < 75; ++i) tick(view);  // 15 s
  // Half of the 30 seconds have passed, so the bar stands at 0.5.
  EXPECT_NEAR(view.drained(), 0.5, 0.01);
  EXPECT_EQ(service.count("GET", sendPath("s2")), 0);
}

TEST_F(SendCountdownTest, StopNowAndAgainFollowTheServicesReply) {
  using namespace std::chrono_literals;
  bool edited = false;
  SendCountdown view(clock, sends, addSend("s3", "waiting", 30s), false, [&] { edited = true; });
  // Asks the view afresh on each call, because the set of buttons changes with the send's state:
  // three while waiting, two once stopped, none once sent.
  auto labels = [&] {
    QStringList out;
    for (const SendButton& b : view.buttons()) out << b.label;
    return out;
  };
  EXPECT_EQ(labels(), QStringList({"Send now", "Edit", "✕ Stop"}));
  call(view.stop());
  EXPECT_EQ(view.send().state, SendState::stopped);
  EXPECT_FALSE(view.ticking());
  EXPECT_EQ(labels(), QStringList({"Send again", "Edit"}));
  call(view.again());
  EXPECT_EQ(view.send().state, SendState::waiting);
  EXPECT_TRUE(view.ticking());
  call(view.now());
  EXPECT_EQ(view.send().state, SendState::sent);
  EXPECT_TRUE(labels().isEmpty());
  // Stopping, sending again and sending now must not run the edit callback.
  EXPECT_FALSE(edited);
}

TEST_F(SendCountdownTest, EditEntersOnlyOnceTheSendNoLongerWaits) {
  using namespace std::chrono_literals;
  bool edited = false;
  SendCountdown view(clock, sends, addSend("s4", "waiting", 30s), false, [&] { edited = true; });

  // A stop that fails leaves the message going out: no edit, the countdown stays.
  service.enqueue("POST", sendPath("s4", "/stop"), FakeService::Response::json(503, "{}"));
  call(view.edit());
  EXPECT_FALSE(edited);
  EXPECT_EQ(view.notice(), "Couldn't stop it. Try again.");
  EXPECT_EQ(view.send().state, SendState::waiting);
  EXPECT_TRUE(view.ticking());

  // A stop the service answers as still waiting is no stop either.
  const Json stillWaiting = {
      {"send", store.addSend(
                   {{"id", "s4"}, {"at", FakeConversations::isoNow(30s)}, {"state", "waiting"}})}};
  // The status is 200 this time, but the send inside still waits. The view has to go by the state
  // in the reply, not by the success of the request.
  service.enqueue("POST", sendPath("s4", "/stop"),
                  FakeService::Response::json(200, stillWaiting.dump()));
  call(view.edit());
  EXPECT_FALSE(edited);

  // No reply is scripted any more, so the fake service really stops the send. The callback runs
  // and the earlier notice is cleared.
  call(view.edit());
  EXPECT_TRUE(edited);
  EXPECT_EQ(view.send().state, SendState::stopped);
  EXPECT_EQ(view.notice(), std::nullopt);
  // One request for each edit: the refused one, the one answered as still waiting, and the one
  // that worked.
  EXPECT_EQ(service.count("POST", sendPath("s4", "/stop")), 3);
}

TEST_F(SendCountdownTest, ADoublePressOnSendAgainPostsOnce) {
  using namespace std::chrono_literals;
  SendCountdown view(clock, sends, addSend("s5", "failed", -5s, "No signal"), false);
  EXPECT_EQ(view.statusLine(), "Not sent: No signal");
  // The task starts running when it is made, so the view is busy before anything awaits it. The
  // second press comes in that gap and has to finish without a request of its own.
  auto first = view.again();
  EXPECT_TRUE(view.busy());
  for (const SendButton& b : view.buttons()) EXPECT_FALSE(b.enabled) << b.label.toStdString();
  call(view.again());
  call(std::move(first));
  EXPECT_EQ(service.count("POST", sendPath("s5", "/again")), 1);
  EXPECT_EQ(view.send().state, SendState::waiting);
}

TEST_F(SendCountdownTest, AReadLeavesTheButtonsAndThePressesAlone) {
  using namespace std::chrono_literals;
  SendCountdown view(clock, sends, addSend("s7", "waiting", -1s), false, [] {});
  int changes = 0;
  QObject::connect(&view, &SendCountdown::changed, [&] { ++changes; });
  FakeService::Response held = FakeService::Response::json(
      200,
      Json{{"send", {{"id", "s7"}, {"at", FakeConversations::isoNow(-1s)}, {"state", "waiting"}}}}
          .dump());
  // Keeps the read open for as long as the test needs to look at the view and press a button.
  held.hold = true;
  service.enqueue("GET", sendPath("s7"), held);
  // The clock is moved directly because the tick helper waits until the view is idle, which the
  // held reply prevents.
  clock->advance(SendCountdown::kTick);
  ASSERT_TRUE(runUntil([&] { return service.count("GET", sendPath("s7")) == 1; }));
  EXPECT_TRUE(view.busy());
  // A read makes the view busy but not acting, and the buttons are disabled only while it is
  // acting.
  EXPECT_FALSE(view.acting());
  EXPECT_EQ(changes, 1);  // the tick's own redraw, nothing for the read
  for (const SendButton& b : view.buttons()) EXPECT_TRUE(b.enabled) << b.label.toStdString();
  // The user's press is not swallowed by the read under way.
  auto stop = view.stop();
  EXPECT_TRUE(view.acting());
  for (const SendButton& b : view.buttons()) EXPECT_FALSE(b.enabled) << b.label.toStdString();
  service.releaseHeld();
  // The stop was started while the read was held. It is awaited only after the release, and the
  // single POST counted below shows that the press was neither lost nor sent twice.
  call(std::move(stop));
  ASSERT_TRUE(runUntil([&] { return !view.busy(); }));
  EXPECT_EQ(service.count("POST", sendPath("s7", "/stop")), 1);
}

TEST_F(SendCountdownTest, TheCompactLineUsesFixedEndings) {
  using namespace std::chrono_literals;
  SendCountdown view(clock, sends, addSend("s6", "waiting", 30s), true);
  // The last argument of true asks for the compact form, which offers only the stop button where
  // the full one shows three.
  ASSERT_EQ(view.buttons().size(), 1);
  EXPECT_EQ(view.buttons()[0].key, "send-stop");
  call(view.stop());
  EXPECT_EQ(view.statusLine(), "Stopped, not sent.");
}

TEST_F(SendCountdownTest, FollowingASendPollsUntilItEndsAndSaysHow) {
  using namespace std::chrono_literals;
  // One finished send and the toast it should bring. A failed send adds its note after a colon;
  // without a note the text is just "Not sent".
  struct Case {
    const char* id;
    const char* state;
    std::optional<std::string> note;
    std::optional<SendToast> toast;
  };
  const Case cases[] = {
      {"f1", "sent", std::nullopt, SendToast{SendToastTone::success, "✓ Sent to Asha"}},
      {"f2", "stopped", std::nullopt, SendToast{SendToastTone::info, "Stopped, not sent."}},
      {"f3", "failed", "No signal", SendToast{SendToastTone::error, "Not sent: No signal"}},
      {"f4", "failed", std::nullopt, SendToast{SendToastTone::error, "Not sent"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const PendingSend send = addSend(c.id, c.state, 10s, c.note);
    std::optional<SendToast> shown;
    const auto last =
        call(followCardSend(clock, sends, send, [&](const SendToast& t) { shown = t; }));
    // The service already holds the final state, so the first read ends the polling.
    EXPECT_EQ(service.count("GET", sendPath(c.id)), 1);
    EXPECT_EQ(shown, c.toast);
    ASSERT_TRUE(last);
  }

  // A send that never ends is polled the seconds until its time plus 60, then nothing is said.
  const PendingSend stuck = addSend("f5", "waiting", 10s);
  std::optional<SendToast> shown;
  const auto last =
      call(followCardSend(clock, sends, stuck, [&](const SendToast& t) { shown = t; }));
  // The send is due in 10 s, and 10 + 60 gives 70 reads, one for each second.
  EXPECT_EQ(service.count("GET", sendPath("f5")), 70);
  EXPECT_EQ(shown, std::nullopt);
  EXPECT_EQ(last->state, SendState::waiting);
}

TEST(CardSends, EveryChangeIsANewMap) {
  CardSendsNotifier notifier;
  int changes = 0;
  QObject::connect(&notifier, &NotifierBase::changed, [&] { ++changes; });
  PendingSend send;
  send.id = "s1";
  notifier.put("card-1", send);
  notifier.remove("card-2");
  notifier.remove("card-1");
  // Three calls bring two signals: the put and the removal of "card-1". Removing "card-2", which
  // was never there, changes nothing and stays silent.
  EXPECT_EQ(changes, 2);
  EXPECT_TRUE(notifier.state().isEmpty());
}

}  // namespace

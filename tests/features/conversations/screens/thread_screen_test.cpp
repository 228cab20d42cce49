// The thread screen over the fake service: sending and retrying, streaming, the listeners of the
// thread, the open-conversation id and stopping the assistant.
#include "features/conversations/presentation/screens/thread_screen.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/errors/detach.h"
#include "core/widgets/offline_message.h"
#include "features/calls/data/phone_contacts.h"
#include "features/calls/parts/contact_ask_chip.h"
#include "features/calls/presentation/providers/call_mode_provider.h"
#include "features/conversations/composer/chat_call_composer.h"
#include "features/conversations/composer/composer_parts.h"
#include "features/conversations/composer/home_header.h"
#include "features/conversations/presentation/providers/thread_watchdog.h"
#include "features/conversations/thread/thread_frame.h"
#include "features/conversations/thread/thread_view.h"
#include "thread_screen_fixture.h"

namespace {

// Runs the real thread screen over a fake service and a fake clock, and checks what the user would
// see or cause: rows, toasts, navigation and requests. A test fills the store, opens the screen,
// then taps, delivers live events or advances the clock, and lets the work settle before it reads
// the pane, its model or the container's providers. An answer meant for a certain request has to
// be queued before the tap that sends it. Rows are read through the model, from the oldest at the
// top to the newest at the bottom.
AppEvent event(const std::string& type, Json data, const std::string& conversation = "c1") {
  return AppEvent::fromJson(Json{
      {"seq", 1}, {"type", type}, {"conversationId", conversation}, {"data", std::move(data)}});
}

// The id tells cards apart: the same id with another status is a change to one card, a new id is
// another card.
Json card(const std::string& id, const std::string& status) {
  return Json{{"id", id},
              {"conversationId", "c1"},
              {"role", "card"},
              {"text", ""},
              {"createdAt", FakeConversations::isoNow()},
              {"card", {{"kind", "human_check"}, {"status", status}, {"title", "Prove it"}}}};
}

// The pointers are set by open(). A test that needs its own bindings or several screens builds
// them itself and does not call it.
class ThreadScreenTest : public ScreenOverServiceFixture {
 protected:
  ThreadScreen* screen = nullptr;
  ThreadPane* pane = nullptr;

  // The conversation is stored before the screen is made, so the first load finds it. The location
  // is set before that too, because the screen opens the live browser only while its own thread is
  // the current location.
  void open(const std::string& status = "idle") {
    addConversation("c1", status);
    startWindow();
    navigator->where = "/c/c1";
    screen = show(new ThreadScreen(*container, QStringLiteral("c1")));
    pane = screen->pane();
    settle("c1");
    settleUi();
  }
  ThreadNotifier& notifier() { return *container->read(threadProvider("c1")); }
  QStringList keys() const {
    QStringList out;
    for (const ThreadRow& row : pane->model()->rows()) out << row.key;
    return out;
  }
  QPlainTextEdit* field() const { return window->findChild<QPlainTextEdit*>("composer-field"); }
  // Types the text and taps send, as the user does.
  void type(const QString& text) {
    // Replaces whatever the field held, so the text sent is exactly the one given.
    field()->setPlainText(text);
    auto* send = window->findChild<QWidget*>("send-button");
    // A failed assertion leaves only this helper, not the test that called it.
    ASSERT_NE(send, nullptr);
    QTest::mouseClick(send, Qt::LeftButton, {}, send->rect().center());
  }
};

TEST_F(ThreadScreenTest, TheStoredCopyTakesTheDimmedBubblesPlace) {
  open();
  type("Book a table");
  settleUi();
  ASSERT_GE(pane->model()->rowCount(), 1);
  // Taken by value: the bubble's key and client id are compared after the model has replaced the
  // row.
  const ThreadRow bubble = pane->model()->rowAt(0);
  EXPECT_TRUE(bubble.message.isLocal());
  EXPECT_EQ(bubble.message.delivery, Delivery::sending);

  // The send was still under way above; only running on lets the service's answer arrive.
  ASSERT_TRUE(runUntil([&] { return !pane->model()->rowAt(0).message.isLocal(); }));
  settleUi();
  // In place, not beside it: the bubble's key is gone and the stored copy holds its row.
  EXPECT_EQ(pane->model()->indexOfKey(bubble.key), -1);
  // The client id is what joins the two: the stored copy carries the one the bubble was given.
  EXPECT_EQ(pane->model()->rowAt(0).message.clientId, bubble.message.clientId);
  EXPECT_EQ(pane->model()->rowAt(0).message.delivery, Delivery::delivered);
}

TEST_F(ThreadScreenTest, AssistantMessagesCarryTheContactOfferWhichReadiesContactsForANumber) {
  // The age in minutes keeps the messages in order: 3, 2 and 1 minutes ago run from the oldest to
  // the newest.
  const auto message = [&](const char* id, const char* role, const char* text, int ago) {
    store.addMessage({{"id", id},
                      {"conversationId", "c1"},
                      {"role", role},
                      {"text", text},
                      {"createdAt", FakeConversations::isoNow(std::chrono::minutes(-ago))}});
  };
  message("u1", "user", "What is your phone number?", 3);
  message("a1", "assistant", "What time works for you?", 2);
  open();
  // The first two messages separate the conditions: the user's asks for a number but gets no chip,
  // and the assistant's gets a chip but asks for no number, so contacts are not readied yet.
  EXPECT_NE(qobject_cast<ContactAskChip*>(pane->list()->underMessageWidget("a1")), nullptr);
  EXPECT_EQ(pane->list()->underMessageWidget("u1"), nullptr);
  EXPECT_FALSE(container->exists(phoneContactsProvider));
  // A question for a number, as the assistant asks it.
  message("a2", "assistant", "What is her mobile number?", 1);
  liveEvents->deliver(event("message.created", store.message("a2")));
  ASSERT_TRUE(runUntil([&] {
    // Settling belongs inside the wait, as the chip can be found only once the new row has been
    // laid out.
    settleUi();
    return pane->list()->underMessageWidget("a2") != nullptr;
  }));
  auto* chip = pane->list()->underMessageWidget("a2");
  // The chip has no size, so it takes no room under the message, though it has already brought the
  // contacts provider into being.
  EXPECT_EQ(chip->size(), QSize(0, 0));
  EXPECT_TRUE(container->exists(phoneContactsProvider));
}

TEST_F(ThreadScreenTest, NotSentTapToRetryPostsAgainWithTheSameClientId) {
  open();
  // Answers one request only: the first post fails, and the retry gets the fake service's usual
  // answer.
  service.enqueue("POST", "/v1/conversations/c1/messages",
                  FakeService::Response::json(500, R"({"error":{"message":"Down"}})"));
  type("Book a table");
  // The row count is tested first because the condition is already evaluated before the bubble may
  // be there.
  ASSERT_TRUE(runUntil([&] {
    return pane->model()->rowCount() >= 1 &&
           pane->model()->rowAt(0).message.delivery == Delivery::failed;
  }));
  settleUi();
  const QString key = pane->model()->rowAt(0).key;
  // Read after settling, once the failed line is part of the row. The tap below is placed from
  // this rectangle, 40 from its right edge and 8 above its bottom.
  const QRectF row = *pane->list()->rowRect(key);
  // "Not sent. Tap to retry" sits under the bubble at the right.
  QTest::mouseClick(pane->list()->viewport(), Qt::LeftButton, {},
                    QPointF(row.right() - 40, row.bottom() - 8).toPoint());
  ASSERT_TRUE(runUntil([&] { return !pane->model()->rowAt(0).message.isLocal(); }));
  const auto posts = service.requestsTo("POST", "/v1/conversations/c1/messages");
  // Two posts with one client id: the retry is the same message again, not a second one.
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(Json::parse(posts[0].body)["clientId"], Json::parse(posts[1].body)["clientId"]);
}

TEST_F(ThreadScreenTest, AStreamedReplyChangesOnlyItsRowAndHidesTheWorkingRow) {
  store.addHistory("c1", 6);
  open("working");
  EXPECT_EQ(keys().last(), kThinkingKey);
  const auto delta = [](const char* piece) {
    return event("message.delta", {{"id", "a1"}, {"delta", piece}});
  };
  liveEvents->deliver(delta("Three "));
  settleUi();
  EXPECT_EQ(keys().last(), "a1");  // the working row gives way to the reply
  EXPECT_FALSE(keys().contains(kThinkingKey));

  // The spies start after the first piece, which adds the reply's row and removes the working row.
  // From here on a piece may only change text.
  QSignalSpy changed(pane->model(), &QAbstractItemModel::dataChanged);
  QSignalSpy inserted(pane->model(), &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(pane->model(), &QAbstractItemModel::rowsRemoved);
  const qint64 layouts = pane->list()->layoutCount();
  liveEvents->deliver(delta("places to eat tonight"));
  settleUi();
  // One signal, for the reply's row alone; the pieces "Three " and "places to eat tonight" are
  // joined in it.
  ASSERT_EQ(changed.size(), 1);
  EXPECT_EQ(changed[0][0].toModelIndex().row(), pane->model()->indexOfKey("a1"));
  EXPECT_TRUE(inserted.isEmpty());
  EXPECT_TRUE(removed.isEmpty());
  // One more layout, although the history's rows are in the list too: the others keep theirs.
  EXPECT_EQ(pane->list()->layoutCount(), layouts + 1);
  EXPECT_EQ(pane->model()->rowAt(pane->model()->indexOfKey("a1")).message.text,
            "Three places to eat tonight");
}

TEST_F(ThreadScreenTest, ADeletedConversationSaysSoAndLeaves) {
  open();
  liveEvents->deliver(event("conversation.deleted", Json::object()));
  settleUi();
  EXPECT_EQ(toastText(), kConversationDeletedText);
  // Replaces the location instead of pushing onto it, so the deleted thread is not left
  // underneath.
  EXPECT_EQ(navigator->gone, QStringList{"/"});
}

TEST_F(ThreadScreenTest, AWaitingHumanCheckOpensTheLiveBrowserOncePerCard) {
  open("working");
  liveEvents->deliver(event("message.created", card("h1", "pending")));
  settleUi();
  EXPECT_EQ(navigator->pushed, QStringList{"/c/c1/browser"});
  liveEvents->deliver(event("message.updated", card("h1", "approved")));
  settleUi();
  // Going from approved back to pending does not count as a new check: the card's id has been
  // dealt with.
  liveEvents->deliver(event("message.updated", card("h1", "pending")));
  settleUi();
  EXPECT_EQ(navigator->pushed.size(), 1);  // the same card again
  navigator->where = "/calls";             // another screen is on top: nothing opens over it
  liveEvents->deliver(event("message.created", card("h2", "pending")));
  settleUi();
  EXPECT_EQ(navigator->pushed.size(), 1);
  navigator->where = "/c/c1";
  liveEvents->deliver(event("message.created", card("h3", "pending")));
  settleUi();
  // Two, not three: h2, which came while another screen was on top, is not made up for when the
  // thread is current again.
  EXPECT_EQ(navigator->pushed.size(), 2);
}

TEST_F(ThreadScreenTest, OpeningBThenClosingALeavesBOpen) {
  addConversation("a");
  addConversation("b");
  startWindow();
  auto open = container->read(openConversationIdProvider);
  // The screens are only built, not shown: being made is enough to claim the open id.
  auto* a = new ThreadScreen(*container, QStringLiteral("a"));
  settleUi();
  EXPECT_EQ(open->state(), "a");
  // B is made before A goes, as when one thread replaces another. A's end must clear the id only
  // if it is still A's; otherwise B would be open with no id set.
  auto* b = new ThreadScreen(*container, QStringLiteral("b"));
  delete a;
  settleUi();
  EXPECT_EQ(open->state(), "b");
  delete b;
  settleUi();
  EXPECT_EQ(open->state(), std::nullopt);
  delete new ThreadScreen(*container, std::nullopt);  // home: nothing open
  settleUi();
  EXPECT_EQ(open->state(), std::nullopt);
}

// True runs the test with the offline banner speaking, false without it.
class ReconnectingHintTest : public ThreadScreenTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ReconnectingHintTest, AStalledThreadSaysReconnectingUnlessTheBannerSpeaks) {
  const bool banner = GetParam();
  addConversation("c1", "working");
  std::vector<Binding> extra;
  if (banner)
    extra.push_back(bindWith(offlineMessageProvider, [](Ref&) -> std::optional<QString> {
      return QString::fromUtf8(kOfflineText);
    }));
  startWindow(std::move(extra));
  screen = show(new ThreadScreen(*container, QStringLiteral("c1")));
  pane = screen->pane();
  settle("c1");
  EXPECT_FALSE(pane->reconnectingHint()->isVisibleTo(window.get()));
  // Silent for 20 s, nudged, and silent for 100 s more with the live stream down.
  clock->advance(ThreadStallNotifier::kFirstSilence);
  settle("c1");
  clock->advance(ThreadStallNotifier::kAfterFirstNudge);
  settleUi();
  // The thread counts as stalled with the banner too, so a hidden hint below is due to the banner
  // and not to a missing stall.
  ASSERT_TRUE(container->readState(threadStallProvider("c1")));
  EXPECT_EQ(pane->reconnectingHint()->isVisibleTo(window.get()), !banner);
}

INSTANTIATE_TEST_SUITE_P(Banner, ReconnectingHintTest, ::testing::Bool());

struct StopCase {
  const char* name;
  int status;
  const char* body;
  bool home;          // End leaves the thread
  const char* toast;  // the error shown, or empty
};

class EndTest : public ThreadScreenTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(EndTest, TwoTapsSendOneStopOnlyAStopThatTookGoesHomeAndTheAnswerFreesEnd) {
  const StopCase c = GetParam();
  open("working");
  // Only one answer is queued, for the single request that the two taps may send.
  service.enqueue("POST", "/v1/conversations/c1/stop",
                  FakeService::Response::json(c.status, c.body));
  auto* end = window->findChild<EndButton*>("end-button");
  ASSERT_NE(end, nullptr);
  ASSERT_TRUE(end->isVisibleTo(window.get()));
  end->click();
  // Falls while End is busy with the first tap and sends nothing, as the count of one shows below.
  end->click();
  EXPECT_TRUE(pane->stopping());
  ASSERT_TRUE(runUntil([&] { return !end->isBusy(); }));
  settleUi();
  EXPECT_EQ(service.count("POST", "/v1/conversations/c1/stop"), 1);
  EXPECT_EQ(navigator->gone, c.home ? QStringList{"/"} : QStringList{});
  EXPECT_EQ(toastText(), QString::fromUtf8(c.toast));
  // The answer ends the stop, whatever it said, though the conversation is still busy: End is
  // not left waiting for an idle the service may never send.
  EXPECT_FALSE(pane->stopping());
  if (!c.home) {
    EXPECT_EQ(pane->stoppedRun(), std::nullopt);  // the work goes on
  }
  ASSERT_TRUE(end->isVisibleTo(window.get()));
  // Each round needs its own queued answer; the first was used up.
  service.enqueue("POST", "/v1/conversations/c1/stop",
                  FakeService::Response::json(c.status, c.body));
  end->click();
  // The count runs over the whole test: one stop from the first round and one from this tap, which
  // shows that End works again.
  ASSERT_TRUE(runUntil([&] { return service.count("POST", "/v1/conversations/c1/stop") == 2; }));
  // Waits for the answer so that the test does not end with a request still under way.
  ASSERT_TRUE(runUntil([&] { return !end->isBusy(); }));
  settleUi();
}

INSTANTIATE_TEST_SUITE_P(
    Stop, EndTest,
    ::testing::Values(StopCase{"Stopped", 200, R"({"stopped":true})", true, ""},
                      StopCase{"NotStopped", 200, R"({"stopped":false})", false, kStopRefusedText},
                      StopCase{"Failed", 500, R"({"error":{"message":"The stop failed."}})", false,
                               "The stop failed."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ThreadScreenTest, EditAsksForAChangeWithoutCallModeUntilASendOrTheFocusGoes) {
  open();
  auto callMode = container->read(callModeProvider(std::optional<QString>("c1")));
  // Call mode is kept per conversation, so the provider is asked for with this thread's id.
  callMode->toggle();
  settleUi();
  EXPECT_TRUE(pane->composer()->inCall());
  ASSERT_NE(window->findChild<QWidget*>("composer-call"), nullptr);

  pane->edit();
  settleUi();
  EXPECT_TRUE(pane->editing());
  // Editing ends call mode itself, not just its look, so it does not come back when the edit is
  // over.
  EXPECT_FALSE(container->readState(callModeProvider(std::optional<QString>("c1"))));
  EXPECT_TRUE(field()->hasFocus());
  EXPECT_EQ(field()->placeholderText(), "What should I change?");
  // No call mode while a pending send is being changed.
  EXPECT_FALSE(window->findChild<QWidget*>("composer-call")->isVisibleTo(window.get()));

  // Sending is the first way out of editing; losing the focus, below, is the second and needs a
  // new edit to start from.
  type("Make it 8 pm");
  EXPECT_FALSE(pane->editing());
  EXPECT_EQ(field()->placeholderText(), "Continue this conversation…");
  EXPECT_TRUE(window->findChild<QWidget*>("composer-call")->isVisibleTo(window.get()));

  pane->edit();
  settleUi();
  ASSERT_TRUE(pane->editing());
  pane->list()->setFocus(Qt::MouseFocusReason);  // the field loses the focus
  settleUi();
  EXPECT_FALSE(pane->editing());
  EXPECT_EQ(field()->placeholderText(), "Continue this conversation…");
}

TEST_F(ThreadScreenTest, InCallModeTheNextSendAsksForACallAndEndsIt) {
  open();
  container->read(callModeProvider(std::optional<QString>("c1")))->toggle();
  settleUi();
  EXPECT_EQ(field()->placeholderText(), ChatCallComposer::kCallHint);
  type("the dentist about Friday");
  // The request goes out after the tap, so its body can be read only once the count says it is
  // there.
  ASSERT_TRUE(
      runUntil([&] { return service.count("POST", "/v1/conversations/c1/messages") == 1; }));
  EXPECT_EQ(
      Json::parse(service.requestsTo("POST", "/v1/conversations/c1/messages")[0].body)["text"],
      "Make a phone call for me: the dentist about Friday");
  // Call mode lasts for one send; the next message would go out as plain text.
  EXPECT_FALSE(container->readState(callModeProvider(std::optional<QString>("c1"))));
}

TEST_F(ThreadScreenTest, TheHeaderAndComposerFollowTheConversation) {
  open("working");
  EXPECT_EQ(window->findChild<StyledText*>("thread-title")->text(), "Dinner");
  EXPECT_NE(window->findChild<EndButton*>("end-button"), nullptr);
  EXPECT_EQ(window->findChild<ComposerAboveLine*>("composer-line")->text(),
            "Brivo keeps working even if you leave the app.");
  liveEvents->deliver(event("conversation.updated", {{"id", "c1"},
                                                     {"title", "Dinner"},
                                                     {"status", "idle"},
                                                     {"updatedAt", FakeConversations::isoNow()}}));
  settleUi();
  // Gone from the window altogether, not merely hidden.
  EXPECT_EQ(window->findChild<EndButton*>("end-button"), nullptr);
  EXPECT_EQ(window->findChild<ComposerAboveLine*>("composer-line")->text(),
            ThreadComposer::kTapTheMic);
}

TEST_F(ThreadScreenTest, TheBackgroundMovesToANewThemeOver200Ms) {
  open();
  const QColor light = AppPalette::light().background;
  const QColor dark = AppPalette::dark().background;
  EXPECT_EQ(pane->frame()->background(), light);
  AppTheme::dark().applyTo(window.get());
  settleUi();
  // The theme has changed but the clock has not moved, so the fade is still at its start.
  EXPECT_EQ(pane->frame()->background(), light);
  // Half of the 200 ms: the colour has left the light one without reaching the dark one. The
  // second half must land on the dark colour exactly.
  clock->advance(std::chrono::milliseconds(100));
  const QColor halfway = pane->frame()->background();
  EXPECT_NE(halfway, light);
  EXPECT_NE(halfway, dark);
  clock->advance(std::chrono::milliseconds(100));
  EXPECT_EQ(pane->frame()->background(), dark);
}

TEST_F(ThreadScreenTest, BackAtTheNewestEndTheOlderPagesGoAfterAWhile) {
  store.addHistory("c1", 160);
  open();
  // Awaited one after the other, so each load continues from the page before. With pages of 50 the
  // list then holds 150 of the 160 messages, and the ten left keep the row for loading more.
  await(notifier().loadOlder());
  await(notifier().loadOlder());
  settleUi();
  ASSERT_EQ(pane->model()->rows().size(), 151);  // "Load earlier messages" and 150

  // Away from the newest end, reading older messages: they stay.
  pane->list()->jumpTo(2000);
  settleUi();
  ASSERT_TRUE(pane->away());
  // Twice the waiting time passes without effect, so the wait runs only while the list is at its
  // newest end.
  clock->advance(ThreadPane::kBackBeforeLetGo * 2);
  settleUi();
  EXPECT_EQ(pane->model()->rows().size(), 151);

  // Back at the newest end: a while later the list holds the newest page again.
  pane->list()->jumpTo(0);
  settleUi();
  // One tick short of the wait nothing goes; the tick after it completes the wait. The two steps
  // pin the moment exactly.
  clock->advance(ThreadPane::kBackBeforeLetGo - Clock::Duration(1));
  settleUi();
  EXPECT_EQ(pane->model()->rows().size(), 151);
  clock->advance(Clock::Duration(1));
  settleUi();
  // The newest 50 messages and the row that loads earlier ones.
  EXPECT_EQ(pane->model()->rows().size(), 51);
  EXPECT_EQ(pane->model()->rows().front().kind, ThreadRow::Kind::loadOlder);
  EXPECT_FALSE(pane->away());
  // Dropping the older rows above must not move what the user is looking at.
  EXPECT_EQ(pane->list()->offset(), 0);
}

TEST_F(ThreadScreenTest, TheScrollBarShowsOnlyWhenThereIsSomethingToScroll) {
  open();
  QScrollBar* bar = pane->list()->verticalScrollBar();
  // The thumb is the only thing the bar draws.
  const auto thumbShown = [bar] {
    // Looks at the drawn pixels, because the bar can be present while it draws nothing; one pixel
    // that is not fully transparent means a thumb.
    const QImage picture = bar->grab().toImage();
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x)
        if (qAlpha(picture.pixel(x, y)) > 0) return true;
    return false;
  };
  EXPECT_EQ(bar->maximum(), 0);
  EXPECT_FALSE(thumbShown());
  store.addHistory("c1", 40);
  // The messages were added straight to the store without a live event, so the thread has to fetch
  // them. The refresh is not awaited; the wait below is for the bar's range to grow.
  detach(notifier().refresh(), "test: refresh");
  ASSERT_TRUE(runUntil([&] { return bar->maximum() > 0; }));
  EXPECT_TRUE(thumbShown());
}

}  // namespace

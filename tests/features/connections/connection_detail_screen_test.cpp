// A connection's page over the fake service: what it shows for each state of the connection, the
// one action at a time, asking about them, deleting them, and handing a drafted message off.
#include "features/connections/presentation/screens/connection_detail_screen.h"

#include <QPlainTextEdit>

#include "connections_fixture.h"
#include "core/design/brivo_switch.h"
#include "core/design/pills.h"
#include "core/widgets/brivo_toast.h"
#include "features/connections/presentation/widgets/handoff_sheet.h"

namespace {

// Opens links as the test says and remembers them.
struct FakeHandoffs {
  bool opens = true;
  QList<QUrl> launched;
};

class ConnectionDetailTest : public ConnectionsFixture {
 protected:
  // Shared with the launcher's callback, so the record stays valid for as long as either of them
  // needs it.
  std::shared_ptr<FakeHandoffs> handoffs = std::make_shared<FakeHandoffs>();
  ConnectionDetailScreen* screen = nullptr;
  QString id;

  // Returns the id the fake service gave the connection. Seed before open, so that the page's
  // first load finds it.
  QString seed(Json connection) {
    return QString::fromStdString(people->add(std::move(connection))["id"]);
  }

  // The launcher is bound as the app starts, and the navigator is put on the window before the
  // screen is built, so both are in place when the page first needs them. Returns once the page
  // itself is shown, not its loading state.
  void open(const QString& connectionId) {
    id = connectionId;
    startSignedIn({bind(handoffLauncherProvider,
                        std::make_shared<HandoffLauncher>([handoffs = handoffs](QUrl url) {
                          return launchFake(handoffs, std::move(url));
                        }))});
    window->setProperty(kNavigatorProperty,
                        QVariant::fromValue(static_cast<QObject*>(navigator.get())));
    screen = show(new ConnectionDetailScreen(*container, id));
    ASSERT_TRUE(runUntil([&] { return screen->shownState() == "page"; }));
    settle();
  }
  // A static coroutine with parameters taken by value keeps them in its own frame. Were the lambda
  // in open the coroutine, its captures would belong to the lambda object and could be gone when
  // the body runs.
  static QCoro::Task<bool> launchFake(std::shared_ptr<FakeHandoffs> handoffs, QUrl url) {
    handoffs->launched << url;
    co_return handoffs->opens;
  }

  QString text(const QString& key) {
    auto* t = find<StyledText>(key);
    return t ? t->text() : QStringLiteral("<none>");
  }
  QString askHint() { return screen->askField()->textEdit()->placeholderText(); }
  // Sends with the Return key, as a user would, instead of calling the screen.
  void ask(const QString& words) {
    type(screen->askField()->textEdit(), words);
    press(screen->askField()->textEdit(), Qt::Key_Return);
    settle();
  }
  // Waits for the page to settle after an action: the action done, and the page drawn anew
  // from what it brought (the widgets it replaced deleted, so that none is found by its key).
  void idle() {
    ASSERT_TRUE(runUntil([&] { return !screen->busy(); }));
    settle();
    settle();
  }
  // The sheet may appear some time after the press, so this polls for it and then finishes the
  // animation, since clicks need the sheet in its final place.
  BrivoSheet* openSheet() {
    BrivoSheet* open = nullptr;
    EXPECT_TRUE(runUntil([&] { return (open = sheet()) != nullptr; }));
    finishMotion();
    return open;
  }
};

// What the page says and offers for each state of a connection.
struct StateCase {
  const char* name;
  bool disconnected;
  bool optedOut;
  bool dismissed;
  bool routine;
  bool suggestion;
  const char* state;
  const char* hint;
};

// The suggestion needs a connected person, no routine and no earlier dismissal. Opting out adds a
// state line but leaves the suggestion and the ask box as they were. When someone is both
// disconnected and opted out, the disconnected text wins.
std::vector<StateCase> stateCases() {
  return {
      {"Connected", false, false, false, false, true, "<none>", "Ask Asha to get onions tomorrow"},
      {"SuggestionDismissed", false, false, true, false, false, "<none>",
       "Ask Asha to get onions tomorrow"},
      {"WithARoutine", false, false, false, true, false, "<none>",
       "Ask Asha to get onions tomorrow"},
      {"OptedOut", false, true, false, false, true, "Opted out of messages",
       "Ask Asha to get onions tomorrow"},
      {"Disconnected", true, false, false, false, false, "Disconnected · routines paused",
       "Reconnect them to ask"},
      {"DisconnectedAndOptedOut", true, true, false, false, false, "Disconnected · routines paused",
       "Reconnect them to ask"},
  };
}

class ConnectionStates : public ConnectionDetailTest,
                         public ::testing::WithParamInterface<StateCase> {};

TEST_P(ConnectionStates, ShowWhatTheConnectionAllows) {
  const StateCase& c = GetParam();
  const QString asha = seed({{"name", "Asha"},
                             {"role", "Cook"},
                             {"phone", "+91 98765 43210"},
                             {"disconnected", c.disconnected},
                             {"optedOut", c.optedOut},
                             {"suggestionDismissed", c.dismissed}});
  // Linked before the page opens, because the suggestion depends on what the first load finds.
  if (c.routine)
    settings->linkRoutine(settings->addRoutine("Meal plan", "Ask about meals", "0 8 * * *")["id"],
                          toStd(asha));
  open(asha);
  EXPECT_EQ(find<QWidget>("connection-suggestion") != nullptr, c.suggestion);
  EXPECT_EQ(text("connection-state"), QString::fromUtf8(c.state));
  EXPECT_EQ(askHint(), QString::fromUtf8(c.hint));
  if (c.suggestion) {
    EXPECT_EQ(text("connection-suggestion-text"),
              "Every morning, draft a message asking Asha about today's meal plan and grocery "
              "needs, for my approval.");
  }
  // Asking works only while connected.
  ask("Get onions");
  idle();
  // The words are typed in the disconnected rows too, so a count of 0 shows that the request was
  // stopped, not that nobody tried.
  EXPECT_EQ(service.count("POST", "/v1/connections/" + toStd(asha) + "/ask"),
            c.disconnected ? 0 : 1);
}

// The name field becomes part of the test's name, where GoogleTest takes letters, digits and
// underscores, so the rows are named without spaces.
INSTANTIATE_TEST_SUITE_P(Detail, ConnectionStates, ::testing::ValuesIn(stateCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConnectionDetailTest, ADisconnectedConnectionsRoutinesCanBeSwitchedOffNotOn) {
  const QString ravi = seed({{"name", "Ravi"}, {"phone", "98450 12345"}, {"disconnected", true}});
  // Both routines are linked to a person who is already disconnected, one switched on and one off.
  // "30 7 * * 1-5" means 7:30 from Monday to Friday, shown as "Weekdays at 7:30 AM".
  const std::string on =
      settings->addRoutine("Pickups", "Pickup times", "30 7 * * 1-5", true)["id"];
  const std::string off = settings->addRoutine("Fuel", "Fill the tank", "0 9 * * 6", false)["id"];
  settings->linkRoutine(on, toStd(ravi));
  settings->linkRoutine(off, toStd(ravi));
  open(ravi);
  // Only switched-on routines count; the About tab never shows a count.
  EXPECT_EQ(screen->tabs()->badgeAt(1), 1);
  EXPECT_FALSE(screen->tabs()->badgeAt(2));
  click(screen->tabs()->segment(ConnectionDetailScreen::routines));
  settle();
  const QString onKey = "connection-routine-" + QString::fromStdString(on);
  const QString offKey = "connection-routine-" + QString::fromStdString(off);
  ASSERT_TRUE(find<BrivoSwitch>(onKey) && find<BrivoSwitch>(offKey));
  // Switching off stays possible while disconnected; switching on does not.
  EXPECT_TRUE(find<BrivoSwitch>(onKey)->isEnabled());
  EXPECT_FALSE(find<BrivoSwitch>(offKey)->isEnabled());
  EXPECT_EQ(text("connection-routine-line-" + QString::fromStdString(off)),
            "Paused · reconnect them to turn it on");
  EXPECT_EQ(text("connection-routine-line-" + QString::fromStdString(on)), "Weekdays at 7:30 AM");

  press(onKey);
  idle();
  EXPECT_EQ(bodyOf("PATCH", "/v1/routines/" + on), (Json{{"enabled", false}}));
  // With the last routine off the badge disappears instead of showing 0. The line now reads like
  // that of the other paused routine, so the switch can't be turned back on from here.
  ASSERT_TRUE(runUntil([&] { return screen->tabs()->badgeAt(1) == std::nullopt; }));
  EXPECT_EQ(text("connection-routine-line-" + QString::fromStdString(on)),
            "Paused · reconnect them to turn it on");
}

TEST_F(ConnectionDetailTest, AskingOpensTheChatAndEmptiesTheBox) {
  open(seed({{"name", "Asha"}, {"phone", "+91 98765 43210"}}));
  // The spaces around the words are there to show that they are trimmed before sending.
  ask("  Get onions tomorrow ");
  idle();
  const Json sent = bodyOf("POST", "/v1/connections/" + toStd(id) + "/ask");
  EXPECT_EQ(sent["text"], "Get onions tomorrow");
  // The usual text form of a UUID has 32 hex digits and 4 hyphens.
  EXPECT_EQ(QString::fromStdString(sent["clientId"]).size(), 36);  // a fresh UUID
  ASSERT_EQ(navigator->calls.size(), 1);
  EXPECT_TRUE(navigator->calls[0].startsWith("push /c/chat-"));
  EXPECT_TRUE(screen->askField()->text().isEmpty());
  EXPECT_TRUE(events().contains("person_asked_brivo"));
  // The page refreshed: the request is its first activity.
  EXPECT_EQ(screen->tabs()->badgeAt(0), 1);
}

TEST_F(ConnectionDetailTest, DeletingGoesBackWithTheListAsTheFallback) {
  open(seed({{"name", "Asha"}, {"phone", "+91 98765 43210"}}));
  press("connection-delete");
  // Deleting goes through a confirm dialog; the request is sent after this yes.
  answer(true);
  idle();
  EXPECT_EQ(service.count("DELETE", "/v1/connections/" + toStd(id)), 1);
  // The path is the fallback for going back, used when there is no earlier page to return to.
  EXPECT_EQ(navigator->calls, (QStringList{"back /connections"}));
  EXPECT_TRUE(events().contains("person_deleted"));
}

TEST_F(ConnectionDetailTest, ASecondActionWhileOneRunsIsDropped) {
  open(seed({{"name", "Asha"}, {"phone", "+91 98765 43210"}}));
  // The answer is held back, so the PATCH stays under way and the screen stays busy until
  // releaseHeld. Its body is the connection as it stands now.
  service.enqueue("PATCH", "/v1/connections/" + toStd(id),
                  held(FakeService::Response::json(200, people->connection(toStd(id)).dump())));
  press("connection-disconnect");
  answer(true);
  // Waits until the request has reached the service; checking for busy earlier could look before
  // the action had started.
  ASSERT_TRUE(requested("PATCH", "/v1/connections/" + toStd(id)));
  EXPECT_TRUE(screen->busy());
  EXPECT_FALSE(find<QWidget>("connection-delete")->isEnabled());
  // Whatever else starts meanwhile goes nowhere.
  ask("Get onions");
  // Called directly because the button is disabled. It must return without opening its confirm
  // dialog, or this await would have nobody to answer it.
  await(screen->deleteConnection());
  bool ran = false;
  // run drops the work it is given while another action is under way; it does not queue it. The
  // flag would show a late start too.
  screen->run([&ran]() -> QCoro::Task<> {
    ran = true;
    co_return;
  });
  EXPECT_FALSE(ran);
  EXPECT_EQ(service.count("POST", "/v1/connections/" + toStd(id) + "/ask"), 0);
  EXPECT_EQ(confirmDialog(), nullptr);
  service.releaseHeld();
  idle();
  // Still one PATCH after everything has settled, and the delete button is back, so the screen has
  // left its busy state.
  EXPECT_EQ(service.count("PATCH", "/v1/connections/" + toStd(id)), 1);
  EXPECT_TRUE(find<QWidget>("connection-delete")->isEnabled());
}

TEST_F(ConnectionDetailTest, ReconnectingSaysSoAndRefreshesThePage) {
  open(seed({{"name", "Ravi"}, {"phone", "98450 12345"}, {"disconnected", true}}));
  // The same button serves both directions: its key stays "connection-disconnect" while the dialog
  // offers "Reconnect".
  press("connection-disconnect");
  ASSERT_TRUE(confirmDialog());
  EXPECT_EQ(confirmDialog()->confirmButton()->text(), "Reconnect");
  answer(true);
  idle();
  EXPECT_EQ(bodyOf("PATCH", "/v1/connections/" + toStd(id)), (Json{{"disconnected", false}}));
  // The state line and the hint come from the refreshed page, not from the PATCH alone, hence the
  // idle before them.
  EXPECT_EQ(text("connection-state"), "<none>");
  EXPECT_EQ(askHint(), "Ask Ravi to get onions tomorrow");
  EXPECT_TRUE(events().contains("person_reconnected"));
}

// ---- hand-off ----

class HandoffTest : public ConnectionDetailTest {
 protected:
  QString waiting;  // the activity entry that waits for a hand-off

  // Adds an entry that needs attention before the page opens, so its review button is there on the
  // first draw. Its request, "Get onions", is the draft the hand-off sheet starts from.
  void openWith(Json connection) {
    const QString who = seed(std::move(connection));
    waiting = QString::fromStdString(people->addActivity(
        toStd(who),
        {{"kind", "request"}, {"request", "Get onions"}, {"needsAttention", true}})["id"]);
    open(who);
  }
  void review() { press("activity-review-" + waiting); }
  // Counts the entries the page wrote through the service. The one seeded in openWith is put
  // straight into the fake and is not among them.
  int logged() { return service.count("POST", "/v1/connections/" + toStd(id) + "/activity"); }
};

TEST_F(HandoffTest, ACallOpensThePhoneAndLogsAnEmptyRequest) {
  openWith({{"name", "Asha"},
            {"phone", "+91 98765 43210"},
            {"channel", "call"},
            {"instructions", "Never before 9"}});
  review();
  openSheet();
  auto* handoff = window->findChild<HandoffSheet*>();
  ASSERT_TRUE(handoff);
  EXPECT_EQ(handoff->messageField(), nullptr);
  EXPECT_EQ(find<QWidget>("handoff-private-note"), nullptr);  // never for a call
  EXPECT_EQ(text("handoff-title"), "Call Asha");
  press("handoff-open");
  idle();
  ASSERT_EQ(handoffs->launched.size(), 1);
  // The tel link carries the number without its spaces but with its plus.
  EXPECT_EQ(handoffs->launched[0].toEncoded(), "tel:+919876543210");
  // A call has no message, so the entry's request is empty even though the reviewed activity asked
  // for onions.
  EXPECT_EQ(
      bodyOf("POST", "/v1/connections/" + toStd(id) + "/activity"),
      (Json{{"kind", "handoff"}, {"summary", "Call opened on your phone."}, {"request", ""}}));
  // The reviewed entry is updated as well as the new one logged. That second write is what takes
  // the review button away.
  EXPECT_EQ(service.count("PATCH", "/v1/connections/activity/" + toStd(waiting)), 1);
  // The answered request no longer offers a review.
  EXPECT_EQ(find<QWidget>("activity-review-" + waiting), nullptr);
}

TEST_F(HandoffTest, AnAppThatDoesNotOpenIsSaidAndNothingIsLogged) {
  // No channel is given, and the hand-off goes to WhatsApp.
  openWith({{"name", "Asha"}, {"phone", "+91 98765 43210"}, {"instructions", "Never before 9"}});
  handoffs->opens = false;
  review();
  openSheet();
  auto* handoff = window->findChild<HandoffSheet*>();
  ASSERT_TRUE(handoff && handoff->messageField());
  EXPECT_EQ(handoff->messageField()->text(), "Get onions");
  // The instructions are shown as a private note beside the message and do not appear in the link
  // below.
  EXPECT_TRUE(find<QWidget>("handoff-private-note"));
  handoff->messageField()->setText("  Get onions and tomatoes ");
  press("handoff-open");
  idle();
  ASSERT_EQ(handoffs->launched.size(), 1);
  // The edited words are sent, not the draft: trimmed, with the spaces inside written as plus
  // signs. The number goes in without its own plus.
  EXPECT_EQ(handoffs->launched[0].toEncoded(),
            "https://wa.me/919876543210?text=Get+onions+and+tomatoes");
  EXPECT_EQ(toastText(), "Couldn't open WhatsApp.");
  // The link was tried but the launcher answered false, so no hand-off may be recorded as done.
  EXPECT_EQ(logged(), 0);
}

TEST_F(HandoffTest, DismissingTheSheetOpensAndLogsNothing) {
  openWith({{"name", "Asha"}, {"phone", "+91 98765 43210"}, {"channel", "sms"}});
  review();
  click(openSheet()->closeButton());
  finishMotion();
  // The condition never holds, so this simply gives late work time to run before the checks that
  // nothing happened.
  runUntil([] { return false; }, 100);
  EXPECT_TRUE(handoffs->launched.isEmpty());
  EXPECT_EQ(logged(), 0);
  // Closing the sheet also ends the action; a screen left busy would drop whatever the user tried
  // next.
  EXPECT_FALSE(screen->busy());
}

struct BlockCase {
  const char* name;
  Json connection;
  const char* toast;
};

// The first two rows are blocks that apply whatever the message says. The last has a number too
// short for SMS, which is noticed when the sheet's open button is pressed.
std::vector<BlockCase> blockCases() {
  return {
      {"OptedOut",
       {{"name", "Asha"}, {"phone", "+91 98765 43210"}, {"optedOut", true}},
       "Asha has opted out. Brivo won't open a message or call."},
      {"QuietHours",  // the fake clock reads 09:07
       {{"name", "Asha"},
        {"phone", "+91 98765 43210"},
        {"quietStart", "09:00"},
        {"quietEnd", "10:00"}},
       "It's Asha's quiet hours (09:00–10:00). Try again later."},
      {"NoUsableNumber",
       {{"name", "Asha"}, {"phone", "12345"}, {"channel", "sms"}},
       "Add a valid number for SMS first."},
  };
}

class BlockedHandoff : public HandoffTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(BlockedHandoff, SaysWhyAndOpensNothing) {
  openWith(GetParam().connection);
  review();
  // A number that is not usable is found once the words are checked; a block comes first.
  if (QString::fromUtf8(GetParam().toast).startsWith("Add a valid")) {
    // This row needs the sheet and a press on its button before the toast appears. The blocked
    // rows must show their toast without a sheet.
    openSheet();
    press("handoff-open");
  } else {
    settle();
    EXPECT_EQ(sheet(), nullptr);
  }
  // The toast can arrive after the page has settled, so it is waited for before its words are
  // compared.
  ASSERT_TRUE(runUntil([&] { return !toastText().isEmpty(); }));
  EXPECT_EQ(toastText(), QString::fromUtf8(GetParam().toast));
  EXPECT_TRUE(handoffs->launched.isEmpty());
  EXPECT_EQ(logged(), 0);
}

INSTANTIATE_TEST_SUITE_P(Detail, BlockedHandoff, ::testing::ValuesIn(blockCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

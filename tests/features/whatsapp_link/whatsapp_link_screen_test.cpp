// Linking WhatsApp by pairing code: the link's state, the screen's steps on the fake clock, and
// the manage view.
#include "features/whatsapp_link/presentation/screens/whatsapp_link_screen.h"

#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QMutexLocker>

#include "core/errors/app_exception.h"
#include "core/utils/log.h"
#include "core/widgets/page_layout.h"
#include "core/widgets/text_action.h"
#include "features/apps/presentation/providers/apps_providers.h"
#include "features/whatsapp_link/data/wa_chat_cache.h"
#include "features/whatsapp_link/presentation/providers/whatsapp_link_providers.h"
#include "features/whatsapp_link/presentation/widgets/wa_link_steps.h"
#include "whatsapp_screen_fixture.h"

namespace {

using Stage = FakeWhatsApp::Stage;

// ---- which body shows

struct BodyCase {
  const char* name;
  // A row that sets neither a link nor an error stands for a request still under way.
  std::optional<WhatsAppLink> link;
  std::exception_ptr error;
  bool code = false;
  bool numberEntry = false;
  // The body expected for the fields above. It has no initializer, so each row should name it.
  WaLinkBody body;
};

std::vector<BodyCase> bodyCases() {
  // The time of an earlier link tells two logged-out states apart: with it the account was once
  // linked and the manage view shows, without it the pairing itself failed.
  const QDateTime linked(QDate(2026, 3, 1), QTime(10, 0), QTimeZone::utc());
  const auto with = [](WaLinkStatus status, std::optional<QDateTime> at = std::nullopt) {
    return WhatsAppLink{.status = status, .linkedAt = at};
  };
  return {
      {.name = "Loading", .body = WaLinkBody::loading},
      {.name = "NotOffered",
       .error = std::make_exception_ptr(ApiException(404, std::nullopt, "No.")),
       .body = WaLinkBody::notOffered},
      {.name = "Failed",
       .error = std::make_exception_ptr(ApiException(500, std::nullopt, "No.")),
       .body = WaLinkBody::error},
      {.name = "CodeWinsOverEverything",
       .link = with(WaLinkStatus::connected),
       .code = true,
       .numberEntry = true,
       .body = WaLinkBody::code},
      {.name = "NumberEntry",
       .link = with(WaLinkStatus::pairing),
       .numberEntry = true,
       .body = WaLinkBody::number},
      {.name = "Unlinked", .link = with(WaLinkStatus::unlinked), .body = WaLinkBody::intro},
      {.name = "Pairing", .link = with(WaLinkStatus::pairing), .body = WaLinkBody::waiting},
      {.name = "PairingFailed", .link = with(WaLinkStatus::loggedOut), .body = WaLinkBody::failed},
      {.name = "LoggedOutAfterALink",
       .link = with(WaLinkStatus::loggedOut, linked),
       .body = WaLinkBody::manage},
      {.name = "Connected", .link = with(WaLinkStatus::connected), .body = WaLinkBody::manage},
      {.name = "Banned", .link = with(WaLinkStatus::banned), .body = WaLinkBody::manage},
  };
}

class WaLinkBodyTable : public ::testing::TestWithParam<BodyCase> {};

TEST_P(WaLinkBodyTable, ShowsTheStepForTheState) {
  const BodyCase& c = GetParam();
  // Starts as loading and is replaced by whatever the row brings. An error would win over a link,
  // but no row sets both.
  AsyncValue<WhatsAppLink> state = AsyncValue<WhatsAppLink>::loading();
  if (c.link) state = AsyncValue<WhatsAppLink>::data(*c.link);
  if (c.error) state = AsyncValue<WhatsAppLink>::error(c.error);
  EXPECT_EQ(waLinkBody(state, c.code, c.numberEntry), c.body);
}

INSTANTIATE_TEST_SUITE_P(WaLink, WaLinkBodyTable, ::testing::ValuesIn(bodyCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WaLink, CountdownReadsMinutesAndPaddedSeconds) {
  const QDateTime now(QDate(2026, 3, 5), QTime(9, 7), QTimeZone::utc());
  EXPECT_EQ(WaCodeStep::countdown(now.addSecs(61), now), "1:01");
  // Part of a second is cut off: 9999 ms read as 0:09 and not 0:10.
  EXPECT_EQ(WaCodeStep::countdown(now.addMSecs(9999), now), "0:09");
  // A time already past stops at 0:00 and does not count below it.
  EXPECT_EQ(WaCodeStep::countdown(now.addSecs(-5), now), "0:00");
}

TEST(WaLink, PlausibleNumbersHaveTenDigits) {
  // Only digits count, not the plus sign, spaces or dashes. This one has nine. The next has
  // twelve, so ten is the least needed and not an exact length.
  EXPECT_FALSE(WaNumberStep::plausible("+98765 4321"));
  EXPECT_TRUE(WaNumberStep::plausible("+91 98765-43210"));
  EXPECT_TRUE(WaNumberStep::plausible(" 9876543210 "));
}

// ---- the screen

class WaLinkScreen : public WhatsAppScreenFixture {
 protected:
  WhatsAppLinkScreen* open() {
    auto* screen = show(new WhatsAppLinkScreen(c()));
    // The status reply comes in through the event loop, so the first body is known only after a
    // wait. It is an EXPECT because an ASSERT can't be used in a function that returns a value.
    EXPECT_TRUE(runUntil([&] { return screen->body() != WaLinkBody::loading; }));
    settleUi();
    return screen;
  }
  // A code that expires `seconds` after the fake clock's now.
  void codeLasts(int seconds) {
    // The expiry is a fixed moment worked out at this call. Call it before the code is asked for,
    // and again before each new code, since ticks in between use up the time.
    wa().codeExpiresAt = clock->now().addSecs(seconds).toString(Qt::ISODateWithMs).toStdString();
  }
  void typeNumber(const QString& number) {
    auto* field = find<QLineEdit>(QString());
    // The window can hold fields of steps that are not on screen, so the last field visible within
    // the window is the one typed into.
    for (QLineEdit* edit : window->findChildren<QLineEdit*>())
      if (edit->isVisibleTo(window.get())) field = edit;
    // In a helper, a failed ASSERT only leaves the helper; the test that called it goes on.
    ASSERT_NE(field, nullptr);
    field->setFocus();
    QTest::keyClicks(field, number);
    settleUi();
  }
  // Opening the screen already asks once or more, so tests compare this count with an earlier one
  // and do not expect a fixed total.
  int statusAsks() { return service.count("GET", "/v1/me/whatsapp/link"); }
  // Pairs from the intro with the number; the code step is on screen after.
  void pairFromIntro(WhatsAppLinkScreen* screen, const QString& number) {
    clickPill("wa-intro-continue");
    ASSERT_EQ(screen->body(), WaLinkBody::number);
    typeNumber(number);
    clickPill("wa-get-code");
    // The reply to the pairing request arrives later, so the interface is settled on each try
    // until the code step has replaced the number step.
    ASSERT_TRUE(runUntil([&] {
      settleUi();
      return screen->body() == WaLinkBody::code;
    }));
    settleUi();
  }
};

TEST_F(WaLinkScreen, PairsAndCountsDownAskingEveryThirdTickWhilePairing) {
  codeLasts(61);
  auto* screen = open();
  ASSERT_EQ(screen->body(), WaLinkBody::intro);
  EXPECT_TRUE(showsText("Not connected"));
  pairFromIntro(screen, "+91 98765 43210");
  EXPECT_EQ(service.requestsTo("POST", "/v1/me/whatsapp/link").back().body,
            R"({"phone":"+91 98765 43210"})");
  EXPECT_TRUE(showsText("Code expires in 1:01"));
  EXPECT_EQ(tracked("whatsapp_pair_started").size(), 1u);
  EXPECT_TRUE(screen->polling());

  // Taken after pairing, so the requests made while opening are not counted.
  const int before = statusAsks();
  std::vector<int> asked;
  for (int second = 1; second <= 9; ++second) {
    tick();
    asked.push_back(statusAsks() - before);
  }
  // Each entry is the running total after one tick: the ticks 3, 6 and 9 ask, and the others only
  // move the countdown.
  EXPECT_EQ(asked, (std::vector<int>{0, 0, 1, 1, 1, 2, 2, 2, 3}));
  // A tick is one second: 61 less 9 leaves 52.
  EXPECT_TRUE(showsText("Code expires in 0:52"));

  // Linked: polling goes on while it sets up, and stops once it is done.
  wa().step();
  // Three ticks reach the next ask, which is where the screen first learns of the change in the
  // service.
  tick(3);
  EXPECT_EQ(screen->body(), WaLinkBody::manage);
  EXPECT_TRUE(screen->polling());
  // No chats are chosen before set-up finishes, which is what makes the picker open further down.
  wa().select({});
  wa().step();
  tick(3);
  EXPECT_FALSE(screen->polling());
  const int settled = statusAsks();
  tick(6);
  // Six ticks would have held two more asks if polling had gone on.
  EXPECT_EQ(statusAsks(), settled);
  // Set up with no chats chosen: the picker follows by itself.
  EXPECT_EQ(navigator->calls, QStringList{"push /apps/whatsapp/chats"});
  const auto linked = tracked("whatsapp_linked");
  // Two asks brought news after the link was made, the second when set-up finished, but the event
  // is sent once.
  ASSERT_EQ(linked.size(), 1u);
  // Nine ticks while pairing and three more until the ask that saw the link. The ticks spent on
  // setting up are not part of it.
  EXPECT_DOUBLE_EQ(linked[0]["duration_seconds"].get<double>(), 12.0);
}

TEST_F(WaLinkScreen, AnExpiredCodeDimsAndANewOneReusesTheNumber) {
  codeLasts(2);
  auto* screen = open();
  pairFromIntro(screen, "9876543210");
  tick(2);
  EXPECT_TRUE(showsText("This code has expired."));
  EXPECT_FALSE(shown<TextAction>("wa-code-copy")->isEnabled());
  // The new expiry must be in place before the click, because the reply to it carries the time.
  codeLasts(120);
  clickPill("wa-new-code");
  // Waits for the text, since the body is the code step before and after and would tell nothing.
  ASSERT_TRUE(runUntil([&] {
    settleUi();
    return showsText("Code expires in 2:00");
  }));
  const auto pairs = service.requestsTo("POST", "/v1/me/whatsapp/link");
  ASSERT_EQ(pairs.size(), 2u);
  // The same body again: the number typed at first is sent a second time without going back to the
  // number step.
  EXPECT_EQ(pairs[1].body, pairs[0].body);
  EXPECT_EQ(screen->body(), WaLinkBody::code);
}

// The service hands the number back in one run of digits; the page groups it as the rest of the
// app writes a number, however the user spaced it.
TEST_F(WaLinkScreen, TheCodeNamesTheNumberGroupedAsTheAppWritesIt) {
  codeLasts(60);
  auto* screen = open();
  pairFromIntro(screen, "+91 9876543210");
  EXPECT_TRUE(showsText("On the phone with WhatsApp for +91 98765 43210."));
}

TEST_F(WaLinkScreen, CopyPutsTheCodeOnTheClipboard) {
  codeLasts(60);
  auto* screen = open();
  pairFromIntro(screen, "9876543210");
  click(shown<TextAction>("wa-code-copy"));
  ASSERT_TRUE(runUntil([&] { return clipboard->content.has_value(); }));
  EXPECT_EQ(*clipboard->content, "K7QF-M2XD");
  EXPECT_EQ(toastText(), "Code copied");
}

// A broken service's code of a million characters: the page keeps its width (the code is cut for
// the screen), and the copy button still copies what the service sent.
TEST_F(WaLinkScreen, ACodeLongerThanAnyIsCutOnScreenAndCopiedWhole) {
  codeLasts(60);
  wa().code = std::string(1'000'000, '7');
  auto* screen = open();
  pairFromIntro(screen, "9876543210");
  QLabel* code = nullptr;
  // The label is found by how its text starts, because the full code is not what it shows.
  for (auto* label : window->findChildren<QLabel*>())
    if (label->text().startsWith("777")) code = label;
  ASSERT_NE(code, nullptr);
  // The 64 characters include the ellipsis, which is the character checked next.
  EXPECT_LE(code->text().size(), 64);
  EXPECT_TRUE(code->text().endsWith(QChar(0x2026)));
  // A label's text feeds into the least width of its window, so an uncut code would ask for a
  // window far wider than this one.
  EXPECT_LE(window->minimumSizeHint().width(), window->width());
  click(shown<TextAction>("wa-code-copy"));
  ASSERT_TRUE(runUntil([&] { return clipboard->content.has_value(); }));
  EXPECT_EQ(clipboard->content->size(), 1'000'000);
  (void)screen;
}

// Every message of the program's log while it lives, whoever writes it (Qt's own warnings too).
class WholeLog {
 public:
  // The handler is in place before the list is emptied. The list is static and shared by all
  // instances, so this drops the lines of an earlier one, and only one should live at a time.
  WholeLog() : previous_(qInstallMessageHandler(&WholeLog::keep)) {
    QMutexLocker lock(&mutex());
    kept().clear();
  }
  // Puts the earlier handler back. Until then that handler gets no messages, because keep() does
  // not pass them on.
  ~WholeLog() { qInstallMessageHandler(previous_); }
  // Returns a copy made under the lock, so the caller can go through it while other threads still
  // log.
  static QStringList lines() {
    QMutexLocker lock(&mutex());
    return kept();
  }

 private:
  // Lines come from the fake service's thread too.
  static QMutex& mutex() {
    static QMutex lock;
    return lock;
  }
  static QStringList& kept() {
    static QStringList lines;
    return lines;
  }
  // Static because Qt takes a plain function pointer, which is also why the list and its lock
  // cannot be members of the object.
  static void keep(QtMsgType, const QMessageLogContext&, const QString& message) {
    QMutexLocker lock(&mutex());
    kept() << message;
  }
  QtMessageHandler previous_;
};

TEST_F(WaLinkScreen, ThePairingCodeNeverReachesTheLog) {
  // Whoever holds the code can link their own device to the user's WhatsApp.
  wa().code = "QZ7K-M4XW";
  codeLasts(60);
  QStringList lines;
  {
    WholeLog log;
    // A known line to look for later. If nothing were being heard, a log without the code would
    // prove nothing.
    logLine(QStringLiteral("[test] the log is heard"));
    auto* screen = open();
    pairFromIntro(screen, "9876543210");
    tick(3);
    click(shown<TextAction>("wa-code-copy"));
    ASSERT_TRUE(runUntil([&] { return clipboard->content.has_value(); }));
    EXPECT_EQ(*clipboard->content, "QZ7K-M4XW");
    // It expires, a new one is asked for, and the user leaves.
    tick(60);
    ASSERT_TRUE(showsText("This code has expired."));
    codeLasts(60);
    // Different from the first code, so that a leak of either one can be told apart and found.
    wa().code = "R2D2-C3P0";
    clickPill("wa-new-code");
    ASSERT_TRUE(runUntil([&] {
      settleUi();
      return showsText("Code expires in 1:00");
    }));
    // Deleted while the log still listens, so lines written as the screen closes are searched too.
    delete screen;
    settleUi();
    lines = WholeLog::lines();
  }
  ASSERT_TRUE(lines.contains(QStringLiteral("[test] the log is heard")));
  // The halves are looked for one by one, so a code logged without its dash or in pieces is found
  // as well.
  for (const QString& line : lines)
    for (const char* code : {"QZ7K", "M4XW", "R2D2", "C3P0"})
      EXPECT_FALSE(line.contains(QLatin1String(code))) << line.toStdString();
}

TEST_F(WaLinkScreen, ReopenedWhilePairingWaitsAndNumberEntryGoesBackToIt) {
  // The link is pairing before the screen opens, so the screen has no code of its own to show and
  // can only wait.
  wa().setStage(Stage::pairing);
  auto* screen = open();
  EXPECT_EQ(screen->body(), WaLinkBody::waiting);
  clickPill("wa-waiting-new-code");
  EXPECT_EQ(screen->body(), WaLinkBody::number);
  // The first step back only leaves the number entry. Nothing is navigated until the second, which
  // starts from the waiting step.
  click(find<QWidget>("wa-back"));
  EXPECT_EQ(screen->body(), WaLinkBody::waiting);
  EXPECT_TRUE(navigator->calls.isEmpty());
  click(find<QWidget>("wa-back"));
  EXPECT_EQ(navigator->calls, QStringList{"back /connectors"});
}

TEST_F(WaLinkScreen, ACodeStaysWhenTheLinkFallsBackToUnlinkedAndPollingStops) {
  codeLasts(60);
  auto* screen = open();
  pairFromIntro(screen, "9876543210");
  wa().step("unlinked");
  tick(3);
  // A code at hand wins over the link's state, as in the table above, so the user can still read
  // it. Polling follows the state and not the body, and ends here.
  EXPECT_EQ(screen->body(), WaLinkBody::code);
  EXPECT_FALSE(screen->polling());
}

TEST_F(WaLinkScreen, NotOfferedShowsItsEmptyState) {
  wa().notOffered = true;
  auto* screen = open();
  EXPECT_EQ(screen->body(), WaLinkBody::notOffered);
  EXPECT_TRUE(showsText("WhatsApp isn't available yet."));
  EXPECT_EQ(find<OutlinePill>(QString()), nullptr);
}

TEST_F(WaLinkScreen, LeavingTheScreenStopsTheTick) {
  wa().setStage(Stage::pairing);
  // The number of waits on the clock before the screen exists, to compare with after it is gone.
  const int idle = clock->pendingCount();
  auto* screen = open();
  EXPECT_TRUE(screen->polling());
  delete screen;
  settleUi();
  // The waiting tick itself must be gone from the clock; one that fired and did nothing would
  // still be counted here.
  EXPECT_EQ(clock->pendingCount(), idle);
  const int asks = statusAsks();
  tick(6);
  EXPECT_EQ(statusAsks(), asks);
}

TEST_F(WaLinkScreen, LinkedLoadedFromScratchIsNotTrackedAsNew) {
  wa().setStage(Stage::connected);
  auto* screen = open();
  EXPECT_EQ(screen->body(), WaLinkBody::manage);
  EXPECT_TRUE(showsText("Linked as +91 98765 43210"));
  // The event marks a change from pairing to linked that the screen sees happen. A link already
  // there at the first load is not one.
  EXPECT_TRUE(tracked("whatsapp_linked").empty());
}

TEST_F(WaLinkScreen, UnlinkingClearsTheCacheAndOffersToLinkAgain) {
  wa().seedChats(3, 1);
  wa().select({"c001"});
  wa().setStage(Stage::connected);
  // A stored text for this user and a key that is none of the cache's, to show that unlinking
  // removes the first and leaves the second.
  prefs->setString(WaChatCache::keyFor("u1"), R"({"uid":"u1","pages":{}})");
  prefs->setString("brivo.other", "kept");
  auto* screen = open();
  EXPECT_TRUE(showsText("Brivo is following 1 chat"));
  click(find<QWidget>("wa-unlink"));
  answerConfirm(true);
  ASSERT_TRUE(runUntil([&] {
    settleUi();
    return screen->body() == WaLinkBody::intro;
  }));
  EXPECT_EQ(toastText(), "WhatsApp unlinked");
  EXPECT_EQ(shown<PillButton>("wa-intro-continue")->label(), "Link again");
  EXPECT_FALSE(prefs->contains(WaChatCache::keyFor("u1")));
  EXPECT_TRUE(prefs->contains("brivo.other"));
  EXPECT_EQ(tracked("whatsapp_unlinked").size(), 1u);
}

TEST_F(WaLinkScreen, AFailedPairingShowsTheErrorAndStays) {
  auto* screen = open();
  clickPill("wa-intro-continue");
  // This one reply is queued for the next pairing request, which therefore fails although the fake
  // service would have accepted the number.
  service.enqueue(
      "POST", "/v1/me/whatsapp/link",
      FakeService::Response::json(
          400, R"({"error": {"code": "bad_phone", "message": "That number is wrong."}})"));
  typeNumber("9876543210");
  clickPill("wa-get-code");
  ASSERT_TRUE(runUntil([&] {
    settleUi();
    // The toast marks the end of the failed request, so the checks below do not run while it is
    // still under way.
    return !toastText().isEmpty();
  }));
  EXPECT_EQ(screen->body(), WaLinkBody::number);
  EXPECT_EQ(shown<PillButton>("wa-get-code")->label(), "Get code");
  // The failure stays with the attempt and does not replace the link's state. As an error in the
  // provider it would swap the number step for the error body.
  EXPECT_EQ(c().readState(whatsAppLinkProvider).value().status, WaLinkStatus::unlinked);
}

// ---- the home's pills

class WaPills : public WhatsAppLinkFixture {};

TEST_F(WaPills, NoneWithoutARequestUnlessTheAppsSayWhatsAppIsConnected) {
  wa().setStage(Stage::connected);
  service.on("GET", "/v1/foryou",
             [](const auto&) { return FakeService::Response::json(200, R"({"cards": []})"); });
  // Atomic because the handler reads it on the fake service's thread while the test sets it on its
  // own.
  std::atomic<bool> connected{false};
  service.on("GET", "/v1/apps", [&connected](const auto&) {
    return FakeService::Response::json(
        200, std::string(R"({"items": [{"slug": "whatsapp", "name": "WhatsApp", "connected": )") +
                 (connected ? "true" : "false") + "}]}");
  });
  // The subscription keeps the provider in use for the whole test, so it is worked out again by
  // itself when the apps change.
  Subscription kept = c().listen(waPillsProvider, [](const auto&) {});
  ASSERT_TRUE(runUntil([&] { return c().readState(appsProvider).hasValue(); }));
  // Lets any request that the apps' reply might set off go out first, so that the count of 0 below
  // means something.
  drain();
  // The provider has a value, and that value is empty: no pills is an answer and neither loading
  // nor an error. The link is in fact connected, but nobody has asked for it.
  EXPECT_FALSE(c().readState(waPillsProvider).value().has_value());
  EXPECT_EQ(service.count("GET", "/v1/me/whatsapp/link"), 0);

  connected = true;
  // The flag is set first, so the new request made after this already gets the changed answer.
  c().invalidate(appsProvider);
  // Two replies have to come in, first the apps and then the link, so the wait is for the pills
  // themselves.
  ASSERT_TRUE(runUntil([&] {
    const auto pills = c().readState(waPillsProvider);
    return pills.hasValue() && pills.value().has_value();
  }));
  EXPECT_EQ(c().readState(waPillsProvider).value()->status, WaLinkStatus::connected);
}

}  // namespace

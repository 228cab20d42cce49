/*
 * Drives the calls list, the place-call sheet, a call's page and the result card of a thread as
 * real widgets, against a fake service and a clock that the tests move. A test typically seeds
 * `calls` or queues a one-off reply on `service`, calls startWindow(), shows a screen and waits
 * for it to settle. What happened is then read from the widgets, the recorded navigation, the
 * analytics events and the number of requests. Table-driven suites check how a call turns into
 * tags and an error into its sentence.
 */
#include <gtest/gtest.h>

#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>

#include "calls_screen_fixture.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/widgets/brivo_sheet.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/page_layout.h"
#include "core/widgets/refresh_button.h"
#include "core/widgets/state_views.h"
#include "cpu_time.h"
#include "features/calls/domain/call_words.h"
#include "features/calls/parts/call_badge.h"
#include "features/calls/parts/call_composer.h"
#include "features/calls/parts/call_result_card.h"
#include "features/calls/presentation/providers/call_live_events.h"
#include "features/calls/presentation/providers/calls_providers.h"
#include "features/calls/presentation/providers/forward_providers.h"
#include "features/calls/presentation/providers/place_call.h"
#include "features/calls/presentation/screens/call_detail_screen.h"
#include "features/calls/presentation/screens/calls_screen.h"
#include "features/calls/presentation/widgets/call_row.h"
#include "features/calls/presentation/widgets/place_call_sheet.h"
#include "features/events/live_event_feed.h"

namespace {

using Json = nlohmann::ordered_json;

// ---- tags

struct TagCase {
  const char* name;
  const char* json;
  QList<CallTagLook> row;
};

// The state comes first, then who called, then the length. The first flag is set on the four calls
// still under way, the second on the failed one alone. A completed call gets no state tag on its
// row. A length of 65 seconds reads "1:05", while the zero length of the missed call gives no tag
// at all.
std::vector<TagCase> tagCases() {
  const CallTagLook called{"Called by Brivo"};
  const CallTagLook answered{"Answered by Brivo"};
  return {
      {"Placing", R"({"status": "queued"})", {{"Calling…", true}, called}},
      {"Ringing", R"({"status": "ringing"})", {{"Ringing…", true}, called}},
      {"OnTheCall",
       R"({"status": "in-progress", "durationSeconds": 12})",
       {{"On the call", true}, called, {"0:12"}}},
      {"WaitingOnYou",
       R"({"status": "in-progress", "pendingQuestion": "Which day?"})",
       {{"Waiting on you", true}, called}},
      {"EndedShowsNoState",
       R"({"status": "completed", "direction": "inbound", "durationSeconds": 65})",
       {answered, {"1:05"}}},
      {"MissedIsPlain",
       R"({"status": "no-answer", "durationSeconds": 0})",
       {{"Didn't pick up"}, called}},
      {"FailedIsDanger", R"({"status": "error"})", {{"Couldn't connect", false, true}, called}},
  };
}

class CallRowTags : public ::testing::TestWithParam<TagCase> {};

TEST_P(CallRowTags, FollowThePhaseTheDirectionAndTheLength) {
  EXPECT_EQ(callRowTags(PhoneCall::fromJson(Json::parse(GetParam().json))), GetParam().row);
}

INSTANTIATE_TEST_SUITE_P(Phases, CallRowTags, ::testing::ValuesIn(tagCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- placing

struct PlaceErrorCase {
  const char* name;
  // Held as an exception_ptr so that one table can carry both ApiException and NetworkException.
  std::exception_ptr error;
  QString sentence;
};

// The two 400 rows show that the code is looked at first: "call_in_progress" gets the sentence
// about a running call, and "invalid" falls through to the one about the number. A 500 without a
// code and a timeout share the general sentence.
std::vector<PlaceErrorCase> placeErrors() {
  const auto api = [](int status, std::optional<QString> code) {
    return std::make_exception_ptr(ApiException(status, std::move(code), "No."));
  };
  return {
      {"LimitBeforeStatus", api(429, "daily_limit"),
       "That's all the calls for today. More tomorrow."},
      {"InProgressBeforeBadRequest", api(400, "call_in_progress"),
       "A call is already going. Wait for it to end."},
      {"Unavailable", api(503, "calls_unavailable"), "Calls aren't set up yet."},
      {"Gateway", api(502, "bad_gateway"), "The call couldn't be placed. Try again in a moment."},
      {"BadRequest", api(400, "invalid"), "That number can't be dialed."},
      {"OtherStatus", api(500, std::nullopt), "The call couldn't be placed. Try again."},
      {"Timeout", std::make_exception_ptr(NetworkException("Took too long.", "timeout")),
       "The call couldn't be placed. Try again."},
  };
}

class PlaceCallErrors : public ::testing::TestWithParam<PlaceErrorCase> {};

TEST_P(PlaceCallErrors, TestTheCodeBeforeTheStatus) {
  EXPECT_EQ(placeCallError(GetParam().error), GetParam().sentence);
}

INSTANTIATE_TEST_SUITE_P(Errors, PlaceCallErrors, ::testing::ValuesIn(placeErrors()),
                         [](const auto& info) { return std::string(info.param.name); });

class PlaceCallSheetTest : public CallsScreenFixture {};

TEST_F(PlaceCallSheetTest, CallsOnlyWithADialableNumberAndANameAndKeepsTheFieldsOnFailure) {
  startWindow();
  auto* sheet = show(new PlaceCallSheet(*container));
  // Ten digits are enough for the number, but the name is still empty, so the button stays off.
  sheet->numberField()->setText("98765 43210");
  EXPECT_FALSE(sheet->callButton()->isEnabled());
  sheet->whoField()->setText("Asha");
  // Now the name is there and the number is one digit short: nine instead of ten.
  sheet->numberField()->setText("98765 4321");
  EXPECT_FALSE(sheet->callButton()->isEnabled());
  sheet->numberField()->setText("98765 43210");
  EXPECT_TRUE(sheet->callButton()->isEnabled());
  QTest::mouseClick(sheet->languageChip(CallLanguage::hindi), Qt::LeftButton);
  EXPECT_EQ(sheet->language(), CallLanguage::hindi);

  // This reply is used up by the first place(). The second one below gets the fake service's
  // normal answer, with the same fields still filled in.
  service.enqueue("POST", "/v1/calls", failure(429, "daily_limit"));
  run(sheet->place());
  EXPECT_EQ(sheet->error(), "That's all the calls for today. More tomorrow.");
  EXPECT_EQ(sheet->whoField()->text(), "Asha");
  EXPECT_EQ(sheet->language(), CallLanguage::hindi);
  EXPECT_TRUE(sheet->callButton()->isEnabled());
  EXPECT_EQ(analytics->captured.back().first, "call_place_failed");
  // Analytics gets the service's code, not the sentence shown to the user.
  EXPECT_EQ(analytics->captured.back().second, (Json{{"error", "daily_limit"}}));

  // Stays empty unless the signal fires, and keeps the call for the id check further down.
  std::optional<PhoneCall> placed;
  QObject::connect(sheet, &PlaceCallSheet::placed, [&](const PhoneCall& c) { placed = c; });
  run(sheet->place());
  ASSERT_TRUE(placed);
  // The space typed in the number is gone from the body, the language picked before the failure is
  // still there, and an untouched note adds no key.
  EXPECT_EQ(service.requestsTo("POST", "/v1/calls").back().body,
            R"({"to":"9876543210","caller":"Asha","language":"hindi"})");
  EXPECT_EQ(analytics->captured.back().second,
            (Json{{"call_id", toStd(placed->id)}, {"language", "hindi"}, {"has_note", false}}));
}

// ---- the list

class CallsScreenTest : public CallsScreenFixture {
 protected:
  // Waits for the first load to end, in whichever body that leaves. The check is an EXPECT because
  // gtest's ASSERT macros return without a value and so can't be used in a function that returns a
  // pointer.
  CallsScreen* open() {
    auto* screen = show(new CallsScreen(*container));
    EXPECT_TRUE(runUntil([&] { return screen->body() != CallsBody::loading; }));
    settleUi();
    return screen;
  }
};

TEST_F(CallsScreenTest, SearchesNamesNotesSummariesAndNumbers) {
  calls.addCall({{"id", "a"}, {"callerName", "Asha"}, {"to", "+91 98765 43210"}});
  calls.addCall({{"id", "b"}, {"callerName", "Bank"}, {"summary", "Card blocked"}, {"to", "1800"}});
  startWindow();
  auto* screen = open();
  ASSERT_EQ(screen->body(), CallsBody::list);
  EXPECT_EQ(screen->model()->rowCount(), 2);
  // The call added last is at the top, and a row's key is "call-" followed by the id.
  EXPECT_EQ(screen->model()->index(0).data(CallsListModel::keyRole).toString(), "call-b");
  // Matches the summary "Card blocked" of call b, so case doesn't count.
  screen->search()->setText("CARD");
  EXPECT_EQ(screen->model()->rowCount(), 1);
  // Matches across the space in the number as it was given, "+91 98765 43210".
  screen->search()->setText("765 43");
  ASSERT_EQ(screen->model()->rowCount(), 1);
  EXPECT_EQ(screen->model()->calls()[0].id, "a");
  // The blanks around the query must not show up between the quotes of the sentence.
  screen->search()->setText("  zed ");
  EXPECT_EQ(screen->body(), CallsBody::noMatch);
  EXPECT_EQ(screen->noMatchText()->text(), "No calls match \"zed\".");
  // With no match showing, a click where the row would be must open nothing. The check at the end
  // catches it otherwise, as `pushed` may hold just the one entry from the click made after the
  // search is cleared.
  QTest::mouseClick(screen->list()->viewport(), Qt::LeftButton, {}, screen->rowRect("a").center());
  screen->search()->setText("");
  QTest::mouseClick(screen->list()->viewport(), Qt::LeftButton, {}, screen->rowRect("a").center());
  EXPECT_EQ(navigator->pushed, QStringList{"/calls/a"});
}

// `noMatch` is for a list that has calls but none that fit the search. With no calls at all the
// body has to stay `empty`, even with text in the search field.
TEST_F(CallsScreenTest, AnEmptyListSaysSoWhateverTheSearch) {
  startWindow();
  auto* screen = open();
  EXPECT_EQ(screen->body(), CallsBody::empty);
  screen->search()->setText("asha");
  EXPECT_EQ(screen->body(), CallsBody::empty);
  EXPECT_NE(screen->findChild<EmptyView*>(), nullptr);
}

TEST_F(CallsScreenTest, TheBannerShowsOnlyOnceTheSetUpLoadedWithoutANumber) {
  // No set-up yet, answered only once the list shows.
  service.enqueue(
      "GET", "/v1/calls/inbound/number",
      FakeService::Response{.status = 404,
                            .body = R"({"error":{"code":"not_found","message":"No set-up yet."}})",
                            .hold = true});
  startWindow();
  auto* screen = open();
  // The reply is still held, so it isn't known yet whether there is a number. Showing the banner
  // now would make it flash up for users who have one.
  EXPECT_FALSE(screen->setupBanner()->isVisible());
  // The released 404 counts as a set-up that loaded without a number, not as a failed load, so the
  // banner appears.
  service.releaseHeld();
  ASSERT_TRUE(runUntil([&] { return screen->setupBanner()->isVisible(); }));
  QTest::mouseClick(screen->setupBanner(), Qt::LeftButton);
  EXPECT_EQ(navigator->pushed, QStringList{"/calls/settings"});
  // Saved through the provider and not through a screen: the banner follows the provider's state,
  // so it hides wherever the number was entered.
  run(container->read(forwardSetupProvider)->save("+919845012345"));
  EXPECT_FALSE(screen->setupBanner()->isVisible());
}

TEST_F(CallsScreenTest, F5AnywhereInTheWindowAndTheRefreshButtonLoadAgainKeepingTheList) {
  calls.addCall({{"id", "a"}, {"callerName", "Asha"}});
  startWindow();
  auto* screen = open();
  ASSERT_EQ(screen->model()->rowCount(), 1);
  // Taken after the first load, so the counts below show what F5 and the button each add.
  const int loads = service.count("GET", "/v1/calls");
  calls.addCall({{"id", "b"}, {"callerName", "Bank"}});
  // Focus is on the window, not inside the list.
  window->setFocus();
  QTest::keyClick(window.get(), Qt::Key_F5);
  ASSERT_TRUE(runUntil([&] { return screen->model()->rowCount() == 2; }));
  EXPECT_EQ(service.count("GET", "/v1/calls"), loads + 1);
  // The reload by the button fails. The rows already shown must outlast it instead of giving way
  // to an error.
  service.enqueue("GET", "/v1/calls", failure(500));
  QTest::mouseClick(screen->refreshButton(), Qt::LeftButton);
  ASSERT_TRUE(runUntil([&] { return service.count("GET", "/v1/calls") == loads + 2; }));
  // The count above only tells that the request arrived. Its reply has to be handled too before
  // the unchanged list means anything.
  drain();
  EXPECT_EQ(screen->body(), CallsBody::list);
  EXPECT_EQ(screen->model()->rowCount(), 2);
}

TEST_F(CallsScreenTest, APlacedCallGoesToTheTopOfTheListAndItsPageOpens) {
  calls.addCall({{"id", "a"}, {"callerName", "Asha"}});
  startWindow();
  auto* screen = open();
  const int loads = service.count("GET", "/v1/calls");
  QTest::mouseClick(screen->placeButton(), Qt::LeftButton);
  PlaceCallSheet* sheet = nullptr;
  ASSERT_TRUE(runUntil([&] { return (sheet = window->findChild<PlaceCallSheet*>()) != nullptr; }));
  // The sheet slides in before it takes a tap.
  clock->advance(BrivoSheet::kEnter);
  settleUi();
  sheet->whoField()->setText("Dr. Rao");
  sheet->numberField()->setText("98765 43210");
  QTest::mouseClick(sheet->callButton(), Qt::LeftButton);
  // The service answers first (the clock stands still, so the request's deadline does not pass),
  // then the sheet closes and the page opens.
  QPointer<PlaceCallSheet> asking(sheet);
  // The QPointer turns null when the sheet is deleted, so a sheet that is already gone ends the
  // wait instead of being read after its deletion.
  ASSERT_TRUE(runUntil([&] { return !asking || !asking->busy(); }));
  EXPECT_FALSE(asking && asking->error());
  // The clock moves 50 ms on each try because the sheet's closing runs on it. With the clock
  // standing still the page would not open and the wait would run out.
  ASSERT_TRUE(runUntil([&] {
    clock->advance(std::chrono::milliseconds(50));
    return !navigator->pushed.isEmpty();
  }));
  settleUi();
  EXPECT_EQ(window->findChild<PlaceCallSheet*>(), nullptr);
  ASSERT_EQ(screen->model()->rowCount(), 2);
  const PhoneCall placed = screen->model()->calls()[0];
  EXPECT_EQ(callTitle(placed), "Dr. Rao");
  EXPECT_EQ(navigator->pushed, QStringList{"/calls/" + placed.id});
  // Shown at once, without loading the list again.
  EXPECT_EQ(service.count("GET", "/v1/calls"), loads);
}

TEST_F(CallsScreenTest, ADismissedPlaceCallSheetChangesNothing) {
  calls.addCall({{"id", "a"}, {"callerName", "Asha"}});
  startWindow();
  auto* screen = open();
  QTest::mouseClick(screen->placeButton(), Qt::LeftButton);
  BrivoSheet* sheet = nullptr;
  ASSERT_TRUE(runUntil([&] { return (sheet = window->findChild<BrivoSheet*>()) != nullptr; }));
  sheet->dismiss();
  // findChild() also finds hidden widgets, so the form counts as gone only once it is deleted.
  // Each try therefore moves the closing along and lets the UI settle.
  ASSERT_TRUE(runUntil([&] {
    clock->advance(std::chrono::milliseconds(50));
    settleUi();
    return window->findChild<PlaceCallSheet*>() == nullptr;
  }));
  EXPECT_EQ(screen->model()->rowCount(), 1);
  EXPECT_TRUE(navigator->pushed.isEmpty());
  EXPECT_EQ(service.count("POST", "/v1/calls"), 0);
}

// ---- a call's page

class CallDetailTest : public CallsScreenFixture {
 protected:
  CallDetailScreen* open(const QString& id) {
    auto* screen = show(new CallDetailScreen(*container, id));
    // Any body other than "loading" ends the wait, a failed load included; what is shown is for
    // the test itself to check.
    EXPECT_TRUE(runUntil([&] { return screen->shownBody() != "loading"; }));
    settleUi();
    return screen;
  }
  // Drops the flags of the tags, which CallRowTags compares for the rows.
  static QStringList labels(const QList<CallTagLook>& tags) {
    QStringList out;
    for (const CallTagLook& t : tags) out << t.label;
    return out;
  }
};

TEST_F(CallDetailTest, APlacedCallShowsTheLiveCardAndNoDeleteButtons) {
  calls.addCall({{"id", "c1"},
                 {"callerName", "Asha"},
                 {"status", "queued"},
                 {"to", "+919876543210"},
                 {"startedAt", at(-std::chrono::minutes(1))}});
  startWindow();
  auto* screen = open("c1");
  EXPECT_EQ(labels(screen->tags()->tags()), (QStringList{"Calling…", "Called by Brivo"}));
  EXPECT_TRUE(screen->liveCard()->isVisible());
  EXPECT_EQ(screen->liveCard()->stateText()->text(), "Brivo is calling…");
  // The call has no pending question, so there is nothing to answer yet.
  EXPECT_FALSE(screen->liveCard()->answerField()->isVisible());
  EXPECT_FALSE(screen->deleteButtons()->isVisible());
  // Compares the start of the line only, which leaves the time of day out of the check.
  EXPECT_TRUE(screen->metaText()->text().startsWith("+91 98765 43210 · Today, "));
}

TEST_F(CallDetailTest, AFailedAnswerKeepsTheTextAndSaysWhy) {
  calls.addCall({{"id", "c1"}, {"status", "in-progress"}, {"pendingQuestion", "Which day?"}});
  startWindow();
  auto* screen = open("c1");
  CallLiveCard* live = screen->liveCard();
  EXPECT_EQ(live->questionText()->text(), "Which day?");
  // Blanks alone are not an answer, so the button stays off.
  live->answerField()->setText("   ");
  EXPECT_FALSE(live->sendButton()->isEnabled());
  live->answerField()->setText("Friday");
  EXPECT_TRUE(live->sendButton()->isEnabled());
  // Only the first send() meets this 409. The second reaches the fake service's own handling,
  // which accepts the answer, and only then is the field hidden and emptied.
  service.enqueue("POST", "/v1/calls/c1/answer", failure(409));
  run(live->send());
  EXPECT_EQ(toastText(), "Brivo is no longer waiting on that.");
  EXPECT_EQ(live->answerField()->text(), "Friday");
  EXPECT_FALSE(live->sending());
  run(live->send());
  ASSERT_TRUE(runUntil([&] { return !live->answerField()->isVisible(); }));
  EXPECT_EQ(live->answerField()->text(), "");
}

struct PageCase {
  const char* name;
  const char* json;
  QStringList tags;
  // Empty where the page must not show the line at all; the test works out the expected visibility
  // from this.
  QString emptyLine;
};

// Unlike a row of the list, the page names the state of a completed call, "Call ended". The line
// below depends on what can still come: a completed call without a summary is told to wait, a
// missed or failed one is told that nobody talked, and a call with its summary needs no line.
std::vector<PageCase> pageCases() {
  return {
      {"DoneWaitsForTheSummary",
       R"({"status": "completed", "endedAt": "2026-03-05T09:00:00Z"})",
       {"Important", "Call ended", "Called by Brivo"},
       "The summary and transcript will show up here in a moment."},
      {"MissedHadNobodyTalking",
       R"({"status": "no-answer", "direction": "inbound"})",
       {"Important", "Didn't pick up", "Answered by Brivo"},
       "Nobody talked on this call, so there is no transcript."},
      {"FailedToo",
       R"({"status": "failed"})",
       {"Important", "Couldn't connect", "Called by Brivo"},
       "Nobody talked on this call, so there is no transcript."},
      {"ASummaryNeedsNoLine",
       R"({"status": "completed", "summary": "Done."})",
       {"Important", "Call ended", "Called by Brivo"},
       ""},
  };
}

// CallDetailTest already brings in ::testing::Test, so the parameter comes through
// WithParamInterface. TestWithParam would add a second Test base and make its members ambiguous.
class CallPagePhases : public CallDetailTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(CallPagePhases, ShowTheirTagsAndWhatIsStillToCome) {
  Json call = Json::parse(GetParam().json);
  // Every case uses the same id, so it is added here and the table keeps to what differs.
  call["id"] = "c1";
  calls.addCall(call);
  startWindow();
  auto* screen = open("c1");
  EXPECT_EQ(labels(screen->tags()->tags()), GetParam().tags);
  // isVisibleTo() asks whether the widget would show if the window did, so the result rests on
  // what the page has hidden and not on the state of the window itself.
  EXPECT_EQ(screen->emptyLine()->isVisibleTo(window.get()), !GetParam().emptyLine.isEmpty());
  EXPECT_EQ(screen->emptyLine()->text(), GetParam().emptyLine);
  EXPECT_FALSE(screen->liveCard()->isVisibleTo(window.get()));
  EXPECT_TRUE(screen->deleteButtons()->isVisibleTo(window.get()));
}

INSTANTIATE_TEST_SUITE_P(Phases, CallPagePhases, ::testing::ValuesIn(pageCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CallDetailTest, TheTranscriptEstimatesTimesAndTheBarOpensTheChat) {
  calls.addCall({{"id", "c1"},
                 {"callerName", "asha"},
                 {"status", "completed"},
                 {"durationSeconds", 20},
                 {"transcript", Json::array({{{"role", "assistant"}, {"text", "0123456789"}},
                                             {{"role", "caller"}, {"text", "abcdefghij"}}})}});
  startWindow();
  auto* screen = open("c1");
  ASSERT_NE(screen->transcript(), nullptr);
  // The separator " · " is what tells a caption from the text of a turn.
  QStringList captions;
  for (auto* text : screen->transcript()->findChildren<StyledText*>())
    if (text->text().contains(" · ")) captions << text->text();
  // Neither turn has a time of its own, so the 20 seconds are shared out by length of text. Both
  // texts have 10 characters, so the second turn starts after 10 of 20, at 0:10. The name "asha"
  // is shown with a capital.
  EXPECT_EQ(captions, (QStringList{"Brivo (AI) · 0:00", "Asha · 0:10"}));
  // The call has no conversation, so the tap ends in a toast and pushes no route.
  QTest::mouseClick(screen->openChat(), Qt::LeftButton);
  EXPECT_EQ(toastText(), "This call has no chat yet.");
  EXPECT_TRUE(navigator->pushed.isEmpty());
}

TEST_F(CallDetailTest, ALongTranscriptOpensAtItsNewestTurnsAndShowsEarlierOnAsking) {
  Json turns = Json::array();
  for (int i = 0; i < 9000; ++i)
    turns.push_back(
        {{"role", i % 2 ? "caller" : "assistant"}, {"text", "turn " + std::to_string(i)}});
  calls.addCall({{"id", "c1"},
                 {"callerName", "Asha"},
                 {"status", "completed"},
                 {"durationSeconds", 3600},
                 {"transcript", turns}});
  startWindow();
  // Set inside the timed lambda, since opening the page is the work being measured.
  CallDetailScreen* screen = nullptr;
  // Drawing every turn took 5 s of the window's time at -O1 on two quiet cores. Reading the
  // 9,000 turns and drawing the newest takes about 0.4 s there, and up to 1.2 s when every core
  // of the machine is loaded: the limit stands well above the one and below the other.
  constexpr auto kOpenLimit = inThisBuild(std::chrono::milliseconds(2500));
  EXPECT_LT(cpuTimeOf([&] { screen = open("c1"); }), kOpenLimit);
  // The turns' texts in the order the transcript lays them out.
  const auto shownTurns = [&] {
    QStringList out;
    QLayout* column = screen->transcript()->layout();
    // Layout items that are not widgets, such as spacers, give a null widget() and are passed
    // over. Captions are left out because they don't start with "turn ".
    for (int i = 0; i < column->count(); ++i)
      if (QWidget* turn = column->itemAt(i)->widget())
        for (auto* text : turn->findChildren<StyledText*>())
          if (text->text().startsWith("turn ")) out << text->text();
    return out;
  };
  QStringList shown = shownTurns();
  // With 50 turns at once, 9,000 turns leave 8950 to 8999 drawn and 9,000 - 50 = 8,950 for the
  // button to offer.
  ASSERT_EQ(shown.size(), CallDetailScreen::kTurnsAtOnce);
  EXPECT_EQ(shown.front(), "turn 8950");
  EXPECT_EQ(shown.back(), "turn 8999");
  ASSERT_TRUE(screen->earlierTurns()->isVisible());
  EXPECT_EQ(screen->earlierTurns()->label(), "Show earlier turns · 8,950 more");

  QTest::mouseClick(screen->earlierTurns(), Qt::LeftButton);
  settleUi();
  shown = shownTurns();
  // One press puts 50 more in front: 100 turns from 8900 on, with the newest still last and 8,900
  // left.
  ASSERT_EQ(shown.size(), 2 * CallDetailScreen::kTurnsAtOnce);
  EXPECT_EQ(shown.front(), "turn 8900");
  EXPECT_EQ(shown.back(), "turn 8999");
  EXPECT_EQ(screen->earlierTurns()->label(), "Show earlier turns · 8,900 more");
}

// The turns of a live call as the service sends them: turn i said at second i, by the assistant
// on even turns.
Json liveTurns(int count) {
  Json turns = Json::array();
  for (int i = 0; i < count; ++i)
    turns.push_back({{"role", i % 2 ? "caller" : "assistant"},
                     {"text", "turn " + std::to_string(i)},
                     {"at", i}});
  return turns;
}

// Each update of a live call changes only the turns that changed and builds only those that
// came: every update built all the drawn turns again, hundreds to thousands of them on the UI
// thread once the user had asked for earlier turns a few times.
TEST_F(CallDetailTest, ALiveUpdateTouchesOnlyTheTurnsThatChangedOrCame) {
  // An update carries the whole transcript, not just what is new, so it is up to the page to find
  // the turns that differ.
  const auto liveCall = [](Json turns) {
    return Json{{"id", "c1"},
                {"callerName", "Asha"},
                {"status", "in-progress"},
                {"durationSeconds", 400},
                {"transcript", std::move(turns)}};
  };
  Json turns = liveTurns(300);
  calls.addCall(liveCall(turns));
  startWindow();
  // Events are handed in through deliver(), so each update reaches the page at a point the test
  // chooses. The feed works on the same container as the screen.
  LiveEventFeed feed(*container, &registerCallEvents);
  auto* screen = open("c1");
  // Two presses bring the drawn turns from 50 to 150, which are turns 150 to 299 of the 300.
  QTest::mouseClick(screen->earlierTurns(), Qt::LeftButton);
  QTest::mouseClick(screen->earlierTurns(), Qt::LeftButton);
  settleUi();
  // The turn views in layout order, each with its text and caption.
  struct Drawn {
    // Comparing these tells a reused view from a rebuilt one. A QPointer becomes null when its
    // view is deleted, whereas a raw pointer could equal a new view that was built at the freed
    // address.
    QPointer<QWidget> view;
    QString text;
    QString caption;
  };
  const auto drawn = [&] {
    std::vector<Drawn> out;
    QLayout* column = screen->transcript()->layout();
    for (int i = 0; i < column->count(); ++i) {
      QWidget* view = column->itemAt(i)->widget();
      // The button for earlier turns sits in the same column and is not a turn.
      if (!view || view == screen->earlierTurns()) continue;
      Drawn turn{view, {}, {}};
      // The caption is the text with the separator; none of the turn texts in this test contains
      // it.
      for (auto* text : view->findChildren<StyledText*>())
        (text->text().contains(" · ") ? turn.caption : turn.text) = text->text();
      out.push_back(turn);
    }
    return out;
  };
  const std::vector<Drawn> before = drawn();
  ASSERT_EQ(before.size(), size_t(3 * CallDetailScreen::kTurnsAtOnce));
  ASSERT_EQ(before.front().text, "turn 150");

  // The newest turn grows and one more comes: as many turns stay drawn, one further on.
  turns[299]["text"] = "turn 299, and then some";
  turns.push_back({{"role", "assistant"}, {"text", "turn 300"}, {"at", 300}});
  feed.deliver("call.updated", liveCall(turns), std::nullopt);
  settleUi();
  std::vector<Drawn> after = drawn();
  ASSERT_EQ(after.size(), before.size());
  EXPECT_TRUE(before.front().view.isNull()) << "turn 150 is no longer drawn";
  // The drawn range moved on by one, so entry i must be the very view that was entry i + 1. The
  // 150 entries are now turns 151 to 300. The loop ends at i = 148, which is turn 299, the one
  // that grew, hence the longer text where i + 2 equals 150. Turn 300 is new and is checked on its
  // own below.
  for (size_t i = 0; i + 1 < after.size(); ++i) {
    EXPECT_EQ(after[i].view, before[i + 1].view) << after[i].text.toStdString();
    EXPECT_EQ(after[i].text, "turn " + QString::number(151 + i) +
                                 (i + 2 == after.size() ? ", and then some" : ""));
  }
  EXPECT_EQ(after.back().text, "turn 300");
  // Said at second 300, which is 5:00, and by the assistant.
  EXPECT_EQ(after.back().caption, "Brivo (AI) · 5:00");
  // 301 turns less the 150 drawn leave 151.
  EXPECT_EQ(screen->earlierTurns()->label(), "Show earlier turns · 151 more");

  // A turn that changes sides is drawn afresh on its side; its neighbours and a turn whose time
  // moved keep their views.
  turns[201]["role"] = "assistant";
  // This time is later than that of the turns after it, 203 to 209. The turn must keep its place
  // all the same; only its caption changes.
  turns[202]["at"] = 210;
  feed.deliver("call.updated", liveCall(turns), std::nullopt);
  settleUi();
  const std::vector<Drawn> moved = drawn();
  ASSERT_EQ(moved.size(), after.size());
  // Compares two yes-or-no values: the view must be the same for each turn except 201, and must be
  // a different one for 201.
  for (size_t i = 0; i < moved.size(); ++i)
    EXPECT_EQ(moved[i].view == after[i].view, moved[i].text != "turn 201")
        << moved[i].text.toStdString();
  // The first drawn turn is 151, so turn 201 is at index 50. Its 201 seconds read 3:21, and the
  // 210 now given to turn 202 read 3:30.
  EXPECT_EQ(moved[50].text, "turn 201");
  EXPECT_EQ(moved[50].caption, "Brivo (AI) · 3:21");
  EXPECT_EQ(moved[51].caption, "Brivo (AI) · 3:30");
}

TEST_F(CallDetailTest, CancellingADeleteChangesNothingAndADeleteLeavesThePage) {
  calls.addCall({{"id", "c1"}, {"status", "completed"}, {"summary", "Done."}});
  startWindow();
  auto* screen = open("c1");
  QTest::mouseClick(screen->deleteButtons()->deleteCallButton(), Qt::LeftButton);
  settleUi();
  auto* dialog = window->findChild<ConfirmDialog*>();
  ASSERT_NE(dialog, nullptr);
  QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
  settleUi();
  // Gives a DELETE sent by mistake the chance to arrive, so that the count of zero means
  // something.
  drain();
  EXPECT_EQ(service.count("DELETE", "/v1/calls/c1"), 0);
  QTest::mouseClick(screen->deleteButtons()->deleteCallButton(), Qt::LeftButton);
  settleUi();
  ASSERT_TRUE(runUntil([&] { return window->findChild<ConfirmDialog*>() != nullptr; }));
  // Looked up again because `dialog` points to the one that was cancelled and may be deleted by
  // now.
  QTest::mouseClick(window->findChild<ConfirmDialog*>()->confirmButton(), Qt::LeftButton);
  // The page of a deleted call must be left, not covered by another, so the route is expected in
  // `gone`. The recorder puts both go() and back() there.
  ASSERT_TRUE(runUntil([&] { return navigator->gone.size() == 1; }));
  EXPECT_EQ(navigator->gone, QStringList{"/calls"});
  EXPECT_EQ(toastText(), "Call deleted");
}

// ---- the result card in a thread

class CallResultCardTest : public CallsScreenFixture {};

TEST_F(CallResultCardTest, FindsTheCallOfTheMessageOrFallsBackToItsTitle) {
  startWindow();
  // No call has been seeded, so "v1", the conversation the card looks for, matches nothing at
  // first.
  const CallResultCard::Message message{"v1", QString("Call with Asha"), clock->now()};
  auto* card = show(new CallResultCard(*container, message));
  // The fallback counts only once the list has loaded; before that a missing call could simply be
  // one that hasn't arrived.
  ASSERT_TRUE(runUntil([&] { return container->readState(callsProvider).hasValue(); }));
  settleUi();
  // The name is taken out of the message's title, "Call with Asha". With no call to open, the
  // button leads to the list of calls.
  EXPECT_EQ(card->titleText()->text(), "Asha");
  EXPECT_EQ(card->stateText()->text(), "Call ended");
  EXPECT_EQ(card->openButton()->label(), "All Calls");
  QTest::mouseClick(card->openButton(), Qt::LeftButton);
  EXPECT_EQ(navigator->pushed, QStringList{"/calls"});

  // This call has the conversation "v1", so the card must pick it up from the list while it is
  // showing, without being built again.
  container->read(callsProvider)
      ->upsert(PhoneCall::fromJson(Json{{"id", "c1"},
                                        {"callerName", "Asha M"},
                                        {"status", "completed"},
                                        {"durationSeconds", 31},
                                        {"conversationId", "v1"},
                                        {"startedAt", at(std::chrono::seconds(-60))},
                                        {"summary", "She can come."}}));
  // The service needs the call as well, because the card goes on to follow the call's detail and
  // not just its entry in the list.
  calls.addCall({{"id", "c1"},
                 {"callerName", "Asha M"},
                 {"status", "completed"},
                 {"durationSeconds", 31},
                 {"summary", "She can come."}});
  ASSERT_TRUE(runUntil([&] { return card->call().has_value(); }));
  EXPECT_EQ(card->titleText()->text(), "Asha M");
  EXPECT_EQ(card->stateText()->text(), "Call ended · 0:31");
  EXPECT_EQ(card->bodyText()->text(), "She can come.");
  // The card follows the call's detail while it shows.
  EXPECT_TRUE(container->exists(callProvider("c1")));
  QTest::mouseClick(card->openButton(), Qt::LeftButton);
  // last(), since the "/calls" pushed by the first click is still in the record.
  EXPECT_EQ(navigator->pushed.last(), "/calls/c1");
}

}  // namespace

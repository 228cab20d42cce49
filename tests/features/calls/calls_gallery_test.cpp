// The calls' screens in the light and the dark theme, against their references. Set
// BRIVO_GALLERY_PNG to a path prefix to save the pictures for a look.
#include <QMap>

#include "calls_screen_fixture.h"
#include "core/design/bits.h"
#include "core/design/design_utils.h"
#include "core/design/pills.h"
#include "core/widgets/brivo_sheet.h"
#include "core/widgets/page_layout.h"
#include "features/calls/parts/call_result_card.h"
#include "features/calls/presentation/screens/call_detail_screen.h"
#include "features/calls/presentation/screens/call_settings_screen.h"
#include "features/calls/presentation/screens/calls_screen.h"
#include "features/calls/presentation/widgets/place_call_sheet.h"
#include "legible_text.h"

namespace {

using Json = nlohmann::ordered_json;

// Fixed instants before the fake clock's now (2026-03-05 09:07 UTC).
std::string ago(int minutes) {
  // Counts back from a fixed instant that must stay equal to the fake clock's now, or the times in
  // the pictures would no longer match their references. ago(20) is 08:47 UTC on the same day, and
  // ago(60 * 30) is 30 hours back, 03:07 UTC on 4 March.
  return QDateTime(QDate(2026, 3, 5), QTime(9, 7), QTimeZone::utc())
      .addSecs(-60 * minutes)
      .toString(Qt::ISODateWithMs)
      .toStdString();
}

// Adds nothing to the fixture; it gives the picture tests a suite name of their own.
class CallsGallery : public CallsScreenFixture {};

TEST_F(CallsGallery, AllCalls) {
  // Five calls, added oldest first, that differ in outcome: missed, answered inbound, failed,
  // completed and still running. Their times, 30 hours, 26 hours, 5 hours, 20 minutes and 1 minute
  // back, put two on the day before in UTC and three on the clock's own day.
  calls.addCall({{"id", "c5"},
                 {"callerName", "Ravi (plumber)"},
                 {"status", "no-answer"},
                 {"startedAt", ago(60 * 30)}});
  calls.addCall({{"id", "c4"},
                 {"direction", "inbound"},
                 {"callerName", "Dr. Rao's clinic"},
                 {"status", "completed"},
                 {"durationSeconds", 74},
                 {"summary", "The clinic moved Thursday's appointment to 11."},
                 {"startedAt", ago(60 * 26)}});
  calls.addCall(
      {{"id", "c3"}, {"callerName", "City Bank"}, {"status", "error"}, {"startedAt", ago(60 * 5)}});
  calls.addCall({{"id", "c2"},
                 {"callerName", "Asha"},
                 {"status", "completed"},
                 {"durationSeconds", 31},
                 {"summary", "Asha can make Saturday dinner, but asks to move it to 8:30."},
                 {"startedAt", ago(20)}});
  calls.addCall({{"id", "c1"},
                 {"callerName", "Toit"},
                 {"status", "in-progress"},
                 {"pendingQuestion", "Which name is the table under?"},
                 {"startedAt", ago(1)}});
  startWindow();
  auto* screen = show(new CallsScreen(*container));
  ASSERT_TRUE(runUntil([&] { return screen->body() == CallsBody::list; }));
  // The banner is waited for apart from the list, since a picture taken as soon as the list is
  // there could miss it.
  ASSERT_TRUE(runUntil([&] { return screen->setupBanner()->isVisible(); }));
  shootBothThemes("calls");
}

TEST_F(CallsGallery, AFinishedCall) {
  calls.addCall(
      {{"id", "c1"},
       {"callerName", "Asha"},
       {"to", "+919876543210"},
       {"note", "Ask if Saturday dinner at 8 still works"},
       {"status", "completed"},
       {"summary", "Asha can make Saturday dinner, but asks to move it to 8:30."},
       {"durationSeconds", 31},
       {"conversationId", "v1"},
       {"startedAt", ago(20)},
       {"endedAt", ago(19)},
       {"transcript", Json::array({{{"role", "assistant"},
                                    {"text", "Hi, this is Brivo, calling for Sam. Is this Asha?"},
                                    {"at", 0}},
                                   {{"role", "caller"}, {"text", "Yes, speaking."}, {"at", 5}}})},
       {"questions",
        Json::array({{{"id", "q1"},
                      {"question", "Asha asks to make it 8:30 instead. Tell her?"},
                      {"options", Json::array({"8:30 works", "Keep it at 8", "Not now"})},
                      {"open", true}}})}});
  startWindow();
  auto* screen = show(new CallDetailScreen(*container, "c1"));
  // The page starts without the call's data; the picture has to wait until the call itself is the
  // body shown.
  ASSERT_TRUE(runUntil([&] { return screen->shownBody() == "call"; }));
  shootBothThemes("call-detail");
  // The page's section captions (not the summary's, inside its card) share one indent.
  QWidget* summary = screen->findChild<QWidget*>(QStringLiteral("call-summary"));
  // ASSERT, because the loop below calls through this pointer.
  ASSERT_NE(summary, nullptr);
  // Keyed by caption text, so two captions with the same words would count once. The value is the
  // left edge of the caption's contents, measured in the screen's coordinates, which makes
  // captions in different parents comparable and takes their own margins into account.
  QMap<QString, int> indents;
  for (SectionCaps* caps : screen->findChildren<SectionCaps*>())
    if (caps->isVisibleTo(screen) && !summary->isAncestorOf(caps))
      indents[caps->text()] = caps->mapTo(screen, caps->contentsRect().topLeft()).x();
  // The count comes first because the loop after it would pass on an empty map without comparing
  // anything. It also prints the captions found, so a missing or added section can be told from
  // the message.
  EXPECT_EQ(indents.size(), 3) << indents.keys().join(", ").toStdString();
  for (auto it = indents.cbegin(); it != indents.cend(); ++it)
    EXPECT_EQ(it.value(), indents.first()) << it.key().toStdString();
}

TEST_F(CallsGallery, ACallWaitingOnTheUser) {
  // Still in progress and with a pending question, so there is no summary, duration or end time to
  // show, unlike the finished call above.
  calls.addCall({{"id", "c1"},
                 {"callerName", "Toit"},
                 {"to", "+918041234567"},
                 {"status", "in-progress"},
                 {"pendingQuestion", "Which name is the table under?"},
                 {"startedAt", ago(1)}});
  startWindow();
  auto* screen = show(new CallDetailScreen(*container, "c1"));
  ASSERT_TRUE(runUntil([&] { return screen->shownBody() == "call"; }));
  shootBothThemes("call-detail-live");
}

TEST_F(CallsGallery, ThePlaceCallSheet) {
  calls.addCall({{"id", "c1"},
                 {"callerName", "Asha"},
                 {"status", "completed"},
                 {"durationSeconds", 31},
                 {"summary", "Asha can make Saturday dinner, but asks to move it to 8:30."},
                 {"startedAt", ago(20)}});
  startWindow();
  // Opened from the calls page, so that the picture holds the sheet's frame as a user meets it.
  auto* screen = show(new CallsScreen(*container));
  // The list must be up before the click, so that the sheet opens over a loaded page.
  ASSERT_TRUE(runUntil([&] { return screen->body() == CallsBody::list; }));
  QTest::mouseClick(screen->placeButton(), Qt::LeftButton);
  PlaceCallSheet* sheet = nullptr;
  // The sheet is created by the click and belongs to the window's tree, so it is looked up there
  // until it appears; the pointer found is kept for filling in the fields.
  ASSERT_TRUE(runUntil([&] { return (sheet = window->findChild<PlaceCallSheet*>()) != nullptr; }));
  // Moves the fake clock on by the sheet's entry time. That clock does not run by itself, so
  // without this step the picture would catch the sheet on its way in.
  clock->advance(BrivoSheet::kEnter);
  // Filled in after the sheet has settled, so the picture shows the form as it looks with a number
  // and a name entered.
  sheet->numberField()->setText("+91 98765 43210");
  sheet->whoField()->setText("Asha");
  shootBothThemes("place-call");
}

TEST_F(CallsGallery, TheCallSettings) {
  // A line and a suggestion but no saved phone: the page shows the suggested number and forwarding
  // as off.
  calls.setForwardSetup(Json{{"line", "+91 80 4718 2200"}, {"suggested", "+91 98450 12345"}});
  // Registered before the window starts, so the page's first request for the user already gets
  // this name for the greeting.
  service.on("GET", "/v1/me", [](const FakeService::Request&) {
    return FakeService::Response::json(200, R"({"id":"u1","name":"Asha Rao"})");
  });
  startWindow();
  auto* screen = show(new CallSettingsScreen(*container));
  ASSERT_TRUE(runUntil([&] { return screen->shownBody() == "setup"; }));
  // Every text reads on its ground in both themes, the big heading above all.
  for (const QImage& shot : shootBothThemes("call-settings"))
    EXPECT_EQ(unreadableTexts(*window, shot), QStringList());
}

TEST_F(CallsGallery, ACallResultCard) {
  // The call carries conversationId "v1", the same id the message below is given.
  calls.addCall({{"id", "c1"},
                 {"callerName", "Asha"},
                 {"status", "completed"},
                 {"durationSeconds", 31},
                 {"conversationId", "v1"},
                 {"summary", "Asha can make Saturday dinner, but asks to move it to 8:30."},
                 {"startedAt", ago(20)},
                 {"endedAt", ago(19)}});
  startWindow();
  // The message holds a conversation id, a title and a time but no call id, so the card has to
  // find its call through these. Its time, 09:00 UTC, lies after the call's end at 08:48 and
  // before the clock's 09:07.
  const CallResultCard::Message message{
      "v1", QString("Call with Asha"), QDateTime(QDate(2026, 3, 5), QTime(9, 0), QTimeZone::utc())};
  // As the thread places it: its own height, on the page's side margin.
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(16, 16, 16, 16);
  auto* card = new CallResultCard(*container, message);
  // Adding the card to the layout makes it a child of the page, which then owns it.
  column->addWidget(card);
  // The stretch takes the height left over; without it the layout could pull the card down the
  // whole page.
  column->addStretch(1);
  show(page);
  // The card is on screen before its call has loaded, so the picture waits for the call and not
  // just for the widget.
  ASSERT_TRUE(runUntil([&] { return card->call().has_value(); }));
  shootBothThemes("call-result");
}

}  // namespace

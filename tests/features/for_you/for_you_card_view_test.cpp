// The full For You card: what its chips, bodies and source lines say, a live meeting's actions,
// and the pictures of the card in both themes.
#include "features/for_you/presentation/widgets/for_you_card_view.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include "core/design/app_theme.h"
#include "core/design/design_context.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/widgets/widget_link_context.h"
#include "features/for_you/for_you_card_json.h"
#include "features/for_you/for_you_window_fixture.h"
#include "features/for_you/presentation/providers/for_you_providers.h"
#include "features/for_you/presentation/widgets/for_you_buttons.h"
#include "features/for_you/presentation/widgets/for_you_card_parts.h"
#include "features/for_you/presentation/widgets/for_you_track_sheet.h"
#include "features/for_you/presentation/widgets/for_you_tracker_view.h"
#include "themed_shots.h"
#include "waiting_navigator.h"

namespace {

using Json = nlohmann::ordered_json;

// The default credibility of 100 sits well above the fifty mark, so a test lowers it only for the
// source it is about. All the sources share one url, which leaves the publisher and the
// credibility to tell them apart.
ForYouSource source(const char* publisher, qint64 credibility = 100) {
  ForYouSource s;
  s.publisher = publisher;
  s.url = "https://example.com";
  s.credibility = credibility;
  return s;
}

TEST(ForYouCardWords, ChipsAndListBodies) {
  // Without a chip in the layout the words come from the kind. The second card has the same kind,
  // so its "Trending" can only come from the layout, which wins.
  EXPECT_EQ(forYouChip(forYouCardOf({{"kind", "x_topics"}})), "On X");
  EXPECT_EQ(forYouChip(forYouCardOf({{"kind", "x_topics"}, {"layout", {{"chip", "Trending"}}}})),
            "Trending");
  EXPECT_EQ(forYouStatusWords(forYouCardOf({{"kind", "wa_summary"}})), "Unread");
  // "+" lines stay out of the rows; an "also needs you" fact joins them.
  const ForYouCard list = forYouCardOf(
      {{"body", "Pay rent\n+2 more\n Renew passport "},
       {"facts", Json::array({{{"label", "Also needs YOU"}, {"value", "Call the bank"}},
                              {{"label", "Due"}, {"value", "Fri"}}})}});
  // The body splits into three lines: "+2 more" is dropped, " Renew passport " is trimmed, and the
  // value of the "Also needs YOU" fact goes last. The label is matched whatever its case, and the
  // "Due" fact stays out.
  EXPECT_EQ(forYouExpandedListBody(list), "Pay rent\nRenew passport\nCall the bank");
}

TEST(ForYouCardWords, SevenWhatsAppMessagesShowTheLastThreeAfterACount) {
  const QStringList seven = {"1", "2", "3", "4", "5", "6", "7"};
  // Seven messages less the three shown leave four, hence "+4 earlier". Three messages fit whole,
  // and then the count is empty instead of "+0 earlier".
  EXPECT_EQ(forYouWaLines(seven), (ForYouWaLines{"+4 earlier", {"5", "6", "7"}}));
  EXPECT_EQ(forYouWaLines({"a", "b", "c"}), (ForYouWaLines{std::nullopt, {"a", "b", "c"}}));
  const ForYouCard wa =
      forYouCardOf({{"kind", "wa_reply"},
                    {"facts", Json::array({{{"label", "Messages"}, {"value", "hi\n\nthere"}}})}});
  // The blank line inside the fact is kept as an empty message, so "hi\n\nthere" gives three
  // entries. A card without the fact gives no list at all, which callers must tell apart from an
  // empty one.
  EXPECT_EQ(forYouWaMessages(wa), (QStringList{"hi", "", "there"}));
  EXPECT_EQ(forYouWaMessages(forYouCardOf({})), std::nullopt);
}

TEST(ForYouCardWords, OnlyAShownSourceUnderFiftyIsUnverified) {
  // B, at 40, stands second and so among the three shown. The other two sources are only counted,
  // as the "more" number.
  QList<ForYouSource> five = {source("A"), source("B", 40), source("C"), source("D"), source("E")};
  ForYouSourcesLinePlan plan = forYouSourcesLine(five);
  EXPECT_EQ(plan.shown.size(), 3);
  EXPECT_EQ(plan.more, 2);
  EXPECT_TRUE(plan.unverified);
  // The low score moves from second to fifth place, out of the shown three. The list still holds a
  // source under fifty, yet the mark must go, because it speaks only for the names the reader
  // sees.
  five[1].credibility = 100;
  five[4].credibility = 40;
  EXPECT_FALSE(forYouSourcesLine(five).unverified);
}

// A failed EXPECT does not end the test, so a tracker that does not parse is replaced by an empty
// one. The caller then goes on with a valid value while the failure is already on record.
ForYouTracker trackerOf(const Json& json) {
  const auto tracker = ForYouTracker::tryParse(json);
  EXPECT_TRUE(tracker);
  return tracker.value_or(ForYouTracker{});
}

TEST(ForYouTrackerPlan, FewStepsAreSegmentsAndManyALine) {
  // Three steps of five is 3 / 5 = 0.6, drawn as five segments with three of them filled.
  EXPECT_EQ(forYouProgressPlan({3, 5, {}}, ForYouBarStyle::segments),
            (ForYouProgressPlan{false, 0.6, 5, 3}));
  // Twenty steps become a line even though segments were asked for, with 3 / 20 = 0.15 of it
  // filled. Only five and twenty are tried, so the count at which the plan changes is not pinned
  // here.
  const ForYouProgressPlan line = forYouProgressPlan({3, 20, {}}, ForYouBarStyle::segments);
  EXPECT_TRUE(line.line);
  EXPECT_DOUBLE_EQ(line.filled, 0.15);
  // Two steps are few enough for segments, so here the line comes from the style asked for and not
  // from the count.
  EXPECT_TRUE(forYouProgressPlan({1, 2, {}}, ForYouBarStyle::line).line);
}

TEST(ForYouTrackerPlan, PartsFollowTheLayoutAndWhatTheTrackerHas) {
  // The tracker has progress and its sections name the bar, so the only thing that keeps the bar
  // out is the layout's "none". The parts that remain follow the order of the sections.
  const ForYouTracker noBar = trackerOf(
      {{"progress", {{"done", 1}, {"total", 3}}},
       {"now", {{"text", "Waiting on the bank"}}},
       {"steps", Json::array({{{"id", "s1"}, {"title", "Asked"}}})},
       {"layout", {{"bar", "none"}, {"sections", Json::array({"now", "steps", "bar"})}}}});
  EXPECT_EQ(forYouTrackerParts(noBar, false),
            (QList<ForYouTrackerPart>{ForYouTrackerPart::now, ForYouTrackerPart::steps}));
  // The gap depends on both neighbours: 18 between now and steps, 8 between bar and now. The last
  // argument tightens the first of these from 18 to 12.
  EXPECT_EQ(forYouTrackerGap(ForYouTrackerPart::now, ForYouTrackerPart::steps, false), 18);
  EXPECT_EQ(forYouTrackerGap(ForYouTrackerPart::bar, ForYouTrackerPart::now, false), 8);
  EXPECT_EQ(forYouTrackerGap(ForYouTrackerPart::now, ForYouTrackerPart::steps, true), 12);
}

TEST(ForYouTrackerPlan, MailReferencesGoWhileTheMailScreenIsOff) {
  // The first step has one reference of each way of opening that matters here, a mail and a link,
  // and homeSteps is 1 while there are two steps. The mail switch and the step limit can so be
  // checked apart from each other.
  const ForYouTracker tracker = trackerOf(
      {{"homeSteps", 1},
       {"steps",
        Json::array(
            {{{"id", "s1"},
              {"title", "Refund asked"},
              {"refs",
               Json::array({{{"label", "The mail"}, {"open", "mail"}, {"mail", {{"id", "m1"}}}},
                            {{"label", "Status page"},
                             {"open", "link"},
                             {"url", "https://shop.example/r"}}})}},
             {{"id", "s2"}, {"title", "Approved"}}})}});
  // The last argument is the mail switch. On, both references stay; off, only the one that opens a
  // mail goes, while its step and the link beside it remain.
  EXPECT_EQ(forYouTrackerSteps(tracker, false, true).front().refs.size(), 2);
  const QList<ForYouStep> off = forYouTrackerSteps(tracker, false, false);
  ASSERT_EQ(off.front().refs.size(), 1);
  EXPECT_EQ(off.front().refs.front().label, "Status page");
  // The second argument puts homeSteps to work, which cuts two steps to one. In the calls above it
  // is false and the limit is not applied.
  EXPECT_EQ(forYouTrackerSteps(tracker, true, true).size(), 1);
}

class ForYouCardViewTest : public ForYouWindowFixture {
 protected:
  // Every meeting time in these tests is read against this moment: a start at 09:50 is ten minutes
  // past, one at 10:05 is five minutes ahead. Moving it changes which meetings are live and what
  // their pills say.
  const QDateTime now = QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC);

  // This hides the fixture's own open. A test that needs provider overrides must call
  // ForYouWindowFixture::open by its full name, and then has to set the clock itself, as this
  // does.
  void open() {
    ForYouWindowFixture::open({.size = {480, 900}, .spacing = -1});
    clock->setNow(now);
  }
  // The card fills the column.
  ForYouCardView* show(ForYouCard card) {
    // The view is given the time when it is built, the same one the clock was set to, so both
    // agree from the start. Later moments reach it through setNow.
    auto* view = add(new ForYouCardView(*container, std::move(card), now));
    showWindow();
    return view;
  }
};

TEST_F(ForYouCardViewTest, ALiveMeetingOffersOnlyItsLinkAndDismiss) {
  open();
  // It began at 09:50 and ends at 11:00, so at 10:00 the meeting is live. The cab is listed first
  // and styled as primary, which shows that neither its place nor its style saves it.
  auto* view = show(forYouCardOf(
      {{"kind", "meetings"},
       {"category", "calendar"},
       {"title", "Design review"},
       {"startsAt", "2026-03-02T09:50:00Z"},
       {"endsAt", "2026-03-02T11:00:00Z"},
       {"actions", Json::array({{{"id", "cab"}, {"label", "Book a cab"}, {"style", "primary"}},
                                {{"id", "join"}, {"label", "Join"}, {"style", "link"}},
                                {{"id", "dismiss"}, {"label", "Hide"}, {"style", "dismiss"}}})}}));
  QStringList shown;
  for (const ForYouAction& a : view->shownActions()) shown << a.id;
  EXPECT_EQ(shown, (QStringList{"join", "dismiss"}));
  // The list above is what the view means to offer; looking for the button shows that the drawn
  // card agrees. The JSON sets no id, and the card's keys then use "c1".
  EXPECT_EQ(view->findChild<QWidget*>(ForYouCardView::actionKey("c1", "cab")), nullptr);
  auto* join = view->findChild<QAbstractButton*>(ForYouCardView::actionKey("c1", "join"));
  ASSERT_NE(join, nullptr);
  EXPECT_NE(view->findChild<QWidget*>("foryou-meeting-status"), nullptr);
  QStringList tapped;
  QObject::connect(view, &ForYouCardView::actionTapped,
                   [&](const ForYouAction& a) { tapped << a.id; });
  // The signal carries the whole action, so a listener can tell from its id which button was
  // pressed without a connection for each button.
  join->click();
  EXPECT_EQ(tapped, QStringList{"join"});
}

// A meeting about to start counts down a minute at a time: the words move in place, so the reader
// keeps the focus (and any press) on the card; only the start, which changes what the card offers,
// draws it again.
TEST_F(ForYouCardViewTest, AMeetingAboutToStartCountsDownInPlace) {
  open();
  auto* view = show(forYouCardOf(
      {{"kind", "meetings"},
       {"category", "calendar"},
       {"title", "Design review"},
       {"startsAt", "2026-03-02T10:05:00Z"},
       {"endsAt", "2026-03-02T11:00:00Z"},
       {"actions", Json::array({{{"id", "cab"}, {"label", "Book a cab"}, {"style", "primary"}},
                                {{"id", "join"}, {"label", "Join"}, {"style", "link"}}})}}));
  // The pill and its words are looked up afresh on each call, so this reads what is on the card
  // now even if the pill was replaced. A missing pill gives an empty string, which fails the
  // comparison without a crash.
  const auto status = [&] {
    auto* pill = view->findChild<QWidget*>("foryou-meeting-status");
    auto* words = pill ? pill->findChild<StyledText*>() : nullptr;
    return words ? words->text() : QString();
  };
  // Qt reports keyboard focus only for a widget in the active window. Without this line the focus
  // checks below would fail however well the card behaved.
  QApplication::setActiveWindow(window.get());
  EXPECT_EQ(status(), "Starts in 5 min");
  // A QPointer turns null when its widget is destroyed. That lets the test tell words that changed
  // in place from a card that was drawn again, and keeps it from touching a deleted button.
  QPointer<QWidget> pill = view->findChild<QWidget*>("foryou-meeting-status");
  QPointer<QAbstractButton> cab =
      view->findChild<QAbstractButton*>(ForYouCardView::actionKey("c1", "cab"));
  ASSERT_TRUE(pill && cab);
  cab->setFocus();
  ASSERT_TRUE(cab->hasFocus());
  // The seconds are counted from the fixed moment and not from the previous entry, so each row can
  // be read alone.
  struct Moment {
    int secondsOn;
    const char* says;
  };
  // The start is 300 seconds away. After 60 seconds 240 are left, which is 4 minutes; after 240,
  // 60 are left, which is 1 minute; after 280, only 20 are left, and under a minute the words
  // change to "Starting now".
  for (const Moment m : {Moment{60, "Starts in 4 min"}, Moment{240, "Starts in 1 min"},
                         Moment{280, "Starting now"}}) {
    view->setNow(now.addSecs(m.secondsOn));
    settle();
    EXPECT_EQ(status(), m.says) << m.secondsOn;
    // The pill found now must be the very widget found at the start. Were it gone altogether, both
    // sides would be null and equal, but then the words checked just above would already have
    // failed.
    EXPECT_EQ(view->findChild<QWidget*>("foryou-meeting-status"), pill.data()) << m.secondsOn;
    EXPECT_EQ(view->findChild<QAbstractButton*>(ForYouCardView::actionKey("c1", "cab")), cab.data())
        << m.secondsOn;
    // This one is an ASSERT because the next line reads through the pointer; a redraw would have
    // left it null.
    ASSERT_TRUE(cab) << m.secondsOn;
    EXPECT_TRUE(cab->hasFocus()) << m.secondsOn;
  }
  // Started: live, and the cab is no longer offered.
  view->setNow(now.addSecs(300));
  settle();
  // Three hundred seconds on is 10:05 exactly, so the instant of the start already counts as live.
  EXPECT_EQ(status(), "• In progress");
  // The pointer is null, so the button was destroyed and not merely hidden. Code that keeps a
  // card's button across setNow has to allow for this.
  EXPECT_EQ(cab, nullptr);
  EXPECT_NE(view->findChild<QWidget*>(ForYouCardView::actionKey("c1", "join")), nullptr);
}

// What a card shows in its header and body, by what it is.
struct ViewCase {
  // The name ends up in the test's own name, so it must be unique among the cases and hold no
  // spaces or dashes.
  const char* name;
  Json card;
  std::vector<const char*> present;  // keys that show
  std::vector<const char*> absent;   // keys that do not
  std::vector<const char*> texts;    // texts drawn somewhere on the card
};

// Each case sets two sources of words against each other. In the done card the tier is "done"
// while the status still says "needs_you": the tier wins, and the label "Paid" is drawn in
// capitals behind it. In the third, the empty label is what sends the fact to the rows instead of
// the facts panel.
std::vector<ViewCase> viewCases() {
  return {
      {"AnAnsweredInviteShowsItsAnswerInsteadOfTheStatus",
       {{"kind", "meeting_invite"}, {"category", "calendar"}, {"label", "Accepted"}},
       {"foryou-invite-answer"},
       {"foryou-status-c1"},
       {"Accepted"}},
      {"ADoneCardSaysSoWithoutTheDotOrATierChip",
       {{"category", "other"}, {"tier", "done"}, {"label", "Paid"}, {"status", "needs_you"}},
       {"foryou-status-c1"},
       {"foryou-tier-c1"},
       {"DONE · PAID"}},
      {"AFactWithoutALabelJoinsTheListRows",
       {{"category", "other"},
        {"body", "Renew the passport"},
        {"facts", Json::array({{{"label", ""}, {"value", "Book the slot"}}})}},
       {"for-you-list-rows"},
       {},
       {"Renew the passport", "Book the slot"}},
      {"MarkdownInTheBodyPlainLinkTextInThePanel",
       {{"category", "inbox"},
        {"body", "See [the portal](https://portal.example)."},
        {"facts",
         Json::array({{{"label", "Where"}, {"value", "[the portal](https://portal.example)"}}})}},
       {"test-markdown", "foryou-facts-c1"},
       {},
       {"the portal"}},
  };
}

class ForYouCardViewCases : public ForYouCardViewTest,
                            public ::testing::WithParamInterface<ViewCase> {};

TEST_P(ForYouCardViewCases, ShowsWhatItsCardSays) {
  const ViewCase& c = GetParam();
  // The overrides must be given as the window opens, so this goes past the shorter open of the
  // base class. The test's markdown view draws the raw text under a name of its own, and finding
  // that name proves the body went through the provider.
  ForYouWindowFixture::open(
      {.size = {480, 900}},
      {bind(forYouMarkdownViewProvider,
            std::make_shared<ForYouMarkdownView>(ForYouMarkdownView{
                [](const QString& markdown, const TextStyle& style, auto color) -> QWidget* {
                  // The view is made without a parent. The test later finds it by name beneath the
                  // card, which works only once the card has taken it in as a child.
                  auto* view = new StyledText(markdown, style, color);
                  view->setObjectName(QStringLiteral("test-markdown"));
                  return view;
                }}))});
  clock->setNow(now);
  auto* view = show(forYouCardOf(c.card));
  for (const char* key : c.present) EXPECT_NE(view->findChild<QWidget*>(key), nullptr) << key;
  for (const char* key : c.absent) EXPECT_EQ(view->findChild<QWidget*>(key), nullptr) << key;
  QStringList drawn;
  // The search goes through all depths of the card, so a text counts wherever it is nested.
  for (auto* text : view->findChildren<StyledText*>()) drawn << text->text();
  // A text must equal a whole drawn string, not just be part of one. In the markdown case the body
  // is drawn raw, as "See [the portal](...).", so the plain "the portal" can only come from the
  // facts panel.
  for (const char* text : c.texts)
    EXPECT_TRUE(drawn.contains(QString::fromUtf8(text)))
        << text << " in " << drawn.join(" | ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cards, ForYouCardViewCases, ::testing::ValuesIn(viewCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ForYouCardViewTest, Gallery) {
  open();
  // The card fills as many parts as it can at once: facts, an action with a line about it, a
  // snooze, and two sources. The second source has a credibility of 40 and is shown, which brings
  // out the unverified mark.
  show(forYouCardOf(
      {{"id", "bill"},
       {"category", "inbox"},
       {"status", "needs_you"},
       {"tier", "needs_ok"},
       {"title", "Electricity bill of ₹1,240 is due Friday"},
       {"createdAt", "2026-03-02T08:00:00Z"},
       {"account", "asha@example.com"},
       {"body", "BESCOM sent the March bill. It is [on the portal](https://bescom.example)."},
       {"facts", Json::array({{{"label", "Amount"}, {"value", "₹1,240"}},
                              {{"label", "Due"}, {"value", "Fri, 6 Mar"}}})},
       {"actions", Json::array({{{"id", "pay"},
                                 {"label", "Pay now"},
                                 {"style", "primary"},
                                 {"about", "Pays from your saved UPI account."}},
                                {{"id", "later"}, {"label", "Tomorrow"}, {"style", "snooze"}}})},
       {"sources",
        Json::array(
            {{{"publisher", "BESCOM"}, {"url", "https://a.example"}},
             {{"publisher", "Mail"}, {"url", "https://b.example"}, {"credibility", 40}}})}}));
  // These end the test before the pictures are taken, so no picture is made of a card that lacks
  // its panel or its mark. The id "bill" is part of the panel's key.
  ASSERT_NE(window->findChild<QWidget*>("foryou-facts-bill"), nullptr);
  ASSERT_NE(window->findChild<QWidget*>("foryou-unverified"), nullptr);
  shootBothThemes(*window, "for-you-card", [] { settle(); });
}

TEST_F(ForYouCardViewTest, ATrackerCard) {
  open();
  // The steps differ on purpose so that one picture covers many looks: done ones with a check, one
  // with a line and a reference, a waiting one with a tag, and a muted one without a glyph. Two of
  // the four are done, in keeping with the progress.
  show(forYouCardOf(
      {{"id", "refund"},
       {"category", "inbox"},
       {"tier", "doing"},
       {"title", "Refund of ₹2,499 from Myntra"},
       {"tracker",
        {{"progress", {{"done", 2}, {"total", 4}, {"label", "2 of 4"}}},
         {"now", {{"text", "The bank is crediting it; usually 3–5 days."}, {"tone", "attention"}}},
         {"steps", Json::array({{{"id", "s1"},
                                 {"title", "Return picked up"},
                                 {"glyph", "check"},
                                 {"tone", "good"},
                                 {"when", "Mon"}},
                                {{"id", "s2"},
                                 {"title", "Refund approved"},
                                 {"glyph", "check"},
                                 {"tone", "good"},
                                 {"when", "Tue"},
                                 {"line", "Myntra confirmed by mail."},
                                 {"refs", Json::array({{{"label", "Status page"},
                                                        {"open", "link"},
                                                        {"url", "https://myntra.example/r"}}})}},
                                {{"id", "s3"},
                                 {"title", "Money in your account"},
                                 {"glyph", "clock"},
                                 {"tone", "attention"},
                                 {"tag", "Waiting"}},
                                {{"id", "s4"}, {"title", "Closed"}, {"tone", "muted"}}})}}},
       {"actions",
        Json::array({{{"id", "ask"}, {"label", "Ask the bank"}, {"style", "primary"}}})}}));
  ASSERT_NE(window->findChild<QWidget*>("for-you-tracker-progress"), nullptr);
  shootBothThemes(*window, "for-you-card-tracker", [] { settle(); });
}

TEST_F(ForYouCardViewTest, TheTrackSheetRunsOneActionAndClosesWhenItIsHandled) {
  // The deck and the reply to "chase" are put in place before anything reads the cards, so the
  // first load already finds them.
  home.setDeck(Json{{"cards", Json::array({{{"id", "c1"}, {"title", "Refund"}}})}});
  home.setOutcome("c1", "chase", {{"said", "Asked them again."}});
  open();
  window->show();
  const auto track = ForYouRowTrack::tryParse(
      {{"title", "Refund"},
       {"tracker", {{"steps", Json::array({{{"id", "s1"}, {"title", "Asked"}}})}}},
       {"actions", Json::array({{{"id", "chase"}, {"label", "Chase"}, {"style", "primary"}}})}},
      "Refund");
  ASSERT_TRUE(track);
  // The handle is stored in the fixture so that it outlives this statement and the provider is
  // held while the load is awaited and the sheet is open.
  kept.push_back(container->keep(forYouProvider));
  ASSERT_TRUE(runUntil([&] { return container->readState(forYouProvider).hasValue(); }));
  bool closed = false;
  const auto context = std::make_shared<WidgetLinkContext>(window.get(), *container);
  const ForYouCard refund = container->readState(forYouProvider).value().cards.front();
  // The coroutine reads its captures through this lambda, so the lambda must outlive it. Calling a
  // temporary lambda instead would leave the coroutine with dangling captures once it resumed. The
  // flag is set after the await, so it turns true only when the sheet has finished.
  const auto sheet = [&]() -> QCoro::Task<> {
    co_await showForYouTrackSheet(context, refund, *track);
    closed = true;
  };
  // The task is kept and not awaited, because the test has to go on and press a button while the
  // sheet is still open.
  QCoro::Task<> shown = sheet();
  QAbstractButton* chase = nullptr;
  // The single equals sign is meant: each poll looks for the button and stores it, and the wait
  // ends as soon as the pointer is not null.
  ASSERT_TRUE(runUntil(
      [&] { return (chase = window->findChild<QAbstractButton*>("for-you-track-action-chase")); }));
  // Only the latest event is read here, so this has to come before the click, which may record
  // events of its own.
  EXPECT_EQ(analytics->captured.back().first, "for_you_row_track_opened");
  chase->click();
  ASSERT_TRUE(runUntil([&] { return closed; }));
  // One press sends exactly one request, to the card's own address with the action's id at the
  // end.
  EXPECT_EQ(service.count("POST", "/v1/foryou/c1/actions/chase"), 1);
}

// ---- the tracker's steps and references

// A tracker over the in-app mail screen's switch, which the test moves.
class ForYouTrackerTest : public ForYouCardViewTest {
 protected:
  // The provider override reads this field each time it runs, so a test changes the switch here
  // without binding again.
  bool mailOn = true;
  std::shared_ptr<WaitingNavigator> navigator = std::make_shared<WaitingNavigator>();

  void SetUp() override {
    // The window is already open when a test's body starts, so tests of this class do not call
    // open. The navigator is bound under its base type while the fixture keeps the same object as
    // a WaitingNavigator, which lets tests read what was pushed.
    ForYouWindowFixture::open(
        {.size = {480, 900}},
        {bindWith(mailScreenOnProvider, [this](Ref&) { return mailOn; }),
         bind(navigatorProvider, std::static_pointer_cast<Navigator>(navigator))});
    clock->setNow(now);
  }
  // Changing the field alone tells nobody; invalidating the provider is what makes it run again.
  // The field has to change first, or the provider could read the old value.
  void moveMailSwitch(bool on) {
    mailOn = on;
    container->invalidate(mailScreenOnProvider);
    settle();
  }
  ForYouTrackerSection* section(const Json& steps, bool busy = false,
                                std::optional<QString> busyActionId = std::nullopt) {
    const ForYouCard card = forYouCardOf({{"tracker", {{"steps", steps}}}});
    // The section takes the tracker out of the card it is also given, so the two always match. The
    // steps passed in must parse, because the optional tracker is read without a check.
    auto* view = ForYouWindowFixture::show(new ForYouTrackerSection(
        *container, card, *card.tracker, false, busy, std::move(busyActionId)));
    settle();
    return view;
  }
  // The search runs from the newest event backwards and skips other kinds, so an unrelated event
  // recorded after a tap does no harm. It gives an empty string when no reference was tapped, and
  // the resting tests rely on that.
  QString lastRefOpen() const {
    for (auto it = analytics->captured.rbegin(); it != analytics->captured.rend(); ++it)
      if (it->first == "for_you_step_ref_tapped")
        return QString::fromStdString(it->second.value("ref_open", ""));
    return {};
  }
};

// One step holds four references: a mail, a link, an action named by its id, and an action given
// whole. The first three are drawn as reference pills and the last as an ordinary button with its
// own key, which is why some tests count three and others four.
const Json kRefs = Json::array(
    {{{"id", "s1"},
      {"title", "Refund asked"},
      {"art", "bill"},
      {"tag", "Waiting"},
      {"refs",
       Json::array({{{"label", "The mail"}, {"open", "mail"}, {"mail", {{"id", "m1"}}}},
                    {{"label", "Status"}, {"open", "link"}, {"url", "https://shop.example/r"}},
                    {{"label", "Chase"}, {"open", "action"}, {"actionId", "chase"}},
                    {{"action", {{"id", "call"}, {"label", "Call them"}}}}})}}});

TEST_F(ForYouTrackerTest, EachReferenceOpensItsOwnWayAndIsRecordedAsSuch) {
  auto* view = section(kRefs);
  QStringList ran;
  // The references: tapped one by one.
  QObject::connect(view, &ForYouTrackerSection::actionTapped,
                   [&](const ForYouAction& a) { ran << a.id; });
  // An ASSERT inside a lambda leaves only the lambda. A missing button therefore fails the test,
  // but the taps after it still run.
  const auto tap = [&](const QString& key) {
    auto* button = view->findChild<QAbstractButton*>(key);
    ASSERT_NE(button, nullptr) << key.toStdString();
    // A press and release at the centre of the button goes through its mouse handling, which
    // calling click() would bypass.
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    settle();
  };
  tap("for-you-step-ref-s1-The mail");
  EXPECT_EQ(lastRefOpen(), "mail");
  // The path is made from the id inside the reference's mail, here "m1".
  EXPECT_EQ(navigator->pushed, QStringList{"/mail/m1"});
  tap("for-you-step-ref-s1-Status");
  EXPECT_EQ(lastRefOpen(), "link");
  // The launch is waited for, as it need not have happened by the time the tap returns.
  ASSERT_TRUE(runUntil([&] { return launcher->launched.size() == 1; }));
  EXPECT_EQ(launcher->launched.front(), QUrl("https://shop.example/r"));
  tap("for-you-step-ref-s1-Chase");
  EXPECT_EQ(lastRefOpen(), "action");
  // This one is recorded as "button" although it leaves through the same signal as "Chase". The
  // record tells how the reference was given, while the list of what ran holds both.
  tap(ForYouTrackerSection::stepButtonKey("s1", "call"));
  EXPECT_EQ(lastRefOpen(), "button");
  EXPECT_EQ(ran, (QStringList{"chase", "call"}));
}

TEST_F(ForYouTrackerTest, AStepDrawsItsArtTagAndReferencesWithTheirMarks) {
  auto* view = section(kRefs);
  auto* art = view->findChild<ForYouIconView*>("for-you-step-art");
  ASSERT_NE(art, nullptr);
  EXPECT_TRUE(art->drawsIcon());
  EXPECT_NE(view->findChild<QWidget*>("for-you-step-tag"), nullptr);
  const auto pill = [&](const char* label) {
    return view->findChild<ForYouStepRefPill*>(QStringLiteral("for-you-step-ref-s1-") + label);
  };
  // The mark at the end follows the way the reference opens: one sign for a link that leaves the
  // app, another for an action.
  EXPECT_EQ(pill("Status")->trailingGlyph(), char32_t(0xE89E));  // open_in_new
  EXPECT_EQ(pill("Chase")->trailingGlyph(), char32_t(0xE5CC));   // chevron_right
}

TEST_F(ForYouTrackerTest, WhileAnActionRunsEveryReferenceRestsAndTheRunningOnesShowProgress) {
  for (const char* running : {"chase", "call"}) {
    // The section is built with the action already running, so this covers the first drawing; a
    // run that starts later is covered further down.
    auto* view = section(kRefs, false, QString::fromLatin1(running));
    auto* chase = view->findChild<ForYouStepRefPill*>("for-you-step-ref-s1-Chase");
    auto* call = view->findChild<PillButton*>(ForYouTrackerSection::stepButtonKey("s1", "call"));
    ASSERT_TRUE(chase && call) << running;
    // Only the reference whose id matches the running action shows progress. With "call" running,
    // the "Chase" pill rests like the others but does not count as running.
    EXPECT_EQ(chase->isRunning(), QString(running) == "chase");
    EXPECT_EQ(call->showsLeading(), QString(running) == "call") << running;
    EXPECT_FALSE(call->isEnabled()) << running;
    for (auto* ref : view->findChildren<ForYouStepRefPill*>())
      EXPECT_FALSE(ref->takesTaps()) << running << " " << ref->objectName().toStdString();
    // Removing the view leaves the window free for the next round's section.
    delete view;
  }
}

// A reference at rest is a disabled button, not one that only ignores the mouse: Space on it
// opened its link or ran its action while another action ran, and screen readers called it
// available. Busy, or any action running, rests them all.
struct RestingCase {
  const char* name;
  bool busy;
  // Empty means that no action is running; together with busy this gives the two separate reasons
  // to rest.
  std::optional<QString> running;
};

class ForYouRestingRefs : public ForYouTrackerTest,
                          public ::testing::WithParamInterface<RestingCase> {};

TEST_P(ForYouRestingRefs, TakeNoKeysNoFocusAndReadAsDisabled) {
  auto* view = section(kRefs, GetParam().busy, GetParam().running);
  QStringList ran;
  QObject::connect(view, &ForYouTrackerSection::actionTapped,
                   [&](const ForYouAction& a) { ran << a.id; });
  QList<QAbstractButton*> refs;
  for (auto* pill : view->findChildren<ForYouStepRefPill*>()) refs << pill;
  // The lookup may give null, and a null would still count towards the four. The loop therefore
  // checks each pointer before using it.
  refs << view->findChild<QAbstractButton*>(ForYouTrackerSection::stepButtonKey("s1", "call"));
  ASSERT_EQ(refs.size(), 4);
  for (QAbstractButton* ref : refs) {
    ASSERT_NE(ref, nullptr);
    const std::string name = ref->objectName().toStdString();
    EXPECT_FALSE(ref->isEnabled()) << name;
    ref->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(ref->hasFocus()) << name;
    // This asks for what a screen reader would be told, which is a separate answer from isEnabled.
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(ref);
    ASSERT_NE(read, nullptr) << name;
    EXPECT_TRUE(read->state().disabled) << name;
    // The keys are sent straight to the button, so this part of the test does not depend on where
    // the focus is.
    QTest::keyClick(ref, Qt::Key_Space);
    QTest::keyClick(ref, Qt::Key_Return);
  }
  // Each way a reference can act is checked: an action, a pushed screen, an opened link and a
  // recorded tap. Settling first gives a late effect the time to show.
  settle();
  EXPECT_TRUE(ran.isEmpty());
  EXPECT_TRUE(navigator->pushed.isEmpty());
  EXPECT_TRUE(launcher->launched.isEmpty());
  EXPECT_EQ(lastRefOpen(), "");
}

// No reference has the id "elsewhere", so the last case shows that an action from outside the
// steps rests them too.
INSTANTIATE_TEST_SUITE_P(
    Tracker, ForYouRestingRefs,
    ::testing::Values(RestingCase{"WhileTheViewIsBusy", true, std::nullopt},
                      RestingCase{"WhileTheirOwnActionRuns", false, QString("chase")},
                      RestingCase{"WhileAnotherActionRuns", false, QString("elsewhere")}),
    [](const auto& info) { return std::string(info.param.name); });

// A run starting and ending rests and wakes the references where they are: the steps are not
// drawn again, so the hover and the focus stay; only the button of the action that runs turns to
// progress.
TEST_F(ForYouTrackerTest, ARunRestsAndWakesTheReferencesInPlace) {
  auto* view = section(kRefs);
  QPointer<QWidget> tile = view->findChild<QWidget*>(ForYouTrackerSection::stepKey("s1"));
  // The pills are watched one by one so that the loss of any of them is noticed. The "Call them"
  // button is not among them, because it may be replaced when it turns to progress.
  QList<QPointer<ForYouStepRefPill>> pills;
  for (auto* pill : view->findChildren<ForYouStepRefPill*>()) pills << pill;
  ASSERT_EQ(pills.size(), 3);
  QPointer<ForYouStepRefPill> chase =
      view->findChild<ForYouStepRefPill*>("for-you-step-ref-s1-Chase");
  const QString callKey = ForYouTrackerSection::stepButtonKey("s1", "call");
  QPointer<PillButton> call = view->findChild<PillButton*>(callKey);
  ASSERT_TRUE(tile && chase && call);
  const auto stillThere = [&](const char* when) {
    settle();
    EXPECT_EQ(view->findChild<QWidget*>(ForYouTrackerSection::stepKey("s1")), tile.data()) << when;
    for (const auto& pill : pills) EXPECT_NE(pill, nullptr) << when;
  };

  // With "Chase" running, the other button is only disabled and stays the same widget. The pill
  // shows its run in itself and gives up its chevron for as long as it lasts.
  view->setBusy(false, QString("chase"));
  stillThere("chase runs");
  EXPECT_TRUE(chase->isRunning());
  EXPECT_FALSE(chase->trailingGlyph().has_value());
  EXPECT_EQ(view->findChild<PillButton*>(callKey), call.data());
  EXPECT_FALSE(call->isEnabled());

  // The run passes straight from one action to the other with no rest between, so the old one must
  // stop showing progress in the same step.
  view->setBusy(false, QString("call"));
  stillThere("call runs");
  EXPECT_FALSE(chase->isRunning());
  // The button is looked up again by its key instead of through the earlier pointer, which may be
  // null by now.
  auto* running = view->findChild<PillButton*>(callKey);
  ASSERT_NE(running, nullptr);
  EXPECT_TRUE(running->showsLeading());
  EXPECT_FALSE(running->isEnabled());

  view->setBusy(false, std::nullopt);
  stillThere("nothing runs");
  for (const auto& pill : pills) EXPECT_TRUE(pill->takesTaps()) << pill->objectName().toStdString();
  auto* woken = view->findChild<PillButton*>(callKey);
  ASSERT_NE(woken, nullptr);
  EXPECT_FALSE(woken->showsLeading());
  EXPECT_TRUE(woken->isEnabled());
  // Woken in place, a reference takes the keyboard again.
  QApplication::setActiveWindow(window.get());
  // The pill has been disabled and enabled again since it was drawn. Focus and a key press show
  // that waking it restored the keyboard, not just its looks.
  chase->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(chase->hasFocus());
  QStringList ran;
  QObject::connect(view, &ForYouTrackerSection::actionTapped,
                   [&](const ForYouAction& a) { ran << a.id; });
  QTest::keyClick(chase, Qt::Key_Space);
  EXPECT_EQ(ran, QStringList{"chase"});
}

TEST_F(ForYouTrackerTest, MailReferencesFollowTheMailScreensSwitch) {
  // The section is built once and never told about the switch, so a reference can come and go here
  // only if the section follows the provider itself.
  auto* view = section(kRefs);
  EXPECT_NE(view->findChild<QWidget*>("for-you-step-ref-s1-The mail"), nullptr);
  moveMailSwitch(false);
  EXPECT_EQ(view->findChild<QWidget*>("for-you-step-ref-s1-The mail"), nullptr);
  moveMailSwitch(true);
  EXPECT_NE(view->findChild<QWidget*>("for-you-step-ref-s1-The mail"), nullptr);
}

TEST_F(ForYouTrackerTest, TheTrackSheetsStopShowsProgressAndRestsTheStepsUntilItIsHandled) {
  home.setDeck(Json{{"cards", Json::array({{{"id", "c1"}, {"title", "Refund"}}})}});
  FakeService::Response stopped = FakeService::Response::json(200, R"({"said":"Stopped."})");
  // The reply is held back, which keeps the sheet in its busy state for as long as the checks
  // below need. Without the hold the sheet could close before anything was looked at.
  stopped.hold = true;
  service.enqueue("POST", "/v1/foryou/c1/actions/stop", stopped);
  window->show();
  kept.push_back(container->keep(forYouProvider));
  ASSERT_TRUE(runUntil([&] { return container->readState(forYouProvider).hasValue(); }));
  const auto track = ForYouRowTrack::tryParse({{"title", "Refund"},
                                               {"tracker", {{"steps", kRefs}}},
                                               {"stop", {{"id", "stop"}, {"label", "Stop it"}}}},
                                              "Refund");
  ASSERT_TRUE(track);
  bool closed = false;
  const auto context = std::make_shared<WidgetLinkContext>(window.get(), *container);
  const ForYouCard refund = container->readState(forYouProvider).value().cards.front();
  const auto sheet = [&]() -> QCoro::Task<> {
    co_await showForYouTrackSheet(context, refund, *track);
    closed = true;
  };
  QCoro::Task<> shown = sheet();
  PillButton* stop = nullptr;
  ASSERT_TRUE(
      runUntil([&] { return (stop = window->findChild<PillButton*>("for-you-track-stop")); }));
  stop->click();
  PillButton* running = nullptr;
  // More than one button may carry this key while the sheet changes, so the wait takes only one
  // that is visible and already shows progress.
  ASSERT_TRUE(runUntil([&] {
    for (auto* b : window->findChildren<PillButton*>("for-you-track-stop"))
      if (b->isVisible() && b->showsLeading()) running = b;
    return running != nullptr;
  }));
  EXPECT_NE(running->findChild<QWidget*>("for-you-track-stop-progress"), nullptr);
  EXPECT_FALSE(running->isEnabled());
  // Hidden pills are passed over, since only what the reader can reach in the sheet has to rest.
  for (auto* ref : window->findChildren<ForYouStepRefPill*>())
    if (ref->isVisible()) {
      EXPECT_FALSE(ref->takesTaps()) << ref->objectName().toStdString();
    }
  for (auto* button :
       window->findChildren<PillButton*>(ForYouTrackerSection::stepButtonKey("s1", "call")))
    if (button->isVisible()) {
      EXPECT_FALSE(button->isEnabled());
    }
  // This must come after the busy checks: once the reply arrives the action is handled and the
  // sheet closes.
  service.releaseHeld();
  ASSERT_TRUE(runUntil([&] { return closed; }));
}

}  // namespace

// The Inputs page and the know-you section over the fake service.
#include "features/inputs/presentation/screens/inputs_screen.h"

#include <QPlainTextEdit>
#include <algorithm>

#include "core/design/pills.h"
#include "core/design/understanding_meter.h"
#include "core/errors/app_exception.h"
#include "core/widgets/brivo_toast.h"
#include "core/widgets/page_layout.h"
#include "core/widgets/text_action.h"
#include "features/apps/presentation/providers/apps_providers.h"
#include "features/profile/presentation/widgets/know_you_section.h"
#include "features/profile/presentation/widgets/world_grid.h"
#include "inputs_fixture.h"

namespace {

// Each test starts signed in, sets what the fake service will answer and then opens the page with
// openLoaded. Data or queued replies meant for the first load have to be in place before that
// call, because the page asks for them as it opens.
class InputsPage : public InputsFixture {
 protected:
  void SetUp() override { startSignedIn(); }
  // Returns once both the memories and the profile have a value. The apps and the world are not
  // waited for, so a test that looks at mailboxes or areas waits for those itself. EXPECT is used
  // because an ASSERT can't leave a function that returns a value.
  InputsScreen* openLoaded() {
    auto* screen = open<InputsScreen>();
    EXPECT_TRUE(runUntil([&] {
      return container->readState(memoriesProvider).hasValue() &&
             container->readState(profileProvider).hasValue();
    }));
    settle();
    return screen;
  }
  // Gives the first match anywhere under the window, or null when there is none, so callers check
  // a widget they go on to use. With several widgets of one name, the first need not be the
  // visible one.
  template <class W = QWidget>
  W* named(const QString& name) const {
    return window->findChild<W*>(name);
  }
};

// Two or more words give the upper-cased first characters of the first two, so "  green   cafe
// bar " becomes "GC" and "bar" is ignored. A single word gives its first two characters in their
// own case, and blank input gives a question mark.
TEST(BrandMark, InitialsOfTwoWordsOrTheStartOfOne) {
  EXPECT_EQ(brandMark("Green Cafe"), "GC");
  EXPECT_EQ(brandMark("  green   cafe  bar "), "GC");
  EXPECT_EQ(brandMark("coffee"), "co");
  EXPECT_EQ(brandMark(" \t "), "?");
  EXPECT_EQ(brandMark(""), "?");
  // A flag is one character to a reader, however many code units it takes.
  EXPECT_EQ(brandMark(QString::fromUtf8("🇬🇧🇫🇷 Bakery")), QString::fromUtf8("🇬🇧B"));
  // The letter and its combining accent are two code units but one character to a reader, so this
  // two-character mark is three code units long. Cutting by code units would drop the "c".
  EXPECT_EQ(brandMark(QString::fromUtf8("e\u0301clair")), QString::fromUtf8("e\u0301c"));
}

// Lookup is case-sensitive. A tag name that isn't found gets the same icon as "tag" itself, and an
// area that isn't found gets the sparkles.
TEST(WorldIcons, ExactNamesOnlyWithTheirFallbacks) {
  EXPECT_EQ(tagIcon("rocket"), BrivoIcon::rocketLaunch);
  EXPECT_EQ(tagIcon("tag"), BrivoIcon::sell);
  EXPECT_EQ(tagIcon("Rocket"), BrivoIcon::sell);
  EXPECT_EQ(areaIcon("food"), BrivoIcon::restaurant);
  EXPECT_EQ(areaIcon("Food"), BrivoIcon::sparkles);
}

TEST_F(InputsPage, CountsWhatIsLearnedAndShowsTheMeterAndTheMemories) {
  settings->addMemory("Likes jazz.", "2026-03-05T08:00:00Z");
  // The epoch stands for an unknown date, as it does for a saved memory that comes without
  // createdAt. Its row therefore reads "Learned recently" instead of showing a time from 1970.
  settings->addMemory("Has a dog.", "1970-01-01T00:00:00Z");
  auto* screen = openLoaded();
  EXPECT_EQ(screen->countText()->text(), "2 things learned about you");
  EXPECT_EQ(InputsScreen::countLine(1), "1 thing learned about you");
  EXPECT_EQ(InputsScreen::countLine(0), "0 things learned about you");
  auto* meter = window->findChild<UnderstandingMeter*>();
  ASSERT_TRUE(meter);
  EXPECT_EQ(meter->percent(), 38);
  const QStringList texts = textsIn(screen->knowYou());
  EXPECT_TRUE(texts.contains("Learned 08:00")) << texts.join(" | ").toStdString();
  EXPECT_TRUE(texts.contains("Learned recently"));
  QStringList sources;
  for (const ImportAssistant& a : sourceAssistants()) sources << InputsScreen::sourceKey(a);
  // The lists are compared whole, so the order of the assistants counts as well as their keys.
  EXPECT_EQ(sources,
            (QStringList{"inputs-source-chatgpt", "inputs-source-gemini", "inputs-source-claude"}));
  for (const QString& key : sources) EXPECT_TRUE(named(key)) << key.toStdString();
}

// The fixture fails the test on any painter warning while the page is shown.
TEST_F(InputsPage, AWorldOfThousandsOfAreasOpensWithEveryCardDrawnAtItsSize) {
  FakeKnowYou::Json areas = FakeKnowYou::Json::array();
  // Units go to every fortieth area, 0, 40 and so on up to 1960, which makes 2000 / 40 = 50 areas
  // with something known and 1950 dimmed ones.
  for (int i = 0; i < 2000; ++i) {
    FakeKnowYou::Json area{{"key", "area" + std::to_string(i)},
                           {"title", "Area " + std::to_string(i)},
                           {"summary", "What the assistant knows here."}};
    // Most are dimmed: nothing known there yet.
    if (i % 40 == 0) area["units"] = FakeKnowYou::demoWorld()[0]["units"];
    areas.push_back(area);
  }
  knowYou->setWorld(areas);
  auto* screen = openLoaded();
  // openLoaded doesn't wait for the world, so the tab is chosen only after the areas have arrived.
  ASSERT_TRUE(runUntil([&] { return container->readState(worldProvider).hasValue(); }));
  screen->knowYou()->selectTab(1);
  settle();
  auto* grid = named<WorldGrid>("world-grid");
  ASSERT_TRUE(grid);
  ASSERT_EQ(grid->cards().size(), 2000);
  // Opened again, the tab draws a new grid.
  screen->knowYou()->selectTab(0);
  settle();
  screen->knowYou()->selectTab(1);
  settle();
  // The grid from the first visit may still be a child of the window, and a lookup by name could
  // return that one. Going through all grids and taking a visible one makes the checks below apply
  // to what the user sees.
  grid = nullptr;
  for (auto* shown : window->findChildren<WorldGrid*>("world-grid"))
    if (shown->isVisibleTo(window.get())) grid = shown;
  ASSERT_TRUE(grid);
  // Two cards share a row, so 2000 cards make 1000 rows.
  EXPECT_EQ(grid->rowCount(), 1000);
  const QList<WorldAreaCard*> cards = grid->cards();
  // A dimmed card is a disabled one, so counting the enabled cards counts the areas that have
  // units.
  const auto open = std::count_if(cards.begin(), cards.end(),
                                  [](const WorldAreaCard* card) { return card->isEnabled(); });
  EXPECT_EQ(open, 50);
}

TEST_F(InputsPage, AnEmptySummaryAsksToBeTaughtInMuted) {
  knowYou->setSummary("");
  openLoaded();
  auto* summary = named<StyledText>("know-you-summary");
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->text(), QString::fromUtf8(KnowYouSection::kGettingToKnowYou));
  EXPECT_EQ(summary->currentColor(), AppPalette::light().muted);
  EXPECT_TRUE(named("know-you-empty"));
}

TEST_F(InputsPage, ConfirmingChangesOnlyThatRowAndSendsNothing) {
  const auto first = settings->addMemory("Likes jazz.");
  const auto second = settings->addMemory("Has a dog.");
  openLoaded();
  // Loading the page fetched the memories. Without clearing, that request would trip the check at
  // the end of the test.
  service.clearRequests();
  click(named(QStringLiteral("you-confirm-") + QString::fromStdString(first["id"])));
  settle();
  // Both rows are looked up after the click, so the checks hold even if confirming rebuilt the
  // list.
  auto* confirmed =
      named<TextAction>(QStringLiteral("you-confirm-") + QString::fromStdString(first["id"]));
  auto* other =
      named<TextAction>(QStringLiteral("you-confirm-") + QString::fromStdString(second["id"]));
  ASSERT_TRUE(confirmed && other);
  EXPECT_EQ(confirmed->text(), QString::fromUtf8("✓ Thanks"));
  EXPECT_FALSE(confirmed->isEnabled());
  EXPECT_EQ(other->text(), QString::fromUtf8("✓ That's right"));
  // rfind with position 0 can match only at the very start, so this asks whether the path begins
  // with /v1/memories. It covers reads as well as writes to any single memory.
  for (const auto& request : service.requests())
    EXPECT_EQ(request.path.rfind("/v1/memories", 0), std::string::npos) << request.path;
}

TEST_F(InputsPage, EditingWithTheSameOrAnEmptyTextDoesNothing) {
  const auto memory = settings->addMemory("Likes jazz.");
  const QString id = QString::fromStdString(memory["id"]);
  openLoaded();
  // The first text equals the stored one once its outer blanks are trimmed, and the second trims
  // to nothing. Neither may reach the service as a change.
  for (const QString& typed : {QString("  Likes jazz.  "), QString("   ")}) {
    click(named(QStringLiteral("you-edit-") + id));
    PromptDialog* dialog = nullptr;
    ASSERT_TRUE(runUntil([&] { return (dialog = window->findChild<PromptDialog*>()) != nullptr; }));
    dialog->textField()->setPlainText(typed);
    dialog->submit();
    finishMotion();
    // The condition is never met, so this simply keeps the event loop running for a while. A PATCH
    // sent by mistake gets the time to arrive before the count below is taken.
    runUntil([] { return false; }, 50);
  }
  EXPECT_EQ(service.count("PATCH", "/v1/memories/" + memory["id"].get<std::string>()), 0);
  click(named(QStringLiteral("you-edit-") + id));
  PromptDialog* dialog = nullptr;
  // A dialog from the loop above may still be found under the window, so being there isn't enough:
  // the one to type in must also be open.
  ASSERT_TRUE(runUntil([&] {
    dialog = window->findChild<PromptDialog*>();
    return dialog && !dialog->isClosed();
  }));
  dialog->textField()->setPlainText("Likes jazz and soul.");
  dialog->submit();
  // The page load made the first profile request. A second one together with the single PATCH
  // shows that a real edit also refreshes the profile.
  ASSERT_TRUE(runUntil([&] {
    return service.count("GET", "/v1/me/profile") >= 2 &&
           service.count("PATCH", "/v1/memories/" + memory["id"].get<std::string>()) == 1;
  }));
}

TEST_F(InputsPage, AFailedForgetShowsTheErrorAndRefreshesNothing) {
  const auto memory = settings->addMemory("Likes jazz.");
  openLoaded();
  // Taken after loading, as the baseline: a failed forget must leave this count as it is.
  const int profiles = service.count("GET", "/v1/me/profile");
  service.enqueue("DELETE", "/v1/memories/" + memory["id"].get<std::string>(),
                  failure(500, "Forgetting broke."));
  click(named(QStringLiteral("you-forget-") + QString::fromStdString(memory["id"])));
  ASSERT_TRUE(runUntil([&] { return toastText() == "Forgetting broke."; }));
  EXPECT_EQ(service.count("GET", "/v1/me/profile"), profiles);
  // The row is still in the provider's list, so the failure didn't remove the memory locally.
  EXPECT_EQ(container->readState(memoriesProvider).value().size(), 1);
}

TEST_F(InputsPage, MailboxChipsShowEveryLinkedAddressOfConnectedMailboxes) {
  using Json = FakeApps::Json;
  // Each entry covers one rule. Outlook has two addresses and gives two chips, the connected Gmail
  // has no address and falls back to its name, and its capitalised slug still counts as a mailbox.
  // The disconnected Gmail and Slack, which is no mailbox, give none.
  apps.setApps(Json::array({
      {{"slug", "outlook"},
       {"name", "Outlook"},
       {"connected", true},
       {"accounts", Json::array({{{"id", "a1"}, {"address", "ada@work.example"}},
                                 {{"id", "a2"}, {"address", "ada@home.example"}}})}},
      {{"slug", "Gmail"}, {"name", "Gmail"}, {"connected", true}},
      {{"slug", "gmail"}, {"name", "Old Gmail"}, {"connected", false}, {"account", "old@example"}},
      {{"slug", "slack"}, {"name", "Slack"}, {"connected", true}, {"account", "team"}},
  }));
  auto* screen = openLoaded();
  // The mailboxes come from the apps request, which openLoaded doesn't wait for.
  ASSERT_TRUE(
      runUntil([&] { return !container->readState(connectedMailboxesProvider).isEmpty(); }));
  settle();
  QStringList chips;
  for (auto* chip : screen->mailboxBlock()->findChildren<ChipPill*>()) chips << chip->label();
  EXPECT_EQ(chips, (QStringList{"ada@work.example", "ada@home.example", "Gmail"}));
  // The chip shows an address, but the tap leads to the app that owns it, so both Outlook chips
  // belong to one app page.
  click(screen->mailboxBlock()->findChildren<ChipPill*>()[0]);
  EXPECT_EQ(navigator->calls, QStringList{"push /apps/outlook"});
}

// A failed apps request is treated like having no mailbox: the block shows no chips and still
// offers the way to the connectors.
TEST_F(InputsPage, WithoutAConnectedMailboxItOffersToConnectOne) {
  service.enqueue("GET", "/v1/apps", failure(500, "Apps are down."));
  auto* screen = openLoaded();
  ASSERT_TRUE(runUntil([&] { return container->readState(appsProvider).hasError(); }));
  settle();
  EXPECT_TRUE(screen->mailboxBlock()->findChildren<ChipPill*>().isEmpty());
  click(named("inputs-connect-email"));
  EXPECT_EQ(navigator->calls, QStringList{"push /connectors"});
}

TEST_F(InputsPage, TeachingOfflineShowsTheErrorAndKeepsTheWords) {
  using namespace std::chrono_literals;
  auto* screen = openLoaded();
  // No answer comes: the request runs out of time as it does without a connection.
  service.enqueue("POST", "/v1/memories", held(FakeService::Response::empty(204)));
  // The second argument moves the fake clock on by a second at a time while the call is pending,
  // so the held request reaches its time-out without real waiting.
  await(screen->teach("I like oat milk."), [&] { clock->advance(1s); });
  ASSERT_TRUE(BrivoToast::current());
  EXPECT_EQ(BrivoToast::current()->kind(), ToastKind::error);
  EXPECT_NE(toastText(), "Learned.");
  // The words are back in the composer after the failure, so the user can send them again without
  // retyping.
  auto* field = screen->page()->composer()->findChild<QPlainTextEdit*>();
  ASSERT_TRUE(field);
  EXPECT_EQ(field->toPlainText(), "I like oat milk.");
  // The held reply was used up by the first attempt, so this one gets the route's normal answer
  // and succeeds.
  await(screen->teach("I like oat milk."));
  EXPECT_EQ(toastText(), "Learned.");
}

}  // namespace

/*
 * Drives the navigation drawer inside a running shell, against a fake conversation service, and
 * checks what it lists, finds, paints and opens. openOn sets the service's reply, starts the
 * shell, goes to a location, opens the drawer and waits for the list; small readers then turn the
 * drawer's widgets into strings to compare. Replies have to be set before the request they answer,
 * and a closing motion has to finish before the drawer is opened again. Results of a tap are read
 * from the router and the provider container. The BuildLine test needs no shell and calls the text
 * functions directly.
 */
#include "app/shell/app_drawer.h"

#include <QContextMenuEvent>
#include <QScrollArea>
#include <QScrollBar>

#include "app/shell/drawer_tiles.h"
#include "app/shell/recents_view.h"
#include "core/analytics/posthog_payloads.h"
#include "core/config/app_config.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/design/theme_mode.h"
#include "core/widgets/brivo_loader.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/page_layout.h"
#include "features/conversations/presentation/providers/home_providers.h"
#include "shell_fixture.h"

namespace {

// The helpers ask for drawer() on each call instead of keeping a pointer, because a closed drawer
// leaves the window once its motion ends.
class AppDrawerTest : public ShellFixture {
 protected:
  // Starts on the location with the drawer open and the conversation list loaded.
  AppDrawer* openOn(const QString& location, Json conversations = Json::array()) {
    // The reply has to be in place before anything in the shell asks for the list.
    serveConversations(std::move(conversations));
    startShell();
    go(location);
    AppDrawer* open = openDrawer();
    // ASSERT macros return without a value and so do not compile in a function that returns one;
    // with EXPECT a failure is recorded and the helper goes on.
    EXPECT_TRUE(open);
    EXPECT_TRUE(runUntil([&] { return conversationsLoaded(); }));
    settle();
    return open;
  }
  // Returns a list rather than one label, so a test also fails when two rows are marked, or when
  // one is marked and none should be.
  QStringList activeRows() const {
    QStringList active;
    for (DrawerTile* row : drawer()->navRows())
      if (row->isActive()) active << row->label();
    return active;
  }
  QStringList recentTitles() const {
    QStringList titles;
    RecentsView* view = drawer()->recents();
    // isVisibleTo leaves out whether the drawer itself is on screen. A hidden view gives no titles
    // even if its model still holds rows.
    if (!view->isVisibleTo(drawer())) return titles;
    for (int i = 0; i < view->model()->rowCount(); ++i)
      titles << view->model()->at(i).displayTitle();
    return titles;
  }
  // Gives an empty string when there is no note, so comparing with "" checks that nothing is said.
  QString noteText() const {
    QWidget* note = drawer()->recentsNote();
    return note ? note->findChild<StyledText*>("drawer-recents-note-text")->text() : QString();
  }
  void search(const QString& text) {
    drawer()->searchPill()->setText(text);
    settle();
  }
  void tapRecent(int row) {
    RecentsView* view = drawer()->recents();
    // Recent rows are not widgets, so the click goes to the view itself, at the centre of the
    // row's rectangle.
    QTest::mouseClick(view, Qt::LeftButton, {}, view->rowRect(row).center());
    settle();
  }
  int homeResets() { return container->readState(homeFreshStartProvider); }
};

// Three of the five are waiting: lunch, blank and flights. Dinner has "lunch" in its last message
// only, and the title of blank is two spaces, which is displayed as "New chat".
Json sampleConversations() {
  return Json::array({
      conversationJson("lunch", "Lunch plans", "waiting"),
      conversationJson("dinner", "Dinner", "working", "Or lunch tomorrow?"),
      conversationJson("blank", "  ", "waiting"),
      conversationJson("flights", "Flights to Lisbon", "waiting"),
      conversationJson("abc", "Quiet one", "idle", "Nothing to see"),
  });
}

}  // namespace

// "/calls/settings" lights its parent row, while a thread such as "/c/abc" lights none.
TEST_F(AppDrawerTest, ListsEveryDestinationAndMarksTheActiveOne) {
  struct Case {
    QString location;
    QStringList active;
  } cases[] = {
      {"/", {"Home"}},
      {"/calls/settings", {"All Calls"}},
      {"/routines", {"Routines"}},
      {"/c/abc", {}},
  };
  serveConversations(sampleConversations());
  startShell();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location.toStdString());
    go(c.location);
    ASSERT_TRUE(openDrawer());
    EXPECT_EQ(activeRows(), c.active);
    QStringList labels;
    for (DrawerTile* row : drawer()->navRows()) labels << row->label();
    // Checked again at each location, so the rows and their order are shown not to depend on the
    // page.
    EXPECT_EQ(labels,
              (QStringList{"Home", "All chats", "All Calls", "Day Map", "For You", "Connected apps",
                           "Saved places", "Trusted People and Places", "Payment options",
                           "What Brivo knows", "Invite Friends", "Routines", "Passwords"}));
    // Without a finished close, the next round could find the drawer of this one.
    shell()->closeDrawer();
    finishMotion();
  }
  // On a thread, its recent row is the selected one.
  go("/c/abc");
  openDrawer();
  // The selected row is an index into the loaded list, so there is none to read before the reply
  // is in.
  ASSERT_TRUE(runUntil([&] { return conversationsLoaded(); }));
  settle();
  const auto selected = drawer()->recents()->selectedRow();
  ASSERT_TRUE(selected);
  EXPECT_EQ(drawer()->recents()->model()->at(*selected).id, "abc");
}

TEST_F(AppDrawerTest, AllChatsAloneCountsTheConversationsWaitingForTheUser) {
  openOn("/chats", sampleConversations());
  for (DrawerTile* row : drawer()->navRows()) {
    SCOPED_TRACE(row->label().toStdString());
    if (row->label() == "All chats") {
      ASSERT_TRUE(row->badge());
      EXPECT_EQ(row->badge()->objectName(), "intents-badge");
      EXPECT_TRUE(row->badge()->isVisible());
      // lunch, blank and flights are waiting; dinner is working and abc is idle, so neither
      // counts. The cast relies on the badge being a StyledText.
      EXPECT_EQ(static_cast<StyledText*>(row->badge())->text(), "3");
    } else {
      EXPECT_FALSE(row->badge());
    }
  }
  // A list with nobody waiting shows no badge at all.
  container->read(conversationsProvider)->upsert(Conversation{"lunch", "Lunch plans"});
  // The upsert above swaps lunch for a conversation built without a status, and these two removals
  // take the other waiting ones, so the count goes from 3 to 0.
  container->read(conversationsProvider)->remove("blank");
  container->read(conversationsProvider)->remove("flights");
  settle();
  // The badge is absent, not hidden and not showing "0".
  EXPECT_FALSE(drawer()->navRow("/chats")->badge());
}

TEST_F(AppDrawerTest, SearchMatchesTitlesAndLastMessages) {
  openOn("/chats", sampleConversations());
  struct Case {
    QString query;
    QStringList titles;
    QString note;
  } cases[] = {
      {"", {"Lunch plans", "Dinner", "New chat", "Flights to Lisbon", "Quiet one"}, ""},
      {"lunch", {"Lunch plans", "Dinner"}, ""},
      {"  LUNCH ", {"Lunch plans", "Dinner"}, ""},
      {"new chat", {"New chat"}, ""},
      {"lisbon", {"Flights to Lisbon"}, ""},
      {"zzz", {}, "No chats found."},
  };
  // "  LUNCH " finds the same two as "lunch", so case and outer spaces do not matter. "new chat"
  // finds the conversation with the blank title by the title it is shown with. Matches keep the
  // order of the full list.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query.toStdString());
    search(c.query);
    // The field keeps the text as typed, spaces and capitals included; only the matching ignores
    // them.
    EXPECT_EQ(drawer()->searchText(), c.query);
    EXPECT_EQ(recentTitles(), c.titles);
    EXPECT_EQ(noteText(), c.note);
  }
}

TEST_F(AppDrawerTest, AnEmptyListSaysSoAndAFailedOneOffersToTryAgain) {
  openOn("/chats");
  EXPECT_EQ(noteText(), "Nothing here yet.");
  shell()->closeDrawer();
  finishMotion();

  // The service's own message, "No.", is not what the drawer shows: the note has its own wording
  // for a failed load.
  service.on("GET", "/v1/conversations", [](const FakeService::Request&) {
    return FakeService::Response::json(404, R"({"error":{"code":"nope","message":"No."}})");
  });
  // The empty list is already loaded, so it has to be dropped for the new handler to be asked at
  // all.
  container->invalidate(conversationsProvider);
  openDrawer();
  ASSERT_TRUE(runUntil([&] { return noteText() == "Couldn't load your chats."; }));
  // The rest of the drawer still works.
  EXPECT_TRUE(drawer()->navRow("/calls")->isEnabled());
  // Set before the click, since the click is what sends the new request.
  serveConversations(sampleConversations());
  click(drawer()->recentsNote()->findChild<QAbstractButton*>());
  ASSERT_TRUE(runUntil([&] { return recentTitles().size() == 5; }));
  EXPECT_EQ(noteText(), "");
}

TEST_F(AppDrawerTest, WhileTheListLoadsASmallLoaderStandsInForIt) {
  auto held = FakeService::Response::json(200, R"({"items":[]})");
  // The reply stays unanswered until releaseHeld, which keeps the list loading for as long as the
  // checks need. openOn would not do here, because it waits for the list to load.
  held.hold = true;
  service.enqueue("GET", "/v1/conversations", held);
  startShell();
  go("/chats");
  openDrawer();
  auto* loader = drawer()->findChild<BrivoLoader*>("drawer-recents-loading");
  ASSERT_TRUE(loader);
  EXPECT_TRUE(loader->isVisible());
  // With no list yet there is nothing to count, so no badge appears.
  EXPECT_FALSE(drawer()->navRow("/chats")->badge());
  service.releaseHeld();
  ASSERT_TRUE(runUntil([&] { return noteText() == "Nothing here yet."; }));
  // The loader is gone from the drawer, not merely hidden.
  EXPECT_FALSE(drawer()->findChild<BrivoLoader*>("drawer-recents-loading"));
}

TEST_F(AppDrawerTest, ALongHistoryPaintsOnlyTheRowsInView) {
  Json many = Json::array();
  for (int i = 0; i < 2000; ++i)
    many.push_back(conversationJson("c" + std::to_string(i), "Chat " + std::to_string(i)));
  openOn("/chats", many);
  RecentsView* view = drawer()->recents();
  EXPECT_EQ(view->model()->rowCount(), 2000);
  // The view is as tall as all its rows together, and the scroll area shows a part of it. That is
  // why painting has to be limited to what is in view.
  EXPECT_EQ(view->height(), 2000 * RecentsView::kRowHeight);
  // Brings row 1000 to the top, far from both ends of the list, so the scroll bar does not clamp
  // the value.
  drawer()->list()->verticalScrollBar()->setValue(view->rowRect(1000).top());
  // grab() paints at once, so lastPaintedRows below speaks of this scroll position.
  drawer()->grab();
  EXPECT_GT(view->lastPaintedRows(), 0);
  // Leaves room for a row cut off at either edge. With rows 50 high in a drawer 620 high, the
  // limit would be 12 + 2, so at most 13 rows.
  EXPECT_LT(view->lastPaintedRows(), drawer()->height() / RecentsView::kRowHeight + 2);
  // Recent rows are painted, not built: no widget per conversation.
  EXPECT_LT(view->findChildren<QWidget*>().size(), 1);
}

TEST_F(AppDrawerTest, TappingTheShownPageOnlyClosesTheDrawerAndOthersOpenTheirPage) {
  openOn("/chats", sampleConversations());
  // Taken before the tap, so that an extra page pushed for the same location would show up.
  const size_t pages = router->pages().size();
  click(drawer()->navRow("/chats"));
  settle();
  EXPECT_FALSE(shell()->isDrawerOpen());
  EXPECT_EQ(location(), "/chats");
  EXPECT_EQ(router->pages().size(), pages);
  EXPECT_EQ(homeResets(), 0);

  finishMotion();
  openDrawer();
  click(drawer()->navRow("/calls"));
  settle();
  EXPECT_FALSE(shell()->isDrawerOpen());
  EXPECT_EQ(location(), "/calls");
  EXPECT_EQ(router->pages().size(), pages + 1);  // pushed

  finishMotion();
  openDrawer();
  // Row 0 is lunch, the first of the sample, as no search is active.
  tapRecent(0);
  EXPECT_EQ(location(), "/c/lunch");
}

TEST_F(AppDrawerTest, HomeAndNewChatResetTheHomeScreenEvenOnHome) {
  openOn("/", sampleConversations());
  click(drawer()->navRow("/"));
  settle();
  EXPECT_FALSE(shell()->isDrawerOpen());
  EXPECT_EQ(location(), "/");
  // The location is "/" before and after, so the counter is the one sign that the tap did
  // something.
  EXPECT_EQ(homeResets(), 1);

  finishMotion();
  go("/calls");
  // Puts a second page on top of "/calls", so that the single page left at the end proves the
  // stack was replaced.
  router->push("/chats");
  settle();
  openDrawer();
  auto* newChat = drawer()->newChatButton();
  EXPECT_EQ(newChat->objectName(), "new-chat");
  EXPECT_EQ(newChat->height(), 44);
  click(newChat);
  settle();
  // The counter goes on from the 1 of the first half.
  EXPECT_EQ(homeResets(), 2);
  EXPECT_EQ(location(), "/");
  EXPECT_EQ(router->pages().size(), 1u);  // the stack is replaced
}

TEST_F(AppDrawerTest, DeletingTheOpenConversationFromItsSheetReturnsHome) {
  service.on("DELETE", "/v1/conversations/abc",
             [](const FakeService::Request&) { return FakeService::Response::empty(204); });
  openOn("/c/abc", sampleConversations());
  RecentsView* view = drawer()->recents();
  // There is a selected row because openOn went to "/c/abc" and waited for the list.
  const int row = *view->selectedRow();
  const QPoint at = view->rowRect(row).center();
  // Built by hand and sent straight to the view, with the point given both in the view's
  // coordinates and on the screen.
  QContextMenuEvent press(QContextMenuEvent::Mouse, at, view->mapToGlobal(at));
  QApplication::sendEvent(view, &press);
  ASSERT_TRUE(runUntil([&] { return window->findChild<BrivoSheet*>() != nullptr; }));
  LinkRow* remove = nullptr;
  // The sheet's rows share one type, so the right one is picked by its text.
  for (auto* r : window->findChild<BrivoSheet*>()->findChildren<LinkRow*>())
    if (r->titleText()->text() == "Delete") remove = r;
  click(remove);
  ASSERT_TRUE(runUntil([&] { return window->findChild<ConfirmDialog*>() != nullptr; }));
  auto* dialog = window->findChild<ConfirmDialog*>();
  EXPECT_EQ(dialog->confirmButton()->text(), "Delete");
  click(dialog->confirmButton());
  ASSERT_TRUE(runUntil([&] { return location() == "/"; }));
  // One request for the whole path through sheet and dialog: confirming does not send it twice.
  EXPECT_EQ(service.count("DELETE", "/v1/conversations/abc"), 1);
  EXPECT_FALSE(shell()->isDrawerOpen());
  QStringList ids;
  const auto list = container->readState(conversationsProvider);
  for (const auto& c : *list.valueOrNull()) ids << c.id;
  EXPECT_FALSE(ids.contains("abc"));
}

TEST_F(AppDrawerTest, TheThemeTileOffersTheOtherLookAndMakesItExplicit) {
  appearance->set(ColorScheme::dark, true, false);
  openOn("/chats");
  ThemeToggleTile* tile = drawer()->themeToggle();
  EXPECT_EQ(tile->objectName(), "theme-toggle");
  // A dark system look changes the tile's label but not the stored mode, which stays on system
  // until the first tap.
  ASSERT_EQ(container->readState(themeModeProvider), ThemeMode::system);
  EXPECT_EQ(tile->label(), "Light mode");
  click(tile);
  settle();
  // From system shown dark, the first tap stores light and the second stores dark; neither goes
  // back to system.
  EXPECT_EQ(container->readState(themeModeProvider), ThemeMode::light);
  EXPECT_EQ(tile->label(), "Dark mode");
  click(tile);
  settle();
  EXPECT_EQ(container->readState(themeModeProvider), ThemeMode::dark);
  EXPECT_EQ(tile->label(), "Light mode");
}

TEST(BuildLine, HoldsTheVersionAndTheEnvironmentOutsideProduction) {
  EXPECT_EQ(versionText("1.4.0", "27"), "1.4.0 (27)");
  EXPECT_EQ(versionText("1.4.0", ""), "1.4.0");
  struct Case {
    std::optional<QString> version;
    QString env;
    QString line;
  } cases[] = {
      {"1.4.0 (27)", "prod", "v1.4.0 (27)"},
      {"1.4.0 (27)", "stage", "v1.4.0 (27) · stage"},
      {"1.4.0", "local", "v1.4.0 · local"},
      {std::nullopt, "stage", "stage"},
      {std::nullopt, "prod", ""},
  };
  // The "v" comes only with a version, and the environment is left out for prod. With both parts
  // they are joined by a dot; with neither the line is empty.
  for (const Case& c : cases) EXPECT_EQ(buildLineText(c.version, c.env), c.line);
}

TEST_F(AppDrawerTest, TheBuildLineShowsThisBuild) {
  openOn("/chats");
  const AppVersion version = AppVersion::current();
  EXPECT_EQ(drawer()->buildLine()->objectName(), "drawer-build-line");
  // The expected text is built from the running build's own version and environment, so the test
  // holds whatever those are.
  EXPECT_EQ(drawer()->buildLine()->text(),
            buildLineText(versionText(version.version, version.build), AppConfig::envLabel()));
}

// Trusted people and places inside the shell: their routes, and their screens in the light and the
// dark theme against the reference pictures (the list and its empty state, a page on each of its
// tabs, a disconnected one, the form filled from a sentence with its duplicate notice, and the
// hand-off sheet). Set BRIVO_GALLERY_PNG to a path prefix to save the pictures for a look.
#include <QPlainTextEdit>
#include <QScrollArea>

#include "core/design/pills.h"
#include "core/widgets/brivo_sheet.h"
#include "fake_connection_routes.h"
#include "fake_settings_routes.h"
#include "features/connections/presentation/screens/connection_detail_screen.h"
#include "features/connections/presentation/screens/connection_form_screen.h"
#include "features/connections/presentation/screens/connections_screen.h"
#include "features/connections/presentation/widgets/duplicate_notice.h"
#include "features/connections/presentation/widgets/tell_brivo_box.h"
#include "shell_fixture.h"
#include "themed_shots.h"

namespace {

class ConnectionsGallery : public ShellFixture {
 protected:
  // Members are built in the order they are declared, and people is handed settings, so this one
  // has to stay first.
  std::shared_ptr<FakeSettings> settings = installSettingsRoutes(service);
  std::shared_ptr<FakeConnections> people = installConnectionRoutes(service, nullptr, settings);

  // The app's own screens are needed, since current() casts the screen on top to their types.
  void startWithScreens() { startShellWithScreens(); }

  // The screen on top once it shows what it loaded.
  template <class S>
  S* current(const std::function<bool(S*)>& ready) {
    // Looked up again on each poll, because the screen on top can change while waiting. The
    // pointer is good until that screen leaves the stack.
    S* screen = nullptr;
    EXPECT_TRUE(runUntil([&] {
      screen = qobject_cast<S*>(router->currentScreen());
      return screen && ready(screen);
    }));
    settle();
    finishMotion();
    return screen;
  }
  ConnectionsScreen* list() {
    // Accepts any state other than loading, so the empty list passes as well as a filled one.
    return current<ConnectionsScreen>([](auto* s) { return s->shownState() != "loading"; });
  }
  ConnectionDetailScreen* page() {
    return current<ConnectionDetailScreen>([](auto* s) { return s->shownState() == "page"; });
  }
  ConnectionFormScreen* form() {
    return current<ConnectionFormScreen>([](auto* s) { return s->shownState() == "form"; });
  }

  void shoot(const QString& name) {
    // The callback lets layout and motion come to rest, so that no picture catches a half-finished
    // animation.
    shootBothThemes(
        *window, QStringLiteral("connections-") + name,
        [this] {
          settle();
          finishMotion();
        },
        0.03);
  }
  void press(const QString& key) {
    QWidget* w = window->findChild<QWidget*>(key);
    // A failed ASSERT leaves only this helper; the test that called it goes on.
    ASSERT_TRUE(w) << key.toStdString();
    clickInView(w);
  }
  // Tries the ids p1 to p39 in turn and gives an empty string if nobody has the name, so the
  // people have to be seeded first.
  std::string idOf(const char* name) {
    for (int i = 1; i < 40; ++i) {
      const Json c = people->connection("p" + std::to_string(i));
      if (!c.is_null() && c.value("name", "") == name) return c["id"];
    }
    return {};
  }
};

TEST_F(ConnectionsGallery, TheRoutesOpenTheirScreensAndBackReturnsBelow) {
  people->seedForLocalRuns();
  startWithScreens();
  const QString asha = QString::fromStdString(idOf("Asha"));
  go("/connections");
  ASSERT_TRUE(list());
  go("/connections/new");
  auto* adding = form();
  ASSERT_TRUE(adding);
  EXPECT_FALSE(adding->form()->editing());
  go("/connections/" + asha);
  auto* detail = page();
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->connectionId(), asha);
  // Pushed on top of the person's page, where go() sets the location anew. The two pops below then
  // lead from the form to the page, and from the page to the list.
  router->push("/connections/" + asha + "/edit");
  settle();
  auto* editing = form();
  ASSERT_TRUE(editing && editing->form()->editing());
  EXPECT_EQ(editing->form()->draft().name, "Asha");
  router->pop();
  settle();
  EXPECT_EQ(location(), "/connections/" + asha);
  router->pop();
  settle();
  EXPECT_EQ(location(), "/connections");
}

TEST_F(ConnectionsGallery, TheListAndItsEmptyState) {
  startWithScreens();
  go("/connections");
  ASSERT_TRUE(list());
  shoot("empty");
  // Seeded only after the empty picture. The screen has already loaded its list, so it takes the
  // refresh to fetch the new people.
  people->seedForLocalRuns();
  press("connections-refresh");
  // Waits for rows by name: list() would also accept the empty state still on screen.
  auto* screen = current<ConnectionsScreen>([](auto* s) { return s->shownState() == "rows"; });
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->shownIds().size(), 5);
  shoot("list");
}

TEST_F(ConnectionsGallery, APageOnEachTabAndADisconnectedOne) {
  people->seedForLocalRuns();
  // Gives Asha a routine, so the routines tab has something to show in its picture.
  settings->linkRoutine(
      settings->addRoutine("Meal plan with Asha", "Ask Asha about the meals", "0 8 * * *")["id"],
      idOf("Asha"));
  startWithScreens();
  go(QString::fromStdString("/connections/" + idOf("Asha")));
  auto* detail = page();
  ASSERT_TRUE(detail);
  shoot("detail");
  detail->selectTab(ConnectionDetailScreen::routines);
  shoot("detail-routines");
  detail->selectTab(ConnectionDetailScreen::about);
  shoot("detail-about");
  go(QString::fromStdString("/connections/" + idOf("Ravi")));
  ASSERT_TRUE(page());
  shoot("detail-disconnected");
}

TEST_F(ConnectionsGallery, TheFormFilledFromASentenceWithItsDuplicateNotice) {
  people->seedForLocalRuns();
  startWithScreens();
  go("/connections");
  ASSERT_TRUE(list());
  go("/connections/new");
  auto* screen = form();
  ASSERT_TRUE(screen);
  shoot("form");
  ConnectionForm* f = screen->form();
  f->tellBox()->setText("My cook is Asha, her number is 98765 43210");
  QTest::keyClick(f->tellBox()->field(), Qt::Key_Return);
  // The form is filled some time after the Return key, and saving earlier would send it without
  // the sentence's details.
  ASSERT_TRUE(runUntil([&] { return f->fills() == 1; }));
  // An Asha is already among the seeded people, so saving brings up the notice.
  press("connection-save");
  ASSERT_TRUE(runUntil([&] { return f->duplicateNotice() != nullptr; }));
  // The notice is placed by the next layout pass: only then is there a place to scroll to.
  settleLayouts();
  f->findChild<QScrollArea*>()->ensureWidgetVisible(f->duplicateNotice());
  shoot("form-duplicate");
}

TEST_F(ConnectionsGallery, TheHandOffSheet) {
  people->seedForLocalRuns();
  startWithScreens();
  const std::string asha = idOf("Asha");
  go(QString::fromStdString("/connections/" + asha));
  ASSERT_TRUE(page());
  // The button's name ends in the id of the activity, so the id is read from the fake service
  // instead of being written out here.
  const Json activity = people->activityOf(asha);
  press(QString::fromStdString("activity-review-" + activity[0]["id"].get<std::string>()));
  ASSERT_TRUE(runUntil([&] { return window->findChild<BrivoSheet*>() != nullptr; }));
  // The sheet can be found while it is still moving into place.
  finishMotion();
  shoot("handoff");
}

}  // namespace

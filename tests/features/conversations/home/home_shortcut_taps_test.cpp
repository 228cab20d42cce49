// The home bar's connect shortcuts over the fake service: a tap is reported once per period and
// opens what the shortcut stands for; a site signed in to from its shortcut gives way to the next
// option once the service lists its saved sign-in.
#include <QLineEdit>
#include <QTest>

#include "core/analytics/analytics.h"
#include "core/design/styled_text.h"
#include "fake_apps_routes.h"
#include "fake_connection_routes.h"
#include "fake_settings_routes.h"
#include "fake_task_routes.h"
#include "features/apps/presentation/providers/home_shortcut_providers.h"
#include "features/apps/shortcuts/home_shortcuts_provider.h"
#include "features/apps/sign_in/browser_sign_in.h"
#include "features/apps/sign_in/browser_sign_in_sheet.h"
#include "features/calls/presentation/providers/forward_providers.h"
#include "features/connections/presentation/providers/connections_providers.h"
#include "features/conversations/home/new_chat_view.h"
#include "features/conversations/screens/thread_screen_fixture.h"
#include "features/settings/presentation/providers/settings_lists.h"
#include "recording_analytics.h"

namespace {

// The fakes are members and their routes go in with the constructor, before any window exists;
// openHome() then starts the window, and the tests drive the bar with tapTile() and the sign-in
// sheet with tap(). What happened is read back from three places: the requests the service
// received, the navigator's pushed routes and the recorded analytics.
class HomeShortcutTapsTest : public ScreenOverServiceFixture {
 protected:
  FakeApps apps;
  FakeTasks tasks;
  std::shared_ptr<FakeSettings> settings;
  std::shared_ptr<FakeConnections> people;
  std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
  // Null until openHome() has run: tiles() copes with that and gives an empty list, while
  // tapTile() needs the bar.
  HomeTopBar* bar = nullptr;

  HomeShortcutTapsTest() {
    settings = installSettingsRoutes(service);
    people = installConnectionRoutes(service);
    // Both hooks tie the task fake to the other fakes: a message it posts lands in the
    // conversation store, and a site it reports as signed in becomes a saved session in the
    // settings fake. The second is what lets a finished sign-in remove its shortcut.
    tasks.postMessage = [this](FakeTasks::Json message) { store.addMessage(std::move(message)); };
    tasks.signedIn = [this](const std::string& host) { settings->addSession(host); };
    installTaskRoutes(service, tasks);
    service.on("GET", "/v1/me", [](const FakeService::Request&) {
      return FakeService::Response::json(200, R"({"id":"u1","email":"asha@example.com"})");
    });
    // Gmail is listed but not connected, so it still counts as an option for the bar.
    apps.setApps(Json::parse(R"([{"slug":"gmail","name":"Gmail","connected":false}])"));
    installAppsRoutes(service, apps);
  }

  // The home screen with the service's order; its bar shows the first two unlinked options.
  void openHome(const Json& order) {
    // The order is set before the window starts, so that the first load of the shortcuts already
    // has it.
    apps.setPriority(order);
    // The recorder is bound under its base type; the fixture keeps the RecordingAnalytics pointer,
    // which is the one that gives access to the captured events.
    startWindow({bind(analyticsProvider, std::static_pointer_cast<Analytics>(analytics))});
    auto* view = show(new NewChatView(*container));
    bar = view->findChild<HomeTopBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(runUntil([&] { return tiles().size() == 2; }));
  }
  // Reads the ids off the object names, in bar order: "home-shortcut-swiggy" gives "swiggy".
  // Settling first keeps tiles on their way out from being counted.
  QStringList tiles() const {
    settleUi();
    QStringList ids;
    if (bar)
      for (const HomeTopCircle* tile : bar->shortcuts())
        ids << tile->objectName().mid(QStringLiteral("home-shortcut-").size());
    return ids;
  }
  // Leaves right after the click, so the loop never walks on over shortcuts that the click may
  // have changed. Getting past the loop means that no tile has this id, which fails the test by
  // name.
  void tapTile(const QString& id) {
    for (HomeTopCircle* tile : bar->shortcuts())
      if (tile->objectName() == "home-shortcut-" + id) {
        QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
        return;
      }
    FAIL() << "no tile " << id.toStdString();
  }
  // The apps reported tapped, one entry per event the service received.
  QStringList tapsReported() const {
    QStringList ids;
    for (const auto& request : service.requestsTo("POST", "/v1/apps/shortcuts")) {
      const Json body = Json::parse(request.body);
      // Events of another kind are passed over, and a body without events adds nothing.
      for (const Json& event : body.value("events", Json::array()))
        if (event.value("kind", std::string()) == "tapped")
          ids << toQString(event.value("app", std::string()));
    }
    return ids;
  }
  // Both the app and the source must match, so an opening from anywhere but the home bar doesn't
  // count.
  int opened(const QString& app) const {
    int count = 0;
    for (const auto& [event, properties] : analytics->captured)
      if (event == "app_opened" && properties.value("app", std::string()) == app.toStdString() &&
          properties.value("source", std::string()) == "home_shortcut")
        ++count;
    return count;
  }

  BrowserSignInSheet* sheet() const {
    settleUi();
    return window->findChild<BrowserSignInSheet*>();
  }
  // With the default type a part is found by its object name alone, whatever widget it is. Null
  // means either that no sheet is open or that the sheet has no such part, so waits can poll it
  // from the start.
  template <class W = QWidget>
  W* find(const char* key) const {
    auto* s = sheet();
    return s ? s->findChild<W*>(QString::fromLatin1(key)) : nullptr;
  }
  void tap(const char* key) {
    auto* button = find(key);
    ASSERT_NE(button, nullptr) << key;
    // A disabled widget ignores clicks; without this check the test would only fail later, at a
    // wait that says nothing about the button.
    ASSERT_TRUE(button->isEnabled()) << key;
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  }
  // The sign-in follows its task every 2 s and confirms every 1.5 s: the clock moves on meanwhile.
  bool waitFor(const std::function<bool()>& done) {
    using namespace std::chrono_literals;
    // Twelve steps of 500 ms move the clock 6 s at most, room for three 2 s looks at the task or
    // four 1.5 s confirmations.
    for (int i = 0; i < 12; ++i) {
      if (runUntil(done, 300)) return true;
      clock->advance(500ms);
    }
    // The last step moves the clock after its own check, so what that step set off needs one more
    // look.
    return runUntil(done, 300);
  }
};

// One row: the order as JSON text, the id to tap, the route it must push, and whether the tap also
// counts as opening an app.
struct TapCase {
  const char* name;
  const char* order;
  const char* tapped;
  const char* opens;
  bool appOpened;
};

// GoogleTest prints the row through this in failure messages, instead of its raw bytes.
void PrintTo(const TapCase& c, std::ostream* os) { *os << c.name; }

// The fixture is already a test class, so only the parameter part is mixed in; TestWithParam would
// bring a second test base.
class HomeShortcutTargets : public HomeShortcutTapsTest,
                            public ::testing::WithParamInterface<TapCase> {};

TEST_P(HomeShortcutTargets, ATapIsReportedOnceAndOpensWhatTheShortcutStandsFor) {
  const TapCase& c = GetParam();
  openHome(Json::parse(c.order));
  ASSERT_TRUE(tiles().contains(c.tapped)) << tiles().join(",").toStdString();
  tapTile(c.tapped);
  ASSERT_TRUE(runUntil([&] { return tapsReported() == QStringList{c.tapped}; }));
  EXPECT_EQ(navigator->pushed, QStringList{c.opens});
  EXPECT_EQ(opened(c.tapped), c.appOpened ? 1 : 0);

  // A second tap in the same period opens again but is not reported again.
  tapTile(c.tapped);
  // A report that must not come can't be waited for, so everything pending is run out before the
  // count is checked.
  drain();
  EXPECT_EQ(tapsReported(), QStringList{c.tapped});
  EXPECT_EQ(navigator->pushed, QStringList({c.opens, c.opens}));
}

// The tapped id leads each order, which puts it in the pair the bar shows. Only the gmail row
// opens an app's page, so only there is one app_opened expected; the other two lead to screens of
// Brivo itself.
INSTANTIATE_TEST_SUITE_P(HomeShortcuts, HomeShortcutTargets,
                         ::testing::Values(TapCase{"TrustedPeople", R"(["trusted_people","gmail"])",
                                                   "trusted_people", "/connections", false},
                                           TapCase{"CallAssistant", R"(["call_assistant","gmail"])",
                                                   "call_assistant", "/calls/settings", false},
                                           TapCase{"AppPage", R"(["gmail","notion","swiggy"])",
                                                   "gmail", "/apps/gmail", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HomeShortcutTapsTest, ASiteSignedInToFromItsShortcutGivesWayToTheNextOne) {
  using namespace std::chrono_literals;
  openHome(Json::parse(R"(["swiggy","zomato","gmail"])"));
  EXPECT_EQ(tiles(), QStringList({"swiggy", "zomato"}));

  tapTile("swiggy");
  clock->advance(400ms);
  ASSERT_TRUE(runUntil([&] { return sheet() != nullptr; }));
  // The sign-in sheet lies over home, so no route is pushed, yet the tap still counts as opening
  // the app.
  EXPECT_TRUE(navigator->pushed.isEmpty());
  EXPECT_EQ(opened("swiggy"), 1);
  ASSERT_TRUE(runUntil([&] { return tapsReported() == QStringList{"swiggy"}; }));

  // A phone number starts the sign-in, the code card asks for the code and the code is sent.
  auto* phone = find<QLineEdit>("sign-in-phone");
  ASSERT_NE(phone, nullptr);
  phone->setText("+91 98765 43210");
  tap("sign-in-continue");
  // The sign-in must have its conversation and its task before the fake can move that task to
  // another stage.
  ASSERT_TRUE(runUntil([&] {
    return container->readState(browserSignInProvider("swiggy")).conversationId.has_value();
  }));
  EXPECT_EQ(service.count("POST", "/v1/tasks"), 1);
  // The card id given here is the one the code is posted to below, at /v1/cards/q1.
  tasks.signInStage(tasks.latestSignIn(), "code", {{"cardId", "q1"}});
  // The new stage is seen only when the sign-in next looks at its task, so this wait has to move
  // the clock as well.
  ASSERT_TRUE(waitFor([&] { return find<QLineEdit>("sign-in-code") != nullptr; }));
  QTest::keyClicks(find<QLineEdit>("sign-in-code"), "482913");
  tap("sign-in-verify");
  ASSERT_TRUE(runUntil([&] { return service.count("POST", "/v1/cards/q1") == 1; }));
  // Until the site is signed in to, the shortcut stays.
  EXPECT_EQ(tiles(), QStringList({"swiggy", "zomato"}));

  // Done once the service lists the saved sign-in; the next option after the pair takes its place.
  tasks.signInStage(tasks.latestSignIn(), "done");
  ASSERT_TRUE(waitFor([&] { return find("sign-in-done") != nullptr; }));
  EXPECT_EQ(find<StyledText>("sign-in-connected")->text(), "Swiggy is connected");
  ASSERT_TRUE(runUntil([&] { return !tiles().contains("swiggy"); }));
  // From swiggy, zomato, gmail the first drops out: zomato moves up and gmail, until now third,
  // fills the pair.
  EXPECT_EQ(tiles(), QStringList({"zomato", "gmail"}));

  tap("sign-in-done");
  clock->advance(400ms);
  ASSERT_TRUE(runUntil([&] { return sheet() == nullptr; }));
}

}  // namespace

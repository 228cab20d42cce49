// The shell's floating menu button over the real pages: on every page that shows it, what stands
// under the button is the page's own colour, wherever the page is scrolled.
#include <QAbstractScrollArea>
#include <QScrollBar>
#include <functional>
#include <optional>

#include "app/router/route_table.h"
#include "app/shell/app_shell.h"
#include "core/design/app_theme.h"
#include "core/design/menu_button.h"
#include "core/design/page_header.h"
#include "core/design/page_margin.h"
#include "core/design/styled_text.h"
#include "core/navigation/app_routes.h"
#include "fake_apps_routes.h"
#include "fake_connection_routes.h"
#include "fake_know_you_routes.h"
#include "fake_mail_routes.h"
#include "fake_settings_routes.h"
#include "features/conversations/intents/group_top_bar.h"
#include "shell_fixture.h"

namespace {

class MenuClearance : public ShellFixture {
 protected:
  std::shared_ptr<FakeSettings> settings = installSettingsRoutes(service);
  std::shared_ptr<FakeConnections> people = installConnectionRoutes(service, nullptr, settings);

  // The share of the button's square that shows something other than the page's colour once the
  // button itself is out of the picture.
  double drawnUnderTheMenu() {
    QWidget* button = shell()->menuButton();
    const QRect spot(button->mapTo(window.get(), QPoint(0, 0)), button->size());
    button->hide();
    const QImage shot = window->grab(spot).toImage();
    button->show();
    const QColor page = AppPalette::of(window.get()).background;
    int drawn = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) {
        const QColor c = shot.pixelColor(x, y);
        if (std::abs(c.red() - page.red()) + std::abs(c.green() - page.green()) +
                std::abs(c.blue() - page.blue()) >
            12)
          ++drawn;
      }
    return double(drawn) / (shot.width() * shot.height());
  }
};

TEST_F(MenuClearance, NothingOfAPageShowsUnderTheMenuButtonAtAnyScroll) {
  people->seedForLocalRuns();
  startShellWithScreens();
  // A short window, so that most pages scroll.
  window->resize(480, 560);
  // The check sees what stands there: a card put under the button is found.
  go("/chats");
  finishMotion();
  auto* mark = new QWidget(shell()->menuVisibility());
  mark->setAutoFillBackground(true);
  QPalette red = mark->palette();
  red.setColor(QPalette::Window, Qt::red);
  mark->setPalette(red);
  mark->setGeometry(shell()->menuButton()->geometry());
  mark->show();
  EXPECT_GT(drawnUnderTheMenu(), 0.9);
  delete mark;

  const QStringList paths = {"/chats",       "/apps",      "/memory",         "/routines",
                             "/rules",       "/passwords", "/sign-ins",       "/intents",
                             "/intents/new", "/calls",     "/calls/settings", "/day-map",
                             "/feed",        "/places",    "/connections",    "/connections/new",
                             "/discover",    "/wallet",    "/inputs",         "/notifications",
                             "/invite"};
  for (const bool dark : {false, true}) {
    (dark ? AppTheme::dark() : AppTheme::light()).applyTo(window.get());
    for (const QString& path : paths) {
      SCOPED_TRACE((path + (dark ? " dark" : " light")).toStdString());
      go(path);
      runUntil([] { return false; }, 200);
      finishMotion();
      ASSERT_TRUE(shell()->menuButton()->isVisible());
      EXPECT_LT(drawnUnderTheMenu(), 0.01) << "at rest";
      for (auto* scroll : shell()->menuVisibility()->findChildren<QAbstractScrollArea*>()) {
        if (!scroll->isVisibleTo(window.get())) continue;
        QScrollBar* bar = scroll->verticalScrollBar();
        for (int value = 8; value < bar->maximum() + 24; value += 24) {
          bar->setValue(std::min(value, bar->maximum()));
          settle();
          EXPECT_LT(drawnUnderTheMenu(), 0.01) << "scrolled to " << bar->value();
        }
        bar->setValue(0);
        settle();
      }
    }
  }
}

// Every routed page, as the route table lists it, in the state its fixture gives it.
struct RoutedPage {
  QString pattern;  // the route's full pattern, such as "/c/:id"
  bool inShell = false;
};

std::vector<RoutedPage> routedPages() {
  std::vector<RoutedPage> pages;
  std::function<void(const std::vector<RouteDef>&, const QString&, bool)> walk =
      [&](const std::vector<RouteDef>& routes, const QString& parent, bool inShell) {
        for (const RouteDef& route : routes) {
          QString path = route.path.startsWith('/') ? route.path
                         : parent.endsWith('/')     ? parent + route.path
                                                    : parent + "/" + route.path;
          if (route.screen) pages.push_back({path, inShell && !route.onRootNavigator});
          walk(route.children, path, inShell);
        }
      };
  walk(appRouteTable().rootRoutes, {}, false);
  walk(appRouteTable().shellRoutes, {}, true);
  return pages;
}

// Routes whose pages have no page header, each for its own reason.
const QMap<QString, const char*>& headerlessPages() {
  static const QMap<QString, const char*> pages = {
      {"/login", "signed out: the sign-in page has no way back"},
      {"/waitlist", "held back: nowhere to go back to"},
      {"/onboarding", "not yet in the app: its steps lead on"},
      {"/", "home: the menu button and the brand stand at its top"},
      {"/c/:id/browser", "a full-screen dialog over the thread, closed by its own button"},
      {"/intents/:id/browser", "a full-screen dialog over the intent, closed by its own button"},
  };
  return pages;
}

class PageHeaderRule : public MenuClearance {
 protected:
  FakeApps apps;
  FakeMail mail;
  std::shared_ptr<FakeKnowYou> knowYou = installKnowYouRoutes(service, settings);

  void start() {
    people->seedForLocalRuns();
    apps.seedForLocalRuns();
    installAppsRoutes(service, apps);
    mail.seedForLocalRuns();
    installMailRoutes(service, mail);
    // A running chat with a category, so its header has a caption and End.
    Json chat = conversationJson("c1", "Dinner on Saturday", "working");
    chat["category"] = "food";
    serveConversations(Json::array({chat}));
    service.on("GET", "/v1/conversations/c1",
               [chat](const auto&) { return FakeService::Response::json(200, chat.dump()); });
    service.on("GET", "/v1/conversations/c1/messages", [](const auto&) {
      return FakeService::Response::json(200, Json{{"items", Json::array()}}.dump());
    });
    service.on("POST", "/v1/presence",
               [](const auto&) { return FakeService::Response::empty(204); });
    startScreens();
    signIn();
    startRouter(container->read(screenRegistryProvider));
  }

  // The page's concrete location: its pattern with the fixture's records in its parameters.
  QString locationOf(const QString& pattern) const {
    static const QMap<QString, QString> params = {
        {":id", "c1"}, {":slug", "gmail"}, {":area", "food"}};
    QStringList words = pattern.split('/');
    for (QString& word : words) {
      if (!word.startsWith(':')) continue;
      if (pattern.startsWith("/connections/")) {
        // The first of the seeded people.
        EXPECT_FALSE(people->connection("p1").is_null());
        word = "p1";
      } else if (pattern.startsWith("/calls/")) {
        word = "call-unknown";  // a call that is not there still shows its header
      } else if (pattern.startsWith("/mail/")) {
        word = "mail-priya";
      } else {
        EXPECT_TRUE(params.contains(word)) << "no record for " << word.toStdString();
        word = params.value(word);
      }
    }
    return words.join('/');
  }

  // The page headers the current page shows.
  QList<PageHeader*> shownHeaders() const {
    QList<PageHeader*> shown;
    QWidget* screen = router->currentScreen();
    if (!screen) return shown;
    for (auto* header : screen->findChildren<PageHeader*>())
      if (header->isVisibleTo(window.get()) && header->variant() == PageHeaderVariant::back)
        shown << header;
    return shown;
  }
};

// One rule for every page's header, on every page the router shows: the menu button where the
// shell shows it (every shell page but those that lead with their own back button); the back
// circle level with it, beside it, or at the page's margin where it is not; the title in the one
// size on one baseline, a subtitle hanging below it without lifting it.
TEST_F(PageHeaderRule, EveryRoutedPageWearsTheOneHeader) {
  start();
  const QRect menu(shell()->menuButton()->mapTo(window.get(), QPoint(0, 0)),
                   shell()->menuButton()->size());
  const int rowTop = MenuButton::clearance(window.get());
  EXPECT_EQ(menu, QRect(16, rowTop, MenuButton::kSize, MenuButton::kSize));
  bool metSubtitle = false;
  bool metRootPage = false;
  for (const RoutedPage& page : routedPages()) {
    if (headerlessPages().contains(page.pattern)) continue;
    const QString location = locationOf(page.pattern);
    SCOPED_TRACE(location.toStdString());
    go(location);
    ASSERT_TRUE(runUntil([&] { return !shownHeaders().isEmpty(); }))
        << page.pattern.toStdString() << " shows no page header";
    settle();
    finishMotion();
    metRootPage = metRootPage || !page.inShell;

    const bool menuShown = page.inShell && !AppRoutes::leadsWithBack(location);
    if (page.inShell) {
      EXPECT_EQ(shell()->menuButton()->isVisible(), menuShown);
    }
    const QList<PageHeader*> headers = shownHeaders();
    ASSERT_EQ(headers.size(), 1);
    PageHeader* header = headers.front();
    EXPECT_EQ(header->clearsMenu(), menuShown);
    EXPECT_EQ(header->mapTo(window.get(), QPoint(0, 0)).y(), rowTop);

    const QRect back(header->backButton()->mapTo(window.get(), QPoint(0, 0)),
                     header->backButton()->size());
    EXPECT_EQ(back.size(), QSize(PageHeader::kBackDiameter, PageHeader::kBackDiameter));
    EXPECT_EQ(back.center().y(), menu.center().y());
    EXPECT_EQ(back.x(), kPageMargin + (menuShown ? PageHeader::kMenuIndent : 0));
    if (menuShown) {
      EXPECT_GE(back.x(), menu.right() + 8) << "clear of the menu button";
    }

    if (StyledText* title = header->titleText()) {
      const int baseline =
          title->mapTo(window.get(), QPoint(0, 0)).y() + qRound(title->firstBaseline());
      EXPECT_EQ(baseline, rowTop + PageHeader::titleBaseline());
      EXPECT_EQ(title->x(),
                header->backButton()->geometry().right() + 1 + PageHeader::kGap +
                    (header->findChild<IntentEmojiAvatar*>()
                         ? header->findChild<IntentEmojiAvatar*>()->width() + PageHeader::kGap
                         : 0));
      const qreal size = page.pattern.startsWith("/connections") ? PageHeader::kLargeTitleSize
                                                                 : PageHeader::kTitleSize;
      EXPECT_EQ(title->textStyle().size, size) << title->text().toStdString();
      if (StyledText* subtitle = header->subtitleText(); subtitle && subtitle->isVisible()) {
        metSubtitle = true;
        EXPECT_EQ(subtitle->y(), title->geometry().bottom() + 1);
        EXPECT_GT(header->height(), PageHeader::kRowHeight);
      }
    }
    // The trailing buttons end the row.
    if (QWidget* trailing = header->trailing(); trailing && trailing->isVisible()) {
      EXPECT_EQ(trailing->geometry().right(), header->width() - 1);
    }
  }
  // The walk met a page above the shell (the mail) and titles with subtitles.
  EXPECT_TRUE(metRootPage);
  EXPECT_TRUE(metSubtitle);
}

}  // namespace

// The shell's floating menu button over the real pages: on every page that shows it, what stands
// under the button is the page's own colour, wherever the page is scrolled.
#include <QAbstractScrollArea>
#include <QScrollBar>
#include <optional>

#include "app/shell/app_shell.h"
#include "core/design/app_theme.h"
#include "core/design/menu_button.h"
#include "core/design/page_header.h"
#include "core/design/styled_text.h"
#include "fake_connection_routes.h"
#include "fake_settings_routes.h"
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

// One rule for every page's header: the back circle level with the menu button, beside it where
// the shell shows it and at the page's margin where the page leads with its own back button; the
// titles beside it on one baseline.
TEST_F(MenuClearance, EveryPageHeaderSitsWhereTheOthersDo) {
  people->seedForLocalRuns();
  startShellWithScreens();
  const QRect menu(shell()->menuButton()->mapTo(window.get(), QPoint(0, 0)),
                   shell()->menuButton()->size());
  std::optional<int> baseline;
  const QStringList withMenu = {"/apps",   "/calls",    "/calls/settings", "/day-map",
                                "/places", "/discover", "/connections",    "/wallet",
                                "/memory", "/routines", "/inputs",         "/invite"};
  const QStringList withoutMenu = {"/apps/whatsapp", "/apps/gmail"};
  for (const QString& path : withMenu + withoutMenu) {
    SCOPED_TRACE(path.toStdString());
    go(path);
    runUntil([] { return false; }, 300);
    finishMotion();
    const bool menuShown = shell()->menuButton()->isVisible();
    EXPECT_EQ(menuShown, withMenu.contains(path));
    BackCircle* back = nullptr;
    for (auto* circle : shell()->menuVisibility()->findChildren<BackCircle*>())
      if (circle->isVisibleTo(window.get())) back = circle;
    ASSERT_TRUE(back);
    const QRect box(back->mapTo(window.get(), QPoint(0, 0)), back->size());
    EXPECT_EQ(box.size(), QSize(36, 36));
    EXPECT_EQ(box.center().y(), menu.center().y());
    EXPECT_EQ(box.x(), menuShown ? 20 + PageHeader::kMenuIndent : 20);
    for (auto* header : shell()->menuVisibility()->findChildren<PageHeader*>()) {
      if (!header->isVisibleTo(window.get()) || !header->titleText()) continue;
      const int line = header->titleText()->mapTo(window.get(), QPoint(0, 0)).y() +
                       qRound(header->titleText()->firstBaseline());
      if (header->subtitleText()) continue;
      if (!baseline) baseline = line;
      EXPECT_EQ(line, *baseline);
    }
  }
}

}  // namespace

// The sign-in screens, the shell and the drawer in the light and the dark theme. Set
// BRIVO_GALLERY_PNG to a path prefix to save the pictures (prefix-login.png …) for a look.
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include "app/shell/drawer_account_card.h"
#include "core/design/app_theme.h"
#include "core/design/contrast.h"
#include "core/widgets/text_action.h"
#include "features/auth/presentation/screens/login_screen.h"
#include "features/auth/presentation/screens/waitlist_screen.h"
#include "shell_fixture.h"
#include "themed_shots.h"

namespace {

class ScreenGallery : public ShellFixture {
 protected:
  // The window in each theme, after the given step has set the screen up.
  void shoot(const QString& name, const std::function<void()>& extraSettle = {}) {
    const auto shots = shootBothThemes(
        *window, name,
        [&] {
          settle();
          if (extraSettle) extraSettle();
        },
        0.03);
    for (const QImage& shot : shots)
      EXPECT_EQ(shot.size(), QSize(480, 900) * shot.devicePixelRatio()) << name.toStdString();
  }
};

}  // namespace

TEST_F(ScreenGallery, LoginWithAnError) {
  startScreens();
  auto* screen = show(new LoginScreen(*container));
  steered->mode = SteeredGoogleFlow::Mode::signInError;
  await(screen->signIn(SignInProvider::google));
  shoot("login");
  // Everything sits inside the window's width.
  for (QWidget* w : {static_cast<QWidget*>(screen->googleButton()), screen->errorPanel()}) {
    const QRect box(w->mapTo(window.get(), QPoint()), w->size());
    EXPECT_TRUE(window->rect().contains(box)) << w->objectName().toStdString();
  }
}

TEST_F(ScreenGallery, LoginCheckingWithTheKeyringNotice) {
  secrets = std::make_shared<MemorySecretStore>(false);
  startScreens();
  auto* screen = show(new LoginScreen(*container));
  steered->mode = SteeredGoogleFlow::Mode::signIn;
  await(screen->signIn(SignInProvider::google));
  shoot("login-keyring");
  auto* notice = window->findChild<QWidget*>("keyring-notice");
  ASSERT_TRUE(notice);
  EXPECT_TRUE(window->rect().contains(notice->geometry()));
}

TEST_F(ScreenGallery, Waitlist) {
  identity.access = R"({"state":"waitlisted","canRedeemInvite":true})";
  startScreens();
  signIn();
  settledAccess();
  show(new WaitlistScreen(*container));
  shoot("waitlist");
}

TEST_F(ScreenGallery, ShellWithTheBannerAndTheDrawer) {
  serveConversations(Json::array({
      conversationJson("a", "Lunch plans with Priya on Saturday near the river", "waiting"),
      conversationJson("b", "Dinner", "working", "Or lunch tomorrow?"),
      conversationJson("c", "", "idle"),
      conversationJson("d", "Flights to Lisbon", "waiting"),
  }));
  startShell();
  go("/chats");
  connectivity->change({LinkKind::none});
  settle();
  shoot("shell");
  openDrawer();
  ASSERT_TRUE(runUntil([&] { return conversationsLoaded(); }));
  click(drawer()->accountCard()->accountRow());
  finishMotion();
  shoot("drawer", [&] { finishMotion(); });
  EXPECT_EQ(drawer()->width(), 320);
  // The recents at the foot of the list, and the deletion's confirmation.
  click(drawer()->accountCard()->deleteButton());
  finishMotion();
  drawer()->list()->verticalScrollBar()->setValue(drawer()->list()->verticalScrollBar()->maximum());
  shoot("drawer-recents", [&] { finishMotion(); });
  // The waiting conversations' dots are marks the user can make out: the warmest pixel of the
  // recents (the terracotta of the dots) reads on the drawer at 3:1 in both themes.
  QWidget* recents = drawer()->findChild<QWidget*>(QStringLiteral("drawer-recents"));
  ASSERT_NE(recents, nullptr);
  for (const AppTheme& theme : {AppTheme::light(), AppTheme::dark()}) {
    theme.applyTo(window.get());
    finishMotion();
    const QImage shot =
        window->grab(QRect(recents->mapTo(window.get(), QPoint()), recents->size())).toImage();
    QColor warmest = theme.palette->background;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) {
        const QColor c(shot.pixel(x, y));
        if (c.red() - c.blue() > warmest.red() - warmest.blue()) warmest = c;
      }
    EXPECT_GE(contrastRatio(warmest, theme.palette->background), 3.0)
        << (theme.brightness == Brightness::dark ? "dark " : "light ")
        << warmest.name().toStdString();
  }
}

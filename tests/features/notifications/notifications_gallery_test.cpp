// The notifications screen in the light and the dark theme. Set BRIVO_GALLERY_PNG to a path prefix
// to save the pictures (prefix-notifications.png …) for a look.
#include <QImage>
#include <algorithm>

#include "core/design/app_theme.h"
#include "core/design/brivo_switch.h"
#include "core/design/contrast.h"
#include "core/design/surfaces.h"
#include "fake_invite_routes.h"
#include "features/auth/screens/screen_fixture.h"
#include "features/notifications/presentation/notification_prefs_provider.h"
#include "features/notifications/presentation/screens/notifications_screen.h"
#include "themed_shots.h"

namespace {

class NotificationsGallery : public ScreenFixture {
 protected:
  std::shared_ptr<FakeInvites> state = installInviteRoutes(service);

  void shoot(const QString& name) {
    // The callback lets the fixture settle whenever the helper asks for it, so the window is not
    // pictured halfway through a change.
    shootBothThemes(
        *window, name, [this] { settle(); }, 0.03);
  }
};

TEST_F(NotificationsGallery, TheSwitchesUnderTheDesktopsCard) {
  {
    std::lock_guard lock(state->mutex);
    // One preference is off, so the pictures show a switch in each state.
    state->notifications["updates"] = false;
  }
  startScreens();
  signIn();
  ASSERT_TRUE(settledAccess());
  auto* screen = show(new NotificationsScreen(*container));
  ASSERT_TRUE(runUntil([&] { return screen->rows()->isVisibleTo(window.get()); }));
  settle();
  shoot("notifications");
  // The crossed-out bell is a mark the user can make out on its card, in both themes.
  QWidget* bell = window->findChild<QWidget*>(QStringLiteral("notifications-muted-bell"));
  ASSERT_NE(bell, nullptr);
  for (const AppTheme& theme : {AppTheme::light(), AppTheme::dark()}) {
    // The theme is applied and settled before the grab, so that the pixels and the card colour
    // they are compared with belong to the same theme.
    theme.applyTo(window.get());
    settle();
    const QImage shot =
        window->grab(QRect(bell->mapTo(window.get(), QPoint()), bell->size())).toImage();
    // Starts at 1, the ratio of a colour against itself, and keeps the strongest contrast of any
    // pixel in the bell's box. Pixels at 1.0, 2.2 and 4.5 give 4.5, which passes the limit of 3.
    // Background and blended edge pixels therefore do not count against the bell.
    double best = 1;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x)
        best = std::max(best, contrastRatio(QColor(shot.pixel(x, y)), theme.palette->card));
    EXPECT_GE(best, 3.0) << (theme.brightness == Brightness::dark ? "dark" : "light");
  }
  for (NotificationToggle toggle : kNotificationToggles) {
    QWidget* control = screen->toggleSwitch(toggle);
    const QRect box(control->mapTo(window.get(), QPoint()), control->size());
    // The whole box must lie in the window, so a switch that is cut off at an edge fails too.
    EXPECT_TRUE(window->rect().contains(box)) << toggleKey(toggle).toStdString();
  }
}

TEST_F(NotificationsGallery, ALoadFailure) {
  // Only the first load is refused, which is enough to bring up the error view, as nothing was
  // loaded before it.
  service.enqueue("GET", "/v1/me/notifications",
                  FakeService::Response::json(
                      500, R"({"error":{"code":"busy","message":"Preferences are busy."}})"));
  startScreens();
  signIn();
  ASSERT_TRUE(settledAccess());
  auto* screen = show(new NotificationsScreen(*container));
  ASSERT_TRUE(runUntil([&] { return screen->errorView() != nullptr; }));
  settle();
  shoot("notifications-error");
}

}  // namespace

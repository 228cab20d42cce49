/*
 * Builds the app in a real window over in-memory preferences, a fixed light system appearance and
 * a fake clock, then checks its window-wide behaviour: notices shown as toasts, the theme, and the
 * loss of focus on a tap. Tests reach the app's state through its container and move the clock
 * themselves to end a theme change.
 */
#include "app/startup/brivo_app.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/design/theme_mode.h"
#include "core/di/core_providers.h"
#include "core/platform/system_appearance.h"
#include "core/widgets/brivo_toast.h"
#include "fake_clock.h"
#include "features/auth/data/app_auth_service.h"
#include "features/events/presentation/events_controller.h"
#include "run_until.h"

namespace {

class BrivoAppTest : public ::testing::Test {
 protected:
  // One auth object is bound to both providers, so the session and the token come from the same
  // source. The window is the app's parent and deletes it, which is why app is a plain pointer.
  BrivoAppTest() {
    window.resize(480, 900);
    auto auth = std::make_shared<AppAuthService>(nullptr);
    app = new BrivoApp(std::make_unique<ProviderContainer>(std::vector<Binding>{
                           bind(authServiceProvider, auth),
                           bind(authTokenProvider, auth),
                           bind(sharedPreferencesProvider, preferences),
                           bind(clockProvider, clock),
                           bind(systemAppearanceProvider, appearance),
                       }),
                       &window);
    window.show();
  }
  // The current toast is reached through a static call, not through this fixture, so it is hidden
  // here to keep it out of the next test.
  ~BrivoAppTest() override { BrivoToast::hide(); }

  std::shared_ptr<MemoryPreferenceStore> preferences = std::make_shared<MemoryPreferenceStore>();
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<FixedAppearance> appearance =
      std::make_shared<FixedAppearance>(ColorScheme::light);
  QWidget window;
  BrivoApp* app;
};

}  // namespace

TEST(BrivoAppNotice, JoinsTheNonBlankParts) {
  struct Case {
    const char* title;
    const char* body;
    const char* text;
  };
  // A part made only of spaces or line breaks counts as blank and brings no separator: "Payment
  // sent" with a body of two spaces stays a single line.
  const Case cases[] = {
      {"Payment sent", "₹250 to Asha", "Payment sent\n₹250 to Asha"},
      {"Payment sent", "  ", "Payment sent"},
      {" ", "Only the body", "Only the body"},
      {"", "\n", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(BrivoApp::noticeText(c.title, c.body), c.text);
}

TEST_F(BrivoAppTest, ShowsNoticesAsToasts) {
  app->container().read(noticeProvider)->show({"Heads up", "The call ended."});
  ASSERT_TRUE(BrivoToast::current());
  EXPECT_TRUE(BrivoToast::current()->text().contains("Heads up"));
  EXPECT_TRUE(BrivoToast::current()->text().contains("The call ended."));
  // Without this, the toast from the first notice would still be current and hide what the blank
  // one does.
  BrivoToast::hide();
  app->container().read(noticeProvider)->show({" ", ""});
  EXPECT_FALSE(BrivoToast::current());
}

TEST_F(BrivoAppTest, FollowsTheThemeMode) {
  EXPECT_EQ(app->brightness(), Brightness::light);
  await(app->container().read(themeModeProvider)->set(ThemeMode::dark));
  EXPECT_EQ(app->brightness(), Brightness::dark);
  // The brightness switches at once, but the palette gets there gradually on the fake clock, so
  // its final colours are compared after the full duration.
  clock->advance(BrivoApp::kThemeChange);
  EXPECT_EQ(window.palette().color(QPalette::Window),
            AppTheme::dark().qtPalette().color(QPalette::Window));
  EXPECT_EQ(preferences->getString("brivo.themeMode"), "dark");
}

TEST_F(BrivoAppTest, TappingEmptySpaceDismissesTheKeyboard) {
  auto* page = new QWidget(app);
  page->setGeometry(0, 0, 480, 400);
  auto* field = new QLineEdit(page);
  field->setGeometry(10, 10, 200, 30);
  // Our buttons take focus from the keyboard only, so a click leaves the field focused.
  auto* button = new QPushButton(QStringLiteral("Send"), page);
  button->setFocusPolicy(Qt::TabFocus);
  button->setGeometry(10, 60, 100, 30);
  page->show();
  // Qt gives a widget keyboard focus only in the active window, so the checks below depend on
  // this.
  QApplication::setActiveWindow(&window);

  field->setFocus();
  ASSERT_TRUE(field->hasFocus());
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_TRUE(field->hasFocus());
  // The point lies on the bare page, which is 480 by 400: the field ends at y 40 and the button at
  // y 90.
  QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(300, 300));
  EXPECT_FALSE(field->hasFocus());
}

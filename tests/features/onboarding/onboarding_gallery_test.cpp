// The onboarding steps in the light and the dark theme. Set BRIVO_GALLERY_PNG to a path prefix to
// save the pictures (prefix-onboarding-hello.png …) for a look.
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include "onboarding_fixture.h"
#include "themed_shots.h"

namespace {

class OnboardingGallery : public OnboardingFixture {
 protected:
  void shoot(const QString& name) {
    shootBothThemes(*window, "onboarding-" + name, [this] {
      settle();
      finishMotion();
    });
  }

  // Every element lies inside the window.
  void expectInside(const QStringList& names) {
    for (const QString& name : names) {
      QWidget* w = find(name);
      ASSERT_TRUE(w) << name.toStdString();
      const QRect box(w->mapTo(window.get(), QPoint()), w->size());
      EXPECT_TRUE(window->rect().contains(box)) << name.toStdString();
    }
  }
};

}  // namespace

TEST_F(OnboardingGallery, BothStepsInBothThemes) {
  startSignedIn();
  showAlone();
  shoot("hello");
  expectInside({"onboarding-skip", "onboarding-dots", "onboarding-get-started"});
  click(find("onboarding-get-started"));
  click(find("onboarding-area-Family"));
  click(find("onboarding-area-Travel"));
  shoot("help");
  QStringList names{"onboarding-continue"};
  for (const QString& area : kHelpAreas) names << "onboarding-area-" + area;
  expectInside(names);
}

TEST_F(OnboardingGallery, AWideWindowKeepsTheColumnNarrow) {
  startSignedIn();
  window->resize(1100, 760);
  showAlone();
  shoot("wide");
  EXPECT_LE(find("onboarding-get-started")->width(), OnboardingScreen::kMaxWidth);
}

TEST_F(OnboardingGallery, AShortWindowKeepsTheGreetingWholeAboveItsButton) {
  startSignedIn();
  window->resize(360, 330);
  auto* screen = showAlone();
  shoot("short");
  expectInside({"onboarding-skip", "onboarding-get-started"});
  auto* scroll = screen->stepBody(0)->findChild<QScrollArea*>();
  ASSERT_TRUE(scroll);
  // The mascot goes, so the greeting's words fit without running under the button.
  EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
}

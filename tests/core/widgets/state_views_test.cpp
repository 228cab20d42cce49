/*
 * Checks the loading, error and empty views and the wrappers that fade, fold, scroll or slide
 * their child. Time comes from the fixture's clock through advance(), and the keyboard is played
 * by setting the bottom inset, so the animations and keyboard reactions can be stopped at chosen
 * points. The arithmetic behind the loader dots and the keyboard fade is also tested by itself,
 * without a window.
 */
#include "core/widgets/state_views.h"

#include <QPointer>
#include <QScrollBar>

#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/errors/app_exception.h"
#include "core/widgets/brivo_loader.h"
#include "core/widgets/draft_scroll.h"
#include "core/widgets/fade_in_slide.h"
#include "core/widgets/fades_with_keyboard.h"
#include "core/widgets/hidden_while_typing.h"
#include "core/widgets/pulsing_dot.h"
#include "widget_fixture.h"

namespace {

class StateViewsTest : public WidgetFixture {};

TEST(BrivoLoader, DotsHopOneAfterAnother) {
  BrivoLoader loader(22);
  EXPECT_EQ(loader.sizeHint(), QSize(22, 11));
  const qreal d = BrivoLoader::dotDiameter(22);
  EXPECT_NEAR(d, 5.238, 0.001);
  // A quarter into the cycle the first dot is at its peak, fully opaque and lifted by 0.6 of its
  // diameter, while the other two rest at opacity 0.35 with no lift.
  const auto first = BrivoLoader::dotAt(0, 0.25, 22);
  EXPECT_NEAR(first.opacity, 1.0, 1e-9);
  EXPECT_NEAR(first.lift, 0.6 * d, 1e-9);
  for (int i : {1, 2}) {
    const auto rest = BrivoLoader::dotAt(i, 0.25, 22);
    EXPECT_NEAR(rest.opacity, 0.35, 1e-9) << i;
    EXPECT_NEAR(rest.lift, 0.0, 1e-9) << i;
  }
  // Each dot peaks a third of a cycle (300 ms) after the one before it.
  EXPECT_NEAR(BrivoLoader::dotAt(1, 0.25 + 1.0 / 3, 22).opacity, 1.0, 1e-9);
  EXPECT_NEAR(BrivoLoader::dotAt(2, 0.25 + 2.0 / 3, 22).opacity, 1.0, 1e-9);
  EXPECT_EQ(loader.accessibleName(), "Loading");
}

TEST_F(StateViewsTest, LoaderRunsOnTheClockWhileShown) {
  auto* loader = new BrivoLoader(22, std::nullopt, window.get());
  loader->show();
  EXPECT_TRUE(loader->isRunning());
  advance(450);
  // Three steps of 300 ms make a cycle of 900 ms, so 450 ms is half of it.
  EXPECT_NEAR(loader->cycleValue(), 0.5, 0.02);
  loader->hide();
  EXPECT_FALSE(loader->isRunning());
  EXPECT_EQ(loader->currentColor(), AppPalette::light().primary);
}

TEST_F(StateViewsTest, ErrorViewOffersRetryOnlyWithAnAction) {
  const auto error = std::make_exception_ptr(AppException("Couldn't load your calls."));
  ErrorView bare(error);
  // Without an action no retry button is built at all, rather than a hidden or disabled one.
  EXPECT_EQ(bare.retryButton(), nullptr);
  EXPECT_EQ(bare.messageText()->text(), describeError(error));
  int retries = 0;
  auto* view = new ErrorView(
      error, [&] { ++retries; }, window.get());
  view->resize(400, 500);
  view->show();
  ASSERT_TRUE(view->retryButton());
  EXPECT_EQ(view->retryButton()->text(), "Try again");
  QTest::mouseClick(view->retryButton(), Qt::LeftButton);
  EXPECT_EQ(retries, 1);
  EXPECT_EQ(view->findChild<BrivoMascot*>()->pose(), BrivoPose::stuck);
}

TEST_F(StateViewsTest, EmptyViewShowsAMessageOnlyWhenGiven) {
  EmptyView bare("No chats yet", std::nullopt, BrivoPose::sleeping);
  EXPECT_EQ(bare.messageText(), nullptr);
  EXPECT_EQ(bare.titleText()->text(), "No chats yet");
  EXPECT_EQ(bare.mascot()->pose(), BrivoPose::sleeping);
  EXPECT_FALSE(bare.mascot()->bob());
  EmptyView full("No chats yet", QString("Start one from home."), BrivoPose::sleeping);
  ASSERT_TRUE(full.messageText());
  EXPECT_EQ(full.messageText()->text(), "Start one from home.");
}

TEST_F(StateViewsTest, WaitingDotsStartOneAfterAnother) {
  auto* dots = new WaitingDots(window.get());
  dots->show();
  EXPECT_TRUE(dots->dot(0)->hasStarted());
  EXPECT_FALSE(dots->dot(1)->hasStarted());
  // The dots start 160 ms apart, at 0, 160 and 320 ms. Stopping at 159 and then moving 1 ms pins
  // the second start to the millisecond.
  advance(159);
  EXPECT_FALSE(dots->dot(1)->hasStarted());
  advance(1);
  EXPECT_TRUE(dots->dot(1)->hasStarted());
  EXPECT_FALSE(dots->dot(2)->hasStarted());
  EXPECT_EQ(dots->dot(2)->opacity(), 1.0);  // full until its delay ends
  advance(160);
  EXPECT_TRUE(dots->dot(2)->hasStarted());
  // The pulse goes from 1 down to 0.25 over one period and back.
  advance(550 - 320);
  // The clock stood at 159 + 1 + 160 = 320 ms, so the last step brings it to 550, one full period
  // of the first dot, where its pulse is lowest.
  EXPECT_NEAR(dots->dot(0)->opacity(), 0.25, 0.02);
}

TEST_F(StateViewsTest, ADotRemovedBeforeItsDelayNeverStarts) {
  // Timers may already be pending on the clock, so the test compares with this count instead of
  // with zero.
  const int before = clock->pendingCount();
  QPointer<PulsingDot> dot = new PulsingDot(QColor(Qt::black), 6, std::chrono::milliseconds(300),
                                            std::chrono::milliseconds(550), window.get());
  dot->show();
  EXPECT_EQ(clock->pendingCount(), before + 1);
  delete dot.data();
  EXPECT_EQ(clock->pendingCount(), before);
  // Runs well past the 300 ms delay: a start left on the clock would now be called for a deleted
  // dot.
  advance(1000);
}

// Rising and falling use different spans. While rising, the fade is complete at 60 % of the
// tallest height seen; while falling, it is measured against that whole height, so 200 of 400
// gives 0.5.
TEST(KeyboardFade, FadesOutBySixtyPercentOfTheTallestKeyboard) {
  KeyboardFade fade;
  EXPECT_EQ(fade.opacity(), 1.0);
  EXPECT_TRUE(fade.update(180));  // 60 % of the initial 300
  EXPECT_TRUE(fade.rising);
  EXPECT_NEAR(fade.opacity(), 0.0, 1e-9);
  EXPECT_FALSE(fade.update(180));  // no change, nothing to redo
  EXPECT_TRUE(fade.update(400));   // a taller keyboard raises the reference
  EXPECT_EQ(fade.largest, 400);
  EXPECT_TRUE(fade.update(200));  // falling at half its height
  EXPECT_FALSE(fade.rising);
  EXPECT_NEAR(fade.opacity(), 0.5, 1e-9);
  fade.update(0);
  EXPECT_EQ(fade.opacity(), 1.0);
  EXPECT_FALSE(fade.keyboardUp());
  // Rising again: 60 % of 400 is now the point of full fade.
  fade.update(120);
  // 120 is half of the 240 at which the fade completes, so something must still show. The tallest
  // height stayed 400 although the keyboard went down in between.
  EXPECT_GT(fade.opacity(), 0.0);
  fade.update(240);
  EXPECT_NEAR(fade.opacity(), 0.0, 1e-9);
}

TEST_F(StateViewsTest, FadesWithKeyboardKeepsTheHeightItHadWhileDown) {
  auto* child = new QWidget;
  auto* fades = new FadesWithKeyboard(child, window.get());
  fades->setGeometry(0, 0, 480, 200);
  fades->show();
  EXPECT_EQ(fades->rememberedHeight(), 200);
  insets->setBottom(90);
  EXPECT_LT(fades->childOpacity(), 1.0);
  // While it is faded the child lets mouse events through, so a control that can hardly be seen
  // takes no taps.
  EXPECT_TRUE(child->testAttribute(Qt::WA_TransparentForMouseEvents));
  fades->resize(480, 120);  // squeezed while the keyboard is up
  // The child keeps the 200 it had with the keyboard down and is not squeezed to 120 with its
  // holder, so its content does not reflow while it fades.
  EXPECT_EQ(child->height(), 200);
  EXPECT_EQ(fades->rememberedHeight(), 200);
  const int updates = fades->updates();
  insets->setBottom(90);  // the same inset again: nothing to redo
  EXPECT_EQ(fades->updates(), updates);
  insets->setBottom(0);
  EXPECT_EQ(fades->childOpacity(), 1.0);
  EXPECT_FALSE(child->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(StateViewsTest, HiddenWhileTypingFoldsAwayOnlyWhenTheFlagChanges) {
  auto* child = new QWidget;
  child->setMinimumHeight(60);
  auto* hidden = new HiddenWhileTyping(child, window.get());
  hidden->show();
  EXPECT_EQ(hidden->shown(), 1.0);
  insets->setBottom(50);
  EXPECT_TRUE(hidden->keyboardUp());
  // The count follows the keyboard flag and not the inset: 50, 80 and 120 together make one
  // rebuild, and the return to 0 makes the second.
  EXPECT_EQ(hidden->rebuilds(), 1);
  insets->setBottom(80);  // still up
  insets->setBottom(120);
  EXPECT_EQ(hidden->rebuilds(), 1);
  advance(120);
  // Folding takes 240 ms, so at 120 it must be partly shown.
  EXPECT_GT(hidden->shown(), 0.0);
  EXPECT_LT(hidden->shown(), 1.0);
  advance(120);
  EXPECT_EQ(hidden->shown(), 0.0);
  // A height of zero in the size hint lets a layout give the space to others.
  EXPECT_EQ(hidden->sizeHint().height(), 0);
  insets->setBottom(0);
  advance(240);
  EXPECT_EQ(hidden->shown(), 1.0);
  EXPECT_EQ(hidden->rebuilds(), 2);
}

TEST_F(StateViewsTest, DraftScrollShrinksToShortContentAndStopsAt240) {
  auto* shortText = new StyledText("Two words", TextStyle{.size = 14, .lineHeight = 1.4});
  auto* small = new DraftScroll(shortText, 240, window.get());
  small->setFixedWidth(300);
  small->show();
  EXPECT_EQ(small->objectName(), "draft-scroll");
  // One line of text is 14 * 1.4 = 19.6 high, which rounds up to 20, far below the limit of 240.
  EXPECT_EQ(small->sizeHint().height(), qCeil(14 * 1.4));
  EXPECT_FALSE(small->thumb()->isVisible());

  auto* longText = new StyledText(QString("A line that goes on and on. ").repeated(60),
                                  TextStyle{.size = 14, .lineHeight = 1.4});
  auto* tall = new DraftScroll(longText, 240, window.get());
  tall->setFixedWidth(300);
  tall->resize(300, tall->sizeHint().height());
  tall->show();
  // Delivers the events posted by the resize and the show before content height and thumb are
  // read.
  QCoreApplication::processEvents();
  EXPECT_EQ(tall->sizeHint().height(), 240);
  EXPECT_GT(tall->contentHeight(), 240);
  EXPECT_TRUE(tall->thumb()->isVisible());
  EXPECT_EQ(tall->thumb()->width(), 10);
}

TEST_F(StateViewsTest, FadeInSlideRisesIntoPlaceOnce) {
  auto* entrance = new FadeInSlide(new QWidget, std::chrono::milliseconds(400), 16, window.get());
  EXPECT_EQ(entrance->value(), 0.0);
  entrance->show();
  EXPECT_EQ(entrance->offset(), 16.0);
  advance(200);
  EXPECT_GT(entrance->value(), 0.5);  // eased out: most of the way at half time
  // The offset is what is left of the 16 px: with more than half of the way done, less than 8
  // remain.
  EXPECT_LT(entrance->offset(), 8.0);
  advance(200);
  EXPECT_EQ(entrance->value(), 1.0);
  EXPECT_EQ(entrance->offset(), 0.0);
  entrance->hide();
  entrance->show();  // showing again does not replay it
  EXPECT_EQ(entrance->value(), 1.0);
}

}  // namespace

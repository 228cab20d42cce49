/*
 * Shows ThreadHeader, and at the end GroupTopBar, in the fixture's window and checks the end
 * button's life cycle and the layout around title and back button. The end action is a coroutine
 * that counts its call, sleeps a second on the fake clock and may then throw. Tests therefore tap,
 * look at the busy state, and advance the clock to let it settle. The layout tests put headers
 * under a MenuVisibility and compare the back button's position with the page margin.
 */
#include <QPointer>
#include <QVBoxLayout>
#include <stdexcept>

#include "core/design/menu_button.h"
#include "core/design/page_header.h"
#include "core/design/styled_text.h"
#include "core/errors/uncaught_errors.h"
#include "features/conversations/composer/home_header.h"
#include "features/conversations/intents/group_top_bar.h"
#include "widget_fixture.h"

namespace {

class ThreadHeaderTest : public WidgetFixture {
 protected:
  int ends = 0;
  bool failNext = false;

  // An end that settles a second later on the fake clock.
  EndButton::EndAction endAction() {
    // The lambda only calls stop() and is no coroutine itself, so the running task depends on the
    // fixture and not on the lambda's captures.
    return [this]() -> QCoro::Task<> { return stop(); };
  }
  QCoro::Task<> stop() {
    ++ends;
    // Read before the sleep, so changing failNext later does not touch a stop that is already
    // under way.
    const bool fail = failNext;
    co_await clock->sleep(std::chrono::seconds(1));
    if (fail) throw std::runtime_error("the service did not stop");
  }
  // Without withEnd the header gets an empty action, and then it has no end button at all.
  ThreadHeader* open(const QString& caption, bool withEnd = true) {
    auto* header = new ThreadHeader("Dinner on Friday", caption,
                                    withEnd ? endAction() : EndButton::EndAction{}, window.get());
    header->setGeometry(0, 0, window->width(), header->sizeHint().height());
    header->show();
    settle();
    return header;
  }
  static void tap(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
};

TEST_F(ThreadHeaderTest, ADoubleTapOnEndSendsOneStop) {
  auto* header = open("Working");
  auto* end = find<EndButton>("end-button");
  ASSERT_EQ(end, header->endButton());
  tap(end);
  // Falls into the first stop's second of waiting, so it must not count. The tap after the clock
  // has moved does.
  tap(end);
  EXPECT_EQ(ends, 1);
  EXPECT_TRUE(end->isBusy());
  advance(1000);
  EXPECT_FALSE(end->isBusy());
  tap(end);
  EXPECT_EQ(ends, 2);
  // The second end settles too, so nothing is left waiting when the test ends.
  advance(1000);
  EXPECT_FALSE(end->isBusy());
}

TEST_F(ThreadHeaderTest, AFailedEndMakesTheButtonIdleAgain) {
  open("Working");
  auto* end = find<EndButton>("end-button");
  failNext = true;
  QString reportedFrom;
  // The handler writes to a local variable by reference, so the previous one is put back before
  // the test returns.
  const auto previous = setAsyncErrorHandler([&](const UncaughtError& uncaught) {
    reportedFrom = QString::fromUtf8(uncaught.where);
    return true;
  });
  tap(end);
  advance(1000);
  setAsyncErrorHandler(previous);
  EXPECT_FALSE(end->isBusy());
  // Passed on, not swallowed.
  EXPECT_EQ(reportedFrom, "thread header: end");
}

// The action removes its own button while that button's tap is still being handled. The button
// must be gone after settle(), and the stop must still run to its end without touching it.
TEST_F(ThreadHeaderTest, AnEndThatTakesTheButtonAwayLeavesNothingBehind) {
  // Declared on its own first because the action captures it by reference. It is set by the time a
  // tap can run the action.
  ThreadHeader* header = nullptr;
  header = new ThreadHeader(
      "Dinner", "",
      [&]() -> QCoro::Task<> {
        header->setEndAction({});
        return stop();
      },
      window.get());
  header->show();
  // A QPointer turns null when its object is deleted, which a plain pointer could not show.
  QPointer<EndButton> end = header->endButton();
  tap(end);
  settle();
  EXPECT_TRUE(end.isNull());
  advance(1000);
  EXPECT_EQ(ends, 1);
}

TEST_F(ThreadHeaderTest, AnEmptyCaptionShowsTheTitleAlone) {
  auto* header = open("", false);
  EXPECT_EQ(find<StyledText>("thread-title")->text(), "Dinner on Friday");
  EXPECT_FALSE(find<StyledText>("thread-caption")->isVisible());
  EXPECT_EQ(header->endButton(), nullptr);
  const QRect title = header->titleText()->geometry();
  // With no caption the title is centred on the back button, give or take two pixels for rounding.
  EXPECT_NEAR(title.center().y(), header->backButton()->geometry().center().y(), 2);
  header->setCaption("Working on it");
  settle();
  EXPECT_TRUE(find<StyledText>("thread-caption")->isVisible());
  // The caption hangs below the title; the title stays where it was.
  EXPECT_EQ(header->titleText()->geometry(), title);
}

TEST_F(ThreadHeaderTest, TheBackButtonKeepsClearOfTheMenuButtonOnlyWhenItShows) {
  auto* shown = new MenuVisibility(true, new ThreadHeader("A", ""), window.get());
  auto* hidden = new MenuVisibility(false, new ThreadHeader("B", ""), window.get());
  shown->setGeometry(0, 0, 480, 80);
  hidden->setGeometry(0, 100, 480, 80);
  shown->show();
  hidden->show();
  settle();
  auto* withMenu = shown->findChild<ThreadHeader*>();
  auto* without = hidden->findChild<ThreadHeader*>();
  EXPECT_TRUE(withMenu->clearsMenu());
  EXPECT_FALSE(without->clearsMenu());
  // Measured in the header's own coordinates, so the result does not depend on where the header
  // sits in the window.
  const auto left = [](ThreadHeader* header) {
    return header->backButton()->mapTo(header, QPoint(0, 0)).x();
  };
  EXPECT_EQ(left(withMenu), ThreadHeader::kPageMargin + PageHeader::kMenuIndent);
  EXPECT_EQ(left(without), ThreadHeader::kPageMargin);
}

// The shell shows or hides its menu button over a thread already on screen: both thread headers
// move their back buttons with it, as every page header does.
TEST_F(ThreadHeaderTest, BothThreadHeadersFollowTheMenuButtonWhileShown) {
  // Both headers share one column under a single flag, so one change of the flag has to reach them
  // both.
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  auto* header = new ThreadHeader("A", "");
  auto* bar = new GroupTopBar;
  layout->addWidget(header);
  layout->addWidget(bar);
  auto* flag = new MenuVisibility(false, column, window.get());
  flag->setGeometry(0, 0, 480, 200);
  flag->show();
  settle();
  // Both backs where a page header's is: at the page's margin, or clear of the menu button.
  const auto left = [](QWidget* top, QAbstractButton* back) {
    return back->mapTo(top, QPoint(0, 0)).x();
  };
  QAbstractButton* barBack = bar->pageHeader()->backButton();
  EXPECT_EQ(barBack->objectName(), "intent-back");
  EXPECT_EQ(left(header, header->backButton()), ThreadHeader::kPageMargin);
  EXPECT_EQ(left(bar, barBack), ThreadHeader::kPageMargin);
  flag->setMenuVisible(true);
  settle();
  EXPECT_EQ(left(header, header->backButton()),
            ThreadHeader::kPageMargin + PageHeader::kMenuIndent);
  EXPECT_EQ(left(bar, barBack), ThreadHeader::kPageMargin + PageHeader::kMenuIndent);
  // The way back matters as well: the indent has to go when the menu button does, not only appear
  // with it.
  flag->setMenuVisible(false);
  settle();
  EXPECT_EQ(left(header, header->backButton()), ThreadHeader::kPageMargin);
  EXPECT_EQ(left(bar, barBack), ThreadHeader::kPageMargin);
}

}  // namespace

/*
 * Builds live task cards from chosen inputs, reads back their title, line, buttons, frame and run
 * clock, and pictures three of them in both themes. The fixture's card() sizes and shows a card in
 * the shared window; tests read it at once or change it in place through setActions and setInputs.
 * Time comes from the fixture's clock, so the run clock moves when a test calls advance(). The
 * gallery has a provider container of its own in which an in-memory service answers the frame
 * downloads, and it waits for the pictures before it grabs the page.
 */
#include "features/browser/presentation/widgets/live_task_card.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "core/design/pills.h"
#include "core/network/network_providers.h"
#include "features/browser/presentation/providers/browser_providers.h"
#include "features/browser/presentation/widgets/brivo_frame_image.h"
#include "features/browser/presentation/widgets/browser_frame_view.h"
#include "features/browser/presentation/widgets/run_clock.h"
#include "features/tasks/presentation/widgets/payment_block.h"
#include "gallery_images.h"
#include "records/step_narration.h"
#include "run_until.h"
#include "snapshot.h"
#include "widget_fixture.h"

namespace {

class LiveTaskCardTest : public WidgetFixture {
 protected:
  // The width is chosen first because the height follows from it: the card is made as tall as it
  // asks to be at 448. The window is passed as the parent, so it frees the cards a test leaves
  // behind.
  LiveTaskCard* card(const LiveTaskCardInputs& inputs) {
    auto* made = new LiveTaskCard(inputs, {}, window.get());
    made->resize(448, made->heightForWidth(448));
    made->show();
    settle();
    return made;
  }
  // isVisibleTo asks whether the part would show if the card did, so the window's own state does
  // not matter. A part that was never built counts as not shown, the same as a hidden one.
  static bool shown(LiveTaskCard* card, const QString& name) {
    auto* w = card->findChild<QWidget*>(name);
    return w && w->isVisibleTo(card);
  }
};

TEST_F(LiveTaskCardTest, ShowsWhatTheRunIsAt) {
  // 45 characters repeated seven times make 315, long enough that the last part of the test sees
  // the title cut.
  const QString longTitle = QString("Find a quiet table for four near the station ").repeated(7);
  PaymentRequest payment;
  payment.total = QStringLiteral("₹499");
  struct Case {
    const char* name;
    LiveTaskCardInputs inputs;
    QString title;
    QString line;
    bool frame, stop, waitingLine;
    QString pay;  // empty: no pay button
  };
  // A case that names no state runs with the default one of the inputs. Three spaces count as no
  // title and give "Browsing". While stopping, the narration "Clicking" is passed over for the
  // fixed stopping line, and a finished run without an ending builds its line from the host, or
  // says just "Finished." without one.
  const Case cases[] = {
      {"blank title",
       {.title = QStringLiteral("   "), .narration = QStringLiteral("Opening the menu")},
       "Browsing",
       "Opening the menu",
       true,
       true,
       false,
       {}},
      {"waiting",
       {.state = BrowseState::waiting,
        .title = QStringLiteral("Book it"),
        .narration = QStringLiteral("Needs your answer")},
       "Book it",
       "Needs your answer",
       true,
       true,
       true,
       {}},
      {"stopping",
       {.state = BrowseState::stopping,
        .title = QStringLiteral("Book it"),
        .narration = QStringLiteral("Clicking")},
       "Book it",
       "Stopping the browser…",
       true,
       false,
       false,
       {}},
      {"done on a site",
       {.state = BrowseState::done,
        .title = QStringLiteral("Book it"),
        .host = QStringLiteral("www.opentable.com")},
       "Book it",
       "Finished on " + siteName("www.opentable.com") + ".",
       true,
       false,
       false,
       {}},
      {"done nowhere",
       {.state = BrowseState::done, .title = QStringLiteral("Book it")},
       "Book it",
       "Finished.",
       true,
       false,
       false,
       {}},
      {"over at a payment with a pay action",
       {.state = BrowseState::done,
        .title = QStringLiteral("Pay"),
        .ending = QStringLiteral("Ready to pay."),
        .payment = payment,
        .payable = true},
       "Pay",
       "Ready to pay.",
       true,
       false,
       false,
       "Pay ₹499 now"},
      {"over at a payment without one",
       {.state = BrowseState::done,
        .title = QStringLiteral("Pay"),
        .ending = QStringLiteral("Ready to pay."),
        .payment = payment},
       "Pay",
       "Ready to pay.",
       false,
       false,
       false,
       {}},
  };
  for (const Case& c : cases) {
    // Adds the case's name to a failure, since the checks below are the same lines for each case.
    SCOPED_TRACE(c.name);
    LiveTaskCard* view = card(c.inputs);
    EXPECT_EQ(view->titleText(), c.title);
    EXPECT_EQ(view->lineText(), c.line);
    EXPECT_EQ(view->frameView()->isVisibleTo(view), c.frame);
    // A run over at a payment with nothing to press shows the payment block in the frame's place.
    auto* block = view->findChild<PaymentBlock*>();
    // With payable set, the payment case keeps its frame and must show no block; without it the
    // frame goes and the block is expected. In the cases without a payment has_value() is false,
    // so the block must be absent or hidden.
    EXPECT_EQ(block && block->isVisibleTo(view), c.inputs.payment.has_value() && !c.frame);
    EXPECT_EQ(shown(view, "live-task-stop"), c.stop);
    EXPECT_EQ(shown(view, "live-task-waiting"), c.waitingLine);
    auto* pay = view->findChild<PillButton*>("live-task-pay-now");
    // The button is used without a null check, so the card has to build it in each state and hide
    // it when there is nothing to press.
    EXPECT_EQ(pay->isVisibleTo(view), !c.pay.isEmpty());
    if (!c.pay.isEmpty()) {
      EXPECT_EQ(pay->label(), c.pay);
    }
    if (c.frame) {
      // The expected height follows the card's own isOver, so this checks that the frame agrees
      // with it: 112 once the run is over, 176 before that.
      EXPECT_EQ(view->frameView()->height(), LiveTaskCard::isOver(c.inputs.state) ? 112 : 176);
    }
    // The window would otherwise keep the card of each case until the test ends.
    delete view;
  }

  LiveTaskCard* cut = card({.title = longTitle});
  EXPECT_LE(cut->titleText().size(), LiveTaskCard::kTitleMax + 1);  // and its ellipsis
  // chopped(1) takes off the ellipsis, and trimmed() allows for a space left in front of it. What
  // remains has to be the start of the full title.
  EXPECT_TRUE(longTitle.startsWith(cut->titleText().chopped(1).trimmed()));
  // The cut has to fall between words, so the character that follows the kept text in the full
  // title is a space. If "Find a quiet" were kept, that is 12 characters, and index 12 is the
  // space before "table".
  EXPECT_TRUE(cut->titleText().chopped(1).endsWith(u"table") ||
              longTitle.at(cut->titleText().chopped(1).trimmed().size()) == u' ');
}

TEST_F(LiveTaskCardTest, OpensFromAnywhereAndStopsFromItsButton) {
  int opened = 0, stopped = 0;
  auto* view = card({.title = QStringLiteral("Book it")});
  // The callbacks refer to the two local counters, so they are good only while this test body
  // runs.
  view->setActions({.open = [&] { ++opened; }, .stop = [&] { ++stopped; }});
  QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(40, 60));
  QTest::mouseClick(view->findChild<QWidget*>("live-task-open"), Qt::LeftButton);
  QWidget* stop = view->findChild<QWidget*>("live-task-stop");
  EXPECT_EQ(stop->accessibleName(), "Stop this run");
  QTest::mouseClick(stop, Qt::LeftButton);
  // Three clicks give two opens: the card's body and the open button count, and the click on stop
  // must not open the browser as well.
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(stopped, 1);
}

TEST_F(LiveTaskCardTest, TheRunClockTicksOnTheClockAndNeverGoesBack) {
  using namespace std::chrono_literals;
  auto* view =
      card({.title = QStringLiteral("Book it"), .elapsed = 70s, .taskId = QStringLiteral("t1")});
  // The clock starts from the reported time, 70 s as 1:10, and then counts on by itself between
  // reports.
  RunClock* clockView = view->runClock();
  ASSERT_TRUE(clockView);
  EXPECT_EQ(clockView->text(), "1:10");
  advance(1000);
  EXPECT_EQ(clockView->text(), "1:11");
  // The service reports less than is shown: the clock goes on from what it shows.
  view->setInputs(
      {.title = QStringLiteral("Book it"), .elapsed = 65s, .taskId = QStringLiteral("t1")});
  advance(1000);
  // Going by the report of 65 s, the text would be 1:06 by now. It went from 1:11 to 1:12 instead.
  EXPECT_EQ(clockView->text(), "1:12");
  // Over: it stops where it is.
  view->setInputs({.state = BrowseState::done,
                   .title = QStringLiteral("Book it"),
                   .elapsed = 65s,
                   .taskId = QStringLiteral("t1")});
  advance(5000);
  // Five more seconds change nothing: neither 1:17 nor the reported 1:05 appears. The clock is
  // asked for again through the card, so the check holds even if the new inputs put another widget
  // in its place.
  EXPECT_EQ(view->runClock()->text(), "1:12");
  // Another task has its own clock.
  view->setInputs({.title = QStringLiteral("Next"), .elapsed = 3s, .taskId = QStringLiteral("t2")});
  // The task id decides whether a smaller time is taken. Under t1 a lower report was passed over,
  // but with t2 the 3 s count from the start.
  EXPECT_EQ(view->runClock()->text(), "0:03");
}

TEST(RunClock, Labels) {
  using namespace std::chrono_literals;
  // Parts of a second are dropped, not rounded, so 1999 ms reads 0:01, and a negative time reads
  // 0:00. Hours appear from 3600 s on and the minutes then get two digits: 3909 s is 1 h, 5 min
  // and 9 s, so 1:05:09.
  const std::pair<std::chrono::milliseconds, const char*> cases[] = {
      {0s, "0:00"},       {7s, "0:07"},       {59s, "0:59"}, {750s, "12:30"},
      {3600s, "1:00:00"}, {3909s, "1:05:09"}, {-5s, "0:00"}, {1999ms, "0:01"}};
  for (const auto& [elapsed, label] : cases) EXPECT_EQ(RunClock::label(elapsed), label);
}

}  // namespace

namespace {

// Answers every frame download at once with a small page picture.
class PageFiles : public FrameFileService {
 public:
  // The URL and the headers play no part, so each frame gets the same picture. Nothing is awaited
  // inside, so the answer is ready without a turn of the event loop.
  QCoro::Task<FrameFileResponse> get(QUrl, Headers) override {
    QImage image(800, 500, QImage::Format_RGB32);
    image.fill(QColor(250, 250, 248));
    QPainter p(&image);
    p.fillRect(0, 0, 800, 48, QColor(40, 70, 90));
    p.fillRect(32, 80, 736, 128, QColor(220, 232, 238));
    // Four boxes, 172 wide, start at 32, 220, 408 and 596. The last ends at 768, in line with the
    // band above, which runs from 32 over 736.
    for (int i = 0; i < 4; ++i) p.fillRect(32 + i * 188, 240, 172, 160, QColor(236, 236, 232));
    p.fillRect(32, 430, 160, 36, QColor(200, 90, 60));
    // Painting has to end before the image is encoded below.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    co_return FrameFileResponse{200, bytes};
  }
};

// A working run with its frame, a run waiting for the user, and a finished one with its thumbnail.
TEST_F(LiveTaskCardTest, Gallery) {
  // Declared before the container, so it is destroyed after it and the cache does not lose its
  // folder while it is alive.
  QTemporaryDir folder;
  // Shares the fixture's clock and appearance but brings its own frame cache, whose downloads
  // PageFiles answers, so the pictures need no network.
  ProviderContainer gallery{
      {bind(clockProvider, clock), bind(systemAppearanceProvider, appearance),
       bind(apiBaseUrlProvider, std::make_shared<QString>(QStringLiteral("https://api"))),
       bind(frameCacheManagerProvider,
            std::make_shared<BrivoFrameCacheManager>(QStringLiteral("k"), folder.path(),
                                                     std::make_shared<PageFiles>(), clock))}};
  BrowserFrame frame;
  frame.frameId = QStringLiteral("f1");
  frame.url = QStringLiteral("https://www.opentable.com/booking");
  // When the variable is unset this is empty and no side-by-side picture is written. The snapshot
  // check at the end runs either way.
  const QByteArray out = qgetenv("BRIVO_GALLERY_PNG");
  QImage shots[2];
  for (int i = 0; i < 2; ++i) {
    const AppTheme theme = i == 0 ? AppTheme::light() : AppTheme::dark();
    auto* page = new QWidget;
    page->resize(460, 1200);
    // The cards are given no container of their own, so the page gets its scope before they are
    // added to it.
    ProviderScope::attach(page, gallery);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(14);
    column->addWidget(
        new LiveTaskCard({.frame = frame,
                          .title = QStringLiteral("Book a table for four at Toit tonight at 8"),
                          .narration = QStringLiteral("Choosing 8:00 pm on OpenTable"),
                          .elapsed = std::chrono::seconds(83),
                          .taskId = QStringLiteral("t1")}));
    column->addWidget(
        new LiveTaskCard({.state = BrowseState::waiting,
                          .title = QStringLiteral("Renew my passport appointment"),
                          .narration = QStringLiteral("Asking you which day suits you"),
                          .host = QStringLiteral("passportindia.gov.in"),
                          .elapsed = std::chrono::seconds(201),
                          .taskId = QStringLiteral("t2")}));
    column->addWidget(new LiveTaskCard({.frame = frame,
                                        .state = BrowseState::done,
                                        .title = QStringLiteral("Find the cheapest flight to Goa"),
                                        .requestedAt = clock->now().addSecs(-600),
                                        .elapsed = std::chrono::seconds(3909),
                                        .taskId = QStringLiteral("t3")}));
    column->addStretch(1);
    page->setAutoFillBackground(true);
    theme.applyTo(page);
    page->show();
    settle();
    // The frame pictures arrive.
    ASSERT_TRUE(runUntil([&] {
      for (auto* image : page->findChildren<BrivoFrameImage*>())
        if (!image->hasPicture()) return false;
      return true;
    }));
    settleLayouts();
    // The page starts at 1200 and is now cut to the height its layout needs at 460 wide. Layouts
    // are settled before, so the measure is current, and again after, so the grab shows the new
    // height.
    page->setFixedHeight(page->layout()->totalHeightForWidth(460));
    settleLayouts();
    shots[i] = page->grab().toImage();
    // A page that came out as plain background fails here, before any snapshot is compared.
    EXPECT_GT(inkShare(shots[i], theme.palette->background, 2), 0.05);
    ProviderScope::detach(page);
    delete page;
  }
  if (!out.isEmpty())
    sideBySide(shots[0], shots[1]).save(QString::fromLocal8Bit(out) + "-live-task-card.png");
  expectThemedSnapshots(shots, QStringLiteral("live-task-card"));
}

}  // namespace

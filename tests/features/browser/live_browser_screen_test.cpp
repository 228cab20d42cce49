/*
 * Drives the live browser screen with real mouse, wheel and key events and reads the outcome from
 * the requests a fake service received. A test calls open() with the hand-over cards it wants,
 * which loads the thread, sets a frame and clears the request log, so what is logged afterwards
 * comes from the gestures. Points are given as fractions of the picture and turned into pixels by
 * at(). Which card is newest decides whether gestures become take-over input, human-check taps or
 * mere zooming. Rings, zooms and wheel pauses run on the fake clock, while replies need a wait.
 */
#include "features/browser/presentation/screens/live_browser_screen.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "../conversations/screens/thread_screen_fixture.h"
#include "core/design/styled_text.h"
#include "fake_task_routes.h"
#include "features/browser/presentation/providers/browser_frame_provider.h"
#include "features/browser/presentation/providers/browser_providers.h"
#include "features/browser/presentation/widgets/brivo_frame_image.h"
#include "features/browser/presentation/widgets/zoomable_page.h"
#include "gallery_images.h"
#include "snapshot.h"

namespace {

// Builds a card message as the service would send it, in conversation c1, the one open() loads. A
// larger secondsAgo means an older card, and the tests list the older one first.
Json handOverCard(const std::string& id, const std::string& kind, const std::string& status,
                  const std::string& task, int secondsAgo) {
  return Json{
      {"id", id},
      {"conversationId", "c1"},
      {"role", "card"},
      {"text", ""},
      {"createdAt", FakeConversations::isoNow(std::chrono::seconds(-secondsAgo))},
      {"card", {{"kind", kind}, {"status", status}, {"title", "Your turn"}, {"taskId", task}}}};
}

// The live browser over the fake service: the thread open, a frame on screen, and every gesture
// read back from what the service received.
class LiveBrowserTest : public ScreenOverServiceFixture {
 protected:
  FakeTasks tasks;
  LiveBrowserScreen* screen = nullptr;

  LiveBrowserTest() { installTaskRoutes(service, tasks); }

  void open(const std::vector<Json>& cards, bool frame = true) {
    addConversation("c1", "waiting");
    // The cards are stored before the window starts, so the first load of the thread already
    // includes them.
    for (const Json& c : cards) store.addMessage(c);
    startWindow();
    // The handle is kept for the whole test, so the thread stays loaded while the screen reads its
    // hand-over from it.
    kept.push_back(container->keep(threadProvider("c1")));
    settle("c1");
    if (frame) {
      BrowserFrame f;
      f.frameId = "f1";
      f.url = "https://www.example.com/checkout";
      container->read(browserFrameProvider(QStringLiteral("c1")))->set(f);
    }
    screen = show(new LiveBrowserScreen(*container, QStringLiteral("c1")));
    window->resize(480, 900);
    settleUi();
    // The frame picture arrives before any gesture, so fractions are of the picture.
    if (frame) {
      ASSERT_TRUE(runUntil([&] { return page()->image()->hasPicture(); }));
    }
    // Loading has made requests of its own; dropping them leaves the log to the gestures.
    service.clearRequests();
  }
  ZoomablePage* page() const { return screen->page(); }

  // The bodies the service received at a task's action, in order: once the expected ones came
  // (they travel over the network), and any beyond them.
  std::vector<Json> received(const std::string& task, const std::string& action,
                             std::size_t expected = 0) {
    const std::string path = "/v1/tasks/" + task + "/" + action;
    // With expected at 0 this holds at once, so a test that wants to see nothing depends on the
    // drain() below to give a stray request time to arrive.
    EXPECT_TRUE(runUntil([&] { return service.requestsTo("POST", path).size() >= expected; }));
    drain();
    std::vector<Json> out;
    for (const auto& r : service.requestsTo("POST", path)) out.push_back(Json::parse(r.body));
    return out;
  }

  void drag(QPoint from, QPoint by) {
    QWidget* p = page();
    QTest::mousePress(p, Qt::LeftButton, {}, from);
    const int steps = 4;
    for (int i = 1; i <= steps; ++i) {
      // The moves are built by hand so that they carry the held left button, as a real drag does.
      // For a drag of -12 they stop at -3, -6, -9 and -12, so the full distance is reached before
      // the release.
      QMouseEvent move(QEvent::MouseMove, QPointF(from + by * i / steps),
                       p->mapToGlobal(QPointF(from + by * i / steps)), Qt::NoButton, Qt::LeftButton,
                       Qt::NoModifier);
      QCoreApplication::sendEvent(p, &move);
    }
    QTest::mouseRelease(p, Qt::LeftButton, {}, from + by);
  }
  // The picture's own point at fractions of it, in the page widget.
  QPoint at(double fx, double fy) const {
    // Both rectangles are read afresh on each call, so the same fractions follow the picture when
    // it is zoomed or moved. The picture's place is relative to the image widget and is shifted by
    // that widget's own corner to fit the page.
    const QRectF r = page()->image()->geometry();
    const QRectF pic = page()->image()->pictureRect().translated(r.topLeft());
    // Rounding to a whole pixel moves the point slightly, which is why the fractions sent are
    // compared with a tolerance.
    return QPointF(pic.left() + fx * pic.width(), pic.top() + fy * pic.height()).toPoint();
  }
};

TEST_F(LiveBrowserTest, OnlyTheNewestHandOverCardCounts) {
  struct Case {
    const char* name;
    std::vector<Json> cards;
    HandOver expected;
  };
  // In the first case the newest card is already settled. The older take-over is still pending but
  // must not come back, so there is no hand-over at all.
  const Case cases[] = {
      {"a resolved human check after a pending take-over",
       {handOverCard("m1", "takeover", "pending", "t1", 20),
        handOverCard("m2", "human_check", "approved", "t2", 10)},
       {}},
      {"a pending take-over after a pending human check",
       {handOverCard("m1", "human_check", "pending", "t2", 20),
        handOverCard("m2", "takeover", "pending", "t1", 10)},
       {.takeoverTask = QStringLiteral("t1")}},
      {"a human check alone",
       {handOverCard("m1", "human_check", "pending", "t2", 10)},
       {.humanCheckTask = QStringLiteral("t2")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessageList list;
    // appended() returns a new list and leaves the old one as it was, so the result has to be
    // assigned.
    for (const Json& j : c.cards) list = list.appended(Message::fromJson(j));
    EXPECT_EQ(handOverOf(list), c.expected);
  }
}

TEST_F(LiveBrowserTest, GesturesReachTheServiceAsTheTableSays) {
  open({handOverCard("m1", "human_check", "pending", "t2", 20),
        handOverCard("m2", "takeover", "pending", "t1", 10)});
  ASSERT_TRUE(page());
  EXPECT_EQ(page()->hintText(), "Tap the page, drag to scroll");

  QTest::mouseClick(page(), Qt::LeftButton, {}, at(0.25, 0.5));
  drag(at(0.5, 0.5), QPoint(0, 11));  // too short: nothing
  const qreal pageHeight = page()->image()->pictureRect().height();
  // Twelve pixels is the shortest drag that scrolls; the eleven above send nothing. It starts near
  // the bottom to have room to move up.
  drag(at(0.5, 0.9), QPoint(0, -12));
  drag(at(0.5, 0.98), QPoint(0, -int(pageHeight * 0.5)));
  // Five page heights of wheel upwards: clamped.
  for (int i = 0; i < 5; ++i) {
    // Each event carries one page height in pixels, worth 900 units of scroll. Five of them make
    // 4500, which is cut to 4000.
    QWheelEvent wheel(QPointF(at(0.5, 0.5)), page()->mapToGlobal(QPointF(at(0.5, 0.5))),
                      QPoint(0, -int(pageHeight)), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(page(), &wheel);
  }
  // Wheel turns are gathered until the wheel has been quiet this long, so the five events become a
  // single request.
  clock->advance(ZoomablePage::kWheelQuiet);

  // Requests may reach the service in any order.
  const std::vector<Json> input = received("t1", "input", 4);
  ASSERT_EQ(input.size(), 4u);
  std::vector<double> scrolls;
  for (const Json& j : input) {
    if (j["kind"] == "tap") {
      EXPECT_NEAR(j["x"].get<double>(), 0.25, 0.01);
      EXPECT_NEAR(j["y"].get<double>(), 0.5, 0.01);
    } else {
      EXPECT_EQ(j["kind"], "scroll");
      EXPECT_EQ(j["dx"].get<double>(), 0);
      scrolls.push_back(j["dy"].get<double>());
    }
  }
  // Sorting by size tells the scrolls apart, since their order of arrival says nothing: the short
  // drag, the half page, then the clamped wheel.
  std::sort(scrolls.begin(), scrolls.end());
  ASSERT_EQ(scrolls.size(), 3u);
  // Scroll is measured with the page as 900 units high: on a picture 600 pixels high, 12 pixels
  // would be 12 / 600 * 900 = 18. Moving up gives a positive dy.
  EXPECT_NEAR(scrolls[0], 12 / pageHeight * 900, 1);
  // Half a page is 450. The wider tolerance takes in the pixel lost when half the height is cut to
  // a whole number.
  EXPECT_NEAR(scrolls[1], 450, 4);
  EXPECT_EQ(scrolls[2], 4000);
  EXPECT_TRUE(received("t2", "tap").empty());  // the take-over is the newest hand-over

  // The tap ring: a second tap moves it, and it stays 900 ms from the second.
  QTest::mouseClick(page(), Qt::LeftButton, {}, at(0.1, 0.1));
  clock->advance(std::chrono::milliseconds(500));
  QTest::mouseClick(page(), Qt::LeftButton, {}, at(0.2, 0.2));
  // This is 1100 ms after the first tap and 600 after the second. A timer left over from the first
  // would have removed the ring at 900.
  clock->advance(std::chrono::milliseconds(600));
  ASSERT_TRUE(page()->ringAt());
  EXPECT_EQ(page()->ringAt()->toPoint(), at(0.2, 0.2));
  clock->advance(std::chrono::milliseconds(300));
  EXPECT_FALSE(page()->ringAt());
}

TEST_F(LiveBrowserTest, AHumanCheckTapsButNeitherScrollsNorZoomsOnDoubleClick) {
  open({handOverCard("m1", "human_check", "pending", "t2", 10)});
  EXPECT_EQ(page()->hintText(), "Pinch to zoom, then tap the check");
  EXPECT_FALSE(screen->takeoverBar());
  drag(at(0.5, 0.9), QPoint(0, -200));
  QTest::mouseDClick(page(), Qt::LeftButton, {}, at(0.5, 0.5));
  // A zoom would take this long to finish, so the scale is read after the time has passed and not
  // before an animation could show.
  clock->advance(ZoomablePage::kZoomDuration);
  EXPECT_EQ(page()->scale(), 1);
  QTest::mouseClick(page(), Qt::LeftButton, {}, at(0.5, 0.5));
  // A human check has an action of its own: its taps go to tap, while input belongs to the
  // take-over, so the drag must leave input empty.
  EXPECT_TRUE(received("t2", "input").empty());
  // At least one tap is asked for and not an exact count, since the double click before it may
  // have tapped as well.
  EXPECT_FALSE(received("t2", "tap", 1).empty());
  // Ctrl and the wheel zoom.
  QWheelEvent wheel(QPointF(at(0.5, 0.5)), page()->mapToGlobal(QPointF(at(0.5, 0.5))), QPoint(),
                    QPoint(0, 120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(page(), &wheel);
  EXPECT_GT(page()->scale(), 1);
}

TEST_F(LiveBrowserTest, ATapWhileZoomedOnADenseScreenSendsTheFramesOwnPoint) {
  open({handOverCard("m1", "human_check", "pending", "t2", 10)});
  const QPoint target = at(0.6, 0.3);
  // The zoom applies at once, without a step of the clock, so the point can be worked out again on
  // the next line.
  page()->zoomAbout(target, 2);
  // The same point of the frame, wherever it now sits on screen.
  const QPoint moved = at(0.6, 0.3);
  QTest::mouseClick(page(), Qt::LeftButton, {}, moved);
  const std::vector<Json> taps = received("t2", "tap", 1);
  ASSERT_EQ(taps.size(), 1u);
  // The fractions are the ones from before the zoom, so scale and offset have been taken out
  // before the tap is sent.
  EXPECT_NEAR(taps[0]["x"].get<double>(), 0.6, 0.01);
  EXPECT_NEAR(taps[0]["y"].get<double>(), 0.3, 0.01);
}

TEST_F(LiveBrowserTest, TheTakeOverBarTypesPressesEnterGoesBackAndHandsBack) {
  open({handOverCard("m2", "takeover", "pending", "t1", 10)});
  TakeoverBar* bar = screen->takeoverBar();
  ASSERT_TRUE(bar);
  QTest::mouseClick(bar->findChild<QWidget*>("takeover-type"), Qt::LeftButton);  // blank
  bar->field()->setText(QStringLiteral("  "));
  QTest::keyClick(bar->field(), Qt::Key_Return);
  EXPECT_EQ(bar->field()->text(), "  ");  // blank text stays and sends nothing
  EXPECT_TRUE(received("t1", "input").empty());

  // The spaces around the word are sent as typed: blankness decides whether to send, but the text
  // itself is not trimmed.
  bar->field()->setText(QStringLiteral(" hello "));
  QTest::keyClick(bar->field(), Qt::Key_Return);
  EXPECT_TRUE(bar->busy());
  bar->field()->setText(QStringLiteral("again"));
  QTest::keyClick(bar->field(), Qt::Key_Return);  // the keyboard still types while busy
  ASSERT_TRUE(runUntil([&] {
    // Each of the two entries sends its text and then an Enter key, which makes four requests.
    return !bar->busy() && service.requestsTo("POST", "/v1/tasks/t1/input").size() >= 4;
  }));
  const std::vector<Json> typed = received("t1", "input");
  // Two entries are under way together, so they are compared as a counted set and not by position.
  std::multiset<std::string> seen;
  for (const Json& j : typed) seen.insert(j.dump());
  EXPECT_EQ(seen.count(R"({"kind":"type","text":" hello "})"), 1u);
  EXPECT_EQ(seen.count(R"({"kind":"type","text":"again"})"), 1u);
  EXPECT_EQ(seen.count(R"({"kind":"key","key":"Enter"})"), 2u);

  service.clearRequests();
  QTest::mouseClick(bar->findChild<QWidget*>("takeover-enter"), Qt::LeftButton);
  // Waiting for each button to finish before the next click fixes the order, so the bodies can be
  // compared by index below.
  ASSERT_TRUE(runUntil([&] { return !bar->busy(); }));
  QTest::mouseClick(bar->findChild<QWidget*>("takeover-back"), Qt::LeftButton);
  ASSERT_TRUE(runUntil([&] { return !bar->busy(); }));
  QTest::mouseClick(bar->findChild<QWidget*>("takeover-handback"), Qt::LeftButton);
  ASSERT_TRUE(runUntil([&] { return !bar->busy(); }));
  const std::vector<Json> buttons = received("t1", "input");
  // Enter and back are the two inputs; handing back goes to its own action and is counted
  // separately.
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons[0].dump(), R"({"kind":"key","key":"Enter"})");
  EXPECT_EQ(buttons[1].dump(), R"({"kind":"back"})");
  EXPECT_EQ(received("t1", "handback").size(), 1u);
}

TEST_F(LiveBrowserTest, AFailedGestureSaysSoAndAClosedScreenTouchesNothing) {
  open({handOverCard("m2", "takeover", "pending", "t1", 10)});
  // The queued failure answers one request, so the second tap further down gets the normal reply.
  service.enqueue(
      "POST", "/v1/tasks/t1/input",
      FakeService::Response::json(409, R"({"error":{"message":"The page moved on."}})"));
  QTest::mouseClick(page(), Qt::LeftButton, {}, at(0.5, 0.5));
  ASSERT_TRUE(runUntil([&] { return !toastText().isEmpty(); }));
  EXPECT_EQ(toastText(), "The page moved on.");
  // The first toast is taken away, so the empty text at the end speaks for the second tap alone.
  BrivoToast::hide();

  // Closed while a tap is on its way: it lands, and nothing is touched.
  QTest::mouseClick(page(), Qt::LeftButton, {}, at(0.5, 0.5));
  // The tap's reply is still to come when the screen is destroyed; anything that then reached for
  // the screen would use a deleted object.
  delete screen;
  // The fixture's page() goes through this pointer, so it must not be left pointing at the deleted
  // screen.
  screen = nullptr;
  drain();
  EXPECT_TRUE(toastText().isEmpty());
}

TEST_F(LiveBrowserTest, ClosingWithNothingToPopGoesToTheThreadAndNoHostReadsBrivosBrowser) {
  open({}, false);
  EXPECT_EQ(screen->siteText(), "Brivo’s browser");
  // The status comes from the conversation, which open() adds as waiting, and so it shows even
  // with no card and no frame.
  EXPECT_EQ(screen->statusText(), "Waiting for you");
  EXPECT_EQ(window->findChild<StyledText*>("live-browser-empty")->text(),
            "No browser activity yet");
  QTest::keyClick(screen, Qt::Key_Escape);
  EXPECT_EQ(navigator->gone, QStringList{"/c/c1"});
}

TEST_F(LiveBrowserTest, WithoutAHandOverADoubleClickZoomsToThreeTimesAndBack) {
  open({});
  EXPECT_EQ(page()->hintText(), "Pinch or double-tap to zoom");
  const QPoint point = at(0.5, 0.2);
  QTest::mouseDClick(page(), Qt::LeftButton, {}, point);
  // Moves the clock over the whole animation, so the scale read next is the final one.
  clock->advance(ZoomablePage::kZoomDuration);
  EXPECT_DOUBLE_EQ(page()->scale(), ZoomablePage::kDoubleTapScale);
  EXPECT_FALSE(page()->hintShown());
  // at() works from the zoomed picture, so equal points mean that the zoom was centred on the
  // click and not on the middle of the page.
  EXPECT_EQ(at(0.5, 0.2), point);  // the point clicked stays where it was
  QTest::mouseDClick(page(), Qt::LeftButton, {}, point);
  clock->advance(ZoomablePage::kZoomDuration);
  EXPECT_DOUBLE_EQ(page()->scale(), 1);
  drain();
  // With no hand-over card there is no task to send to, so the clicks inside a double click must
  // stay on the screen.
  EXPECT_TRUE(service.requestsTo("POST", "/v1/tasks/t1/input").empty());
}

// The screen while the user holds the browser, and with no frame yet.
TEST_F(LiveBrowserTest, Gallery) {
  open({handOverCard("m2", "takeover", "pending", "t1", 10)});
  // When the variable is set its value is the start of a file name for a side-by-side picture.
  // Unset, that file is not written and the snapshots are still compared.
  const QByteArray out = qgetenv("BRIVO_GALLERY_PNG");
  QImage shots[2];
  for (int i = 0; i < 2; ++i) {
    const AppTheme theme = i == 0 ? AppTheme::light() : AppTheme::dark();
    // The same screen is given the second theme rather than built again, so a widget that failed
    // to follow a theme change would show in the dark shot.
    theme.applyTo(window.get());
    window->setAutoFillBackground(true);
    settleUi();
    settleLayouts();
    shots[i] = window->grab().toImage();
    // Guards against a nearly blank shot, which could otherwise be taken as a valid snapshot.
    EXPECT_GT(inkShare(shots[i], theme.palette->background, 2), 0.2);
  }
  if (!out.isEmpty())
    sideBySide(shots[0], shots[1]).save(QString::fromLocal8Bit(out) + "-live-browser.png");
  expectThemedSnapshots(shots, QStringLiteral("live-browser"));
}

}  // namespace

/*
 * Checks how the frame widgets fetch, decode and swap pictures, with every source of timing in the
 * test's hands. Downloads wait in HeldFiles until its gate opens, decodes can be held in the pool,
 * and time passes on the fake clock alone. A test makes a view with image(), moves the clock or
 * sets another frame, then calls release() to let the downloads through. Each frame id has its own
 * colour, so one pixel tells which frame a view is showing.
 */
#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>

#include <QBuffer>
#include <QTemporaryDir>

#include "core/design/app_theme.h"
#include "core/design/design_context.h"
#include "core/di/core_providers.h"
#include "core/di/work_pool.h"
#include "core/network/network_providers.h"
#include "core/platform/system_appearance.h"
#include "fake_clock.h"
#include "features/browser/presentation/providers/browser_providers.h"
#include "features/browser/presentation/providers/frame_pictures.h"
#include "features/browser/presentation/widgets/brivo_frame_image.h"
#include "features/browser/presentation/widgets/browser_frame_view.h"
#include "held_pool.h"

namespace {

// Opens every download held so far at once.
class Gate : public QObject {
  Q_OBJECT
 signals:
  // A signal is not remembered, so a get() that starts after one emission waits for the next.
  void opened();
};

// Frame downloads that wait until the test lets them through: each answers with a small
// picture whose colour names its frame, or fails for the frames listed.
class HeldFiles : public FrameFileService {
 public:
  explicit HeldFiles(std::shared_ptr<FakeClock> clock) : clock_(std::move(clock)) {}

  struct Asked {
    QString address;
    QDateTime at;
  };
  std::vector<Asked> asked;
  QSet<QString> failing;  // frame ids
  Gate gate;
  int waiting = 0;

  QCoro::Task<FrameFileResponse> get(QUrl address, Headers) override {
    // The request is noted before the wait, so tests can see what was asked while the download is
    // still held.
    asked.push_back({address.toString(), clock_->now()});
    ++waiting;
    co_await qCoro(&gate, &Gate::opened);
    --waiting;
    const QString id = address.path().section(u'/', -1);
    // The set is read after the gate opens, so a test may add a frame to it right up to release().
    if (failing.contains(id)) co_return FrameFileResponse{404, {}};
    co_return FrameFileResponse{200, pictureOf(id)};
  }

  static QRgb colourOf(const QString& id) {
    // The hash picks one of 360 hues at a fixed strength. The colour is opaque and therefore never
    // 0, the value shownColour() gives when there is no picture.
    return QColor::fromHsv(int(qHash(id) % 360), 200, 200).rgb();
  }
  static QByteArray pictureOf(const QString& id) {
    QImage image(40, 80, QImage::Format_RGB32);
    image.fill(colourOf(id));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // PNG loses nothing, so a decoded pixel equals the fill colour exactly; a lossy format could
    // shift it and break the comparisons.
    image.save(&buffer, "PNG");
    return bytes;
  }

 private:
  std::shared_ptr<FakeClock> clock_;
};

BrowserFrame frameOf(const QString& id) {
  BrowserFrame frame;
  frame.frameId = id;
  frame.url = QStringLiteral("https://shop.example/cart");
  return frame;
}

// A themed window on the fake clock whose frame store downloads through HeldFiles.
class FrameImageTest : public ::testing::Test {
 protected:
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  QTemporaryDir folder;
  std::shared_ptr<HeldFiles> files = std::make_shared<HeldFiles>(clock);
  HeldPool decoder;
  ProviderContainer container{
      {bind(clockProvider, clock), bind(workPoolProvider, decoder.pool),
       bind(systemAppearanceProvider, std::make_shared<FixedAppearance>()),
       bind(apiBaseUrlProvider, std::make_shared<QString>(QStringLiteral("https://api"))),
       bind(frameCacheManagerProvider, std::make_shared<BrivoFrameCacheManager>(
                                           QStringLiteral("k"), folder.path(), files, clock))}};
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();

  void SetUp() override {
    window->resize(480, 900);
    // The scope and the theme are attached before a test adds its views, which then find both
    // through their parent window.
    ProviderScope::attach(window.get(), container);
    AppTheme::light().applyTo(window.get());
    window->show();
  }

  void advance(int ms) { clock->advance(std::chrono::milliseconds(ms)); }
  void settle() {
    // Objects given to deleteLater() are not removed by processEvents() when no event loop is
    // running, so their deletion is delivered by hand. The pool comes last, to finish work that
    // these events have started.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    decoder.finish();
  }

  void TearDown() override {
    // Whatever still waits finishes before the test ends.
    emit files->gate.opened();
    decoder.letGo();
    settle();
    // The views go while the container and its providers still exist; the second settle() then
    // runs whatever their removal has posted.
    window.reset();
    settle();
  }

  BrivoFrameImage* image(const QString& id, FrameWidth width = FrameWidth::screen) {
    auto* view = new BrivoFrameImage(frameOf(id), width, BrivoFrameImage::Fit::width, window.get());
    // The size is set before the view is shown, because the address of a screen-wide frame depends
    // on the laid-out width.
    view->setGeometry(0, 0, 300, 400);
    view->show();
    settle();
    return view;
  }

  // Lets the held downloads through and their pictures reach the views (each step of the way
  // resumes on a later turn of the event loop).
  void release() {
    emit files->gate.opened();
    for (int i = 0; i < 8; ++i) settle();
  }

  QStringList askedIds() const {
    QStringList ids;
    // Order and repeats are kept, so a second download of A would show as A, A. The width in the
    // query is dropped.
    for (const auto& a : files->asked) ids << QUrl(a.address).path().section(u'/', -1);
    return ids;
  }

  static QRgb shownColour(BrivoFrameImage* view) {
    return view->hasPicture() ? view->picture().pixel(5, 5) : 0;
  }
};

TEST_F(FrameImageTest, OnlyTheNewestWantedFrameIsFetchedAndNoSoonerThanTheGate) {
  auto* view = image("A");
  const QDateTime started = clock->now();
  EXPECT_EQ(askedIds(), QStringList{"A"});
  EXPECT_FALSE(view->hasPicture());  // the browsing placeholder until A arrives

  advance(50);
  view->setFrame(frameOf("B"));
  advance(50);
  view->setFrame(frameOf("C"));
  release();
  EXPECT_EQ(shownColour(view), HeldFiles::colourOf("A"));
  EXPECT_EQ(askedIds(), QStringList{"A"});  // the gate still runs

  // 50, 50 and 399 make 499 ms since A was asked for; the one millisecond after this reaches the
  // 500 at which the next fetch may start.
  advance(399);
  EXPECT_EQ(askedIds(), QStringList{"A"});
  advance(1);
  ASSERT_EQ(askedIds(), (QStringList{"A", "C"}));  // B is never fetched
  EXPECT_GE(started.msecsTo(files->asked[1].at), 500);
  EXPECT_EQ(shownColour(view), HeldFiles::colourOf("A"));  // A stays while C loads
  release();
  EXPECT_EQ(shownColour(view), HeldFiles::colourOf("C"));
}

TEST_F(FrameImageTest, AFailedFrameKeepsThePictureAndIsNotAskedForAgain) {
  auto* view = image("A");
  release();
  files->failing.insert("B");
  view->setFrame(frameOf("B"));
  advance(500);
  release();
  EXPECT_EQ(shownColour(view), HeldFiles::colourOf("A"));
  // Broken means there is nothing to show; a failure behind a picture that is still on screen does
  // not count.
  EXPECT_FALSE(view->isBroken());
  advance(2000);
  EXPECT_EQ(askedIds(), (QStringList{"A", "B"}));

  view->setFrame(frameOf("C"));
  // No clock step is needed for C: more than 500 ms have passed since B was asked for, so it is
  // fetched at once.
  release();
  EXPECT_EQ(shownColour(view), HeldFiles::colourOf("C"));
}

TEST_F(FrameImageTest, AFirstFrameThatFailsShowsTheBrokenPlaceholderUntilAGoodOne) {
  files->failing.insert("A");
  auto* view = image("A");
  release();
  EXPECT_TRUE(view->isBroken());
  EXPECT_FALSE(view->hasPicture());
  view->setFrame(frameOf("B"));
  advance(500);
  release();
  EXPECT_FALSE(view->isBroken());
  EXPECT_EQ(shownColour(view), HeldFiles::colourOf("B"));
}

TEST_F(FrameImageTest, RemovedWhileAFrameLoadsItTouchesNothing) {
  QPointer<BrivoFrameImage> view = image("A");
  EXPECT_EQ(files->waiting, 1);
  // Deleted directly and not with deleteLater(), so the view is gone before its download resumes.
  delete view;
  release();
  EXPECT_EQ(files->waiting, 0);
  EXPECT_TRUE(view.isNull());
}

TEST_F(FrameImageTest, TheCardAndTheScreenShareOneDownloadAndOneDecode) {
  auto* card = image("A", FrameWidth::zoom);
  auto* screen = image("A", FrameWidth::zoom);
  release();
  EXPECT_EQ(askedIds(), QStringList{"A"});
  // Two views and one decode: the second joins the work of the first instead of repeating it.
  EXPECT_EQ(container.read(framePicturesProvider)->decodes(), 1);
  EXPECT_EQ(shownColour(card), HeldFiles::colourOf("A"));
  EXPECT_EQ(shownColour(screen), HeldFiles::colourOf("A"));
  // A third view of the same frame made later takes the kept picture.
  auto* later = image("A", FrameWidth::zoom);
  release();
  EXPECT_EQ(container.read(framePicturesProvider)->decodes(), 1);
  EXPECT_EQ(shownColour(later), HeldFiles::colourOf("A"));
}

TEST_F(FrameImageTest, FramesAreDecodedOffTheUiThreadAndAViewGoneMeanwhileIsLeftAlone) {
  auto* view = image("A");
  decoder.hold();
  // Turning the event loop here also shows that finishing the pool does not block while its work
  // is held.
  release();
  // Downloaded, but the pool holds its decode: the UI thread goes on and decodes nothing.
  EXPECT_EQ(files->waiting, 0);
  EXPECT_FALSE(view->hasPicture());
  EXPECT_EQ(container.read(framePicturesProvider)->decodes(), 0);
  decoder.letGo();
  // There is no settle() in between: letGo() itself runs the decode and brings the picture to the
  // view.
  EXPECT_EQ(shownColour(view), HeldFiles::colourOf("A"));

  view->setFrame(frameOf("B"));
  advance(500);
  // Both views now wait for B. Deleting one of them must not cancel the work the other still
  // needs.
  QPointer<BrivoFrameImage> gone(image("B"));
  decoder.hold();
  release();
  EXPECT_EQ(shownColour(view), HeldFiles::colourOf("A"));  // A stays while B decodes
  delete gone;
  decoder.letGo();
  EXPECT_EQ(shownColour(view), HeldFiles::colourOf("B"));
  // One decode for A and one for B, the latter shared by the view that stayed and the one that was
  // deleted.
  EXPECT_EQ(container.read(framePicturesProvider)->decodes(), 2);
}

TEST_F(FrameImageTest, TheFramedViewShowsTheMascotWhileLiveAndTheDotsOtherwise) {
  auto* view = new BrowserFrameView(std::nullopt, BrowserFrameSize::card, true, window.get());
  view->resize(400, 176);
  view->show();
  EXPECT_EQ(view->height(), 176);
  const auto shown = [view](const char* cls) {
    // Just direct children count, so a widget of the same class nested deeper is not taken for one
    // of the view's own.
    for (QWidget* child : view->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      if (child->inherits(cls) && child->isVisible()) return true;
    return false;
  };
  EXPECT_TRUE(shown("BrivoMascot"));
  EXPECT_TRUE(shown("LiveBadge"));
  EXPECT_FALSE(shown("WaitingDots"));
  // The same view is switched rather than a new one made, so what belonged to the live state has
  // to disappear, and the height has to follow the new size without a resize.
  view->setInputs(std::nullopt, BrowserFrameSize::thumb, false);
  EXPECT_EQ(view->height(), 112);
  EXPECT_FALSE(shown("BrivoMascot"));
  EXPECT_FALSE(shown("LiveBadge"));
  EXPECT_TRUE(shown("WaitingDots"));
}

}  // namespace

#include "frame_image_test.moc"

// Pictures and documents on screen: tiles and file cards, pictures decoded at the size shown,
// broken pictures tried again, the full-screen viewer, and their pictures in both themes. Set
// BRIVO_GALLERY_PNG to a path prefix to save them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QLinearGradient>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <map>
#include <stdexcept>

#include "core/design/app_theme.h"
#include "core/design/design_context.h"
#include "core/design/text_style.h"
#include "core/di/core_providers.h"
#include "core/di/work_pool.h"
#include "core/platform/system_appearance.h"
#include "fake_clock.h"
#include "fake_view_insets.h"
#include "features/media/domain/media_rules.h"
#include "features/media/presentation/providers/media_providers.h"
#include "features/media/presentation/widgets/file_views.h"
#include "features/media/presentation/widgets/media_image.h"
#include "features/media/presentation/widgets/media_thumbnails.h"
#include "features/media/presentation/widgets/media_viewer.h"
#include "gallery_images.h"
#include "held_pool.h"
#include "run_until.h"
#include "snapshot.h"

namespace {

// Shows the media widgets in a real window, with their bytes served from a map in memory through
// the real cache. Each widget asks the cache by id, the cache calls the fetcher on a miss, and the
// decode runs on a pool that a test can hold back. Tests therefore change the map, count the
// fetches or hold the pool, then turn the event loop until the widget has its picture or has
// failed. The file name tests need only a font, and the gallery draws everything in both themes
// and compares it with stored snapshots.
QByteArray picture(int width, int height, QColor from, QColor to) {
  QImage image(width, height, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient gradient(0, 0, width, height);
  gradient.setColorAt(0, from);
  gradient.setColorAt(1, to);
  p.fillRect(image.rect(), gradient);
  p.setBrush(QColor(255, 255, 255, 170));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(width * 0.7, height * 0.3), width * 0.12, width * 0.12);
  // Painting has to be finished before the image is saved.
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// The id is taken by value so that the coroutine owns it. The store is looked up at each call, so
// a test can add a picture later, and an unknown id fails its download with an exception.
QCoro::Task<QByteArray> served(std::map<QString, QByteArray>* store, QString id) {
  const auto it = store->find(id);
  if (it == store->end()) throw std::runtime_error("no such file");
  co_return it->second;
}

MediaRef photo(const QString& id, const QString& name, int w, int h) {
  return MediaRef{id, name, "image/png", w, h, 48000};
}

const MediaRef kPdfFile{"d1", "Quarterly report – March.pdf", "application/pdf", 0, 0, 245760};
const MediaRef kSheet{"d2", "budget.xlsx", kExcelMime, 0, 0, 12 * 1048576};

class MediaViewsTest : public ::testing::Test {
 protected:
  // The pixel sizes matter: p1 is 3:2, p2 is 9:16 and p3 is square, and the expected decode sizes
  // are worked out from them.
  std::map<QString, QByteArray> store{
      {"p1", picture(1200, 800, QColor("#f4a261"), QColor("#e76f51"))},
      {"p2", picture(1080, 1920, QColor("#2a9d8f"), QColor("#264653"))},
      {"p3", picture(640, 640, QColor("#8ecae6"), QColor("#219ebc"))},
  };
  std::map<QString, int> fetches;
  // Counts only the calls that reach the fetcher, so a request answered by the cache leaves
  // fetches unchanged.
  std::shared_ptr<MediaBytesCache> cache = std::make_shared<MediaBytesCache>([this](QString id) {
    ++fetches[id];
    return served(&store, std::move(id));
  });
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  // Declared before the container, which binds its pool, so the pool is built first and destroyed
  // after it.
  HeldPool decoder;
  ProviderContainer container{{bind(clockProvider, clock), bind(workPoolProvider, decoder.pool),
                               bind(systemAppearanceProvider, std::make_shared<FixedAppearance>()),
                               bind(viewInsetsProvider, std::make_shared<FakeViewInsets>()),
                               bind(mediaCacheProvider, cache)}};
  // Declared last, so the window and the views in it are destroyed first, while the container and
  // cache they use still exist.
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();

  void SetUp() override {
    window->resize(480, 900);
    // The scope is attached before a test creates any view in the window, so the views can find
    // their providers through it.
    ProviderScope::attach(window.get(), container);
    AppTheme::light().applyTo(window.get());
    window->show();
  }
  // The condition is never met, so the event loop turns until the limit of 20 runs out. This gives
  // queued work its turn when there is no state to wait for.
  static void settle() {
    runUntil([] { return false; }, 20);
  }
  // A failed image counts as finished too; otherwise the gallery's missing picture would keep the
  // wait going until it timed out.
  static bool loaded(const QWidget* root) {
    for (auto* image : root->findChildren<MediaImage*>())
      if (!image->hasPicture() && !image->failed()) return false;
    return true;
  }
};

TEST_F(MediaViewsTest, DocumentsApartGoUnderThePicturesAsCards) {
  // The true asks for documents apart: the PDF becomes a card below and only the picture remains a
  // tile.
  auto* apart = new MediaThumbnails({photo("p1", "beach.png", 1200, 800), kPdfFile}, 96,
                                    Qt::AlignLeft, true, window.get());
  ASSERT_EQ(apart->tiles().size(), 1);
  EXPECT_EQ(apart->tiles()[0]->objectName(), "media-thumb-p1");
  EXPECT_EQ(apart->tiles()[0]->accessibleName(), "Open beach.png");
  auto* card = apart->findChild<FileCard*>("file-card-d1");
  ASSERT_TRUE(card);
  EXPECT_EQ(card->accessibleName(), "Open Quarterly report – March.pdf");
  apart->setGeometry(0, 0, 400, apart->heightForWidth(400));
  // One row of 96 px tiles, the gap and one card add up to the whole height.
  EXPECT_EQ(apart->height(), 96 + MediaThumbnails::kGap + FileCard::kHeight);

  // With false the document is a tile in the same row. Both references lack a name, so the spoken
  // label falls back to "image" for the picture and to the kind's label for the file.
  auto* together = new MediaThumbnails({photo("p1", "", 1200, 800), MediaRef{"d3", "", "text/csv"}},
                                       96, Qt::AlignRight, false, window.get());
  ASSERT_EQ(together->tiles().size(), 2);
  EXPECT_EQ(together->tiles()[0]->accessibleName(), "Open image");
  EXPECT_EQ(together->tiles()[1]->accessibleName(), "Open CSV");
  EXPECT_TRUE(together->tiles()[1]->findChild<FileMark*>());
  EXPECT_TRUE(together->findChildren<FileCard*>().isEmpty());
  // Tiles of the user's own bubble sit at the end of the row.
  together->setGeometry(0, 0, 400, together->heightForWidth(400));
  together->show();
  // QRect::right() is the last pixel inside the rectangle, so a tile ending flush in a 400 px row
  // gives 399.
  EXPECT_EQ(together->tiles()[1]->geometry().right(), 399);
  EXPECT_EQ(together->height(), 96);
}

TEST_F(MediaViewsTest, APictureIsDecodedAtTheSizeItShows) {
  auto* tile =
      new MediaImage(photo("p1", "beach.png", 1200, 800), MediaFit::cover, 96, window.get());
  tile->setGeometry(0, 0, 96, 96);
  tile->show();
  ASSERT_TRUE(runUntil([&] { return tile->hasPicture(); }));
  const qreal ratio = tile->devicePixelRatioF();
  // To cover a 96 px square, the 1200 x 800 picture is scaled by its shorter side: 96 / 800 makes
  // it 144 x 96. Both sides are then multiplied by the screen's pixel ratio, which at 2 would give
  // 288 x 192.
  EXPECT_EQ(tile->picture().height(), qRound(96 * ratio));
  EXPECT_EQ(tile->picture().width(), qRound(144 * ratio));
  EXPECT_EQ(tile->accessibleName(), "beach.png");
  // A width of 300 gives 300 x 1920 / 1080 = 533.3, so 533 rows. Without a target, as in the next
  // line, the picture keeps its own size.
  EXPECT_EQ(decodePicture(store["p2"], 300, MediaFit::contain).size(), QSize(300, 533));
  EXPECT_EQ(decodePicture(store["p3"], std::nullopt, MediaFit::contain).size(), QSize(640, 640));
}

TEST_F(MediaViewsTest, PicturesDecodeOffTheUiThreadAndOneNoLongerShownIsDropped) {
  // Held before the tile is created, so its decode cannot slip through before the checks.
  decoder.hold();
  auto* tile =
      new MediaImage(photo("p1", "beach.png", 1200, 800), MediaFit::cover, 96, window.get());
  tile->setGeometry(0, 0, 96, 96);
  tile->show();
  ASSERT_TRUE(runUntil([&] { return fetches["p1"] == 1; }));
  // Gives the loop time after the fetch; without it, a picture set slightly later on the UI thread
  // would go unnoticed.
  settle();
  // The bytes are here; the pool holds their decode, and the UI thread does not do it instead.
  EXPECT_FALSE(tile->hasPicture());
  EXPECT_FALSE(tile->failed());
  // The tile moves to another picture while the first decode is still waiting in the pool, so a
  // late result now belongs to an id it no longer shows.
  tile->setMedia(photo("p3", "square.png", 640, 640));
  ASSERT_TRUE(runUntil([&] { return fetches["p3"] == 1; }));
  decoder.letGo();
  // The beach's picture, decoded first, is dropped: the square one shows.
  ASSERT_TRUE(runUntil([&] { return tile->hasPicture(); }));
  const int side = qRound(96 * tile->devicePixelRatioF());
  // The size tells the two apart: the square picture covers the tile as side by side, while the
  // beach would be half as wide again.
  EXPECT_EQ(tile->picture().size(), QSize(side, side));
  EXPECT_EQ(tile->accessibleName(), "square.png");
}

TEST_F(MediaViewsTest, ABrokenPictureIsTriedAgainByTheNextView) {
  auto* first = new MediaImage(photo("gone", "", 10, 10), MediaFit::cover, 96, window.get());
  first->show();
  // The id is not in the store yet, so the download itself throws.
  ASSERT_TRUE(runUntil([&] { return first->failed(); }));
  EXPECT_EQ(first->accessibleName(), "Image");
  store["gone"] = picture(20, 20, Qt::red, Qt::blue);
  // The failed download must not stay in the cache: a new view of the same id fetches again and
  // finds the picture stored meanwhile.
  auto* second = new MediaImage(photo("gone", "", 10, 10), MediaFit::cover, 96, window.get());
  second->show();
  ASSERT_TRUE(runUntil([&] { return second->hasPicture(); }));
  EXPECT_EQ(fetches["gone"], 2);
  // Bytes that are no picture show as broken too.
  store["junk"] = "not a picture";
  // This download succeeds and the decode is what fails.
  first->setMedia(photo("junk", "", 1, 1));
  ASSERT_TRUE(runUntil([&] { return first->failed(); }));
  // The same id again keeps what is shown, without a fetch.
  second->setMedia(photo("gone", "renamed", 10, 10));
  EXPECT_EQ(fetches["gone"], 2);
}

TEST_F(MediaViewsTest, TheViewerShowsThePictureAtItsProportionsAndCloses) {
  // The window is 480 px wide, so the 9:16 picture is about 853 px high and fits into its 900.
  MediaViewer* viewer = openMediaViewer(window.get(), photo("p2", "tall.png", 1080, 1920));
  ASSERT_TRUE(viewer);
  EXPECT_EQ(viewer->objectName(), "media-viewer");
  const QRect shown = viewer->image()->geometry();
  EXPECT_NEAR(double(shown.width()) / shown.height(), 9.0 / 16.0, 0.01);
  EXPECT_EQ(shown.width(), 480);  // the window's width bounds a tall picture
  // A reference with no usable width is treated as square, which avoids proportions of zero.
  EXPECT_EQ(MediaViewer::aspectOf(photo("x", "", 0, 500)), 1.0);
  // Zoom is clamped at both ends: 10 becomes kMaxZoom and 0.2 becomes 1, the picture's fitted
  // size.
  viewer->setZoom(10, shown.center());
  EXPECT_EQ(viewer->zoom(), MediaViewer::kMaxZoom);
  viewer->setZoom(0.2, shown.center());
  EXPECT_EQ(viewer->zoom(), 1.0);
  EXPECT_EQ(viewer->closeButton()->toolTip(), "Close");

  // Closing may delete the viewer, so a QPointer is kept, which turns null in that case. Hidden
  // and deleted both count as closed.
  QPointer<MediaViewer> tapped(viewer);
  QTest::mouseClick(viewer->findChild<QWidget*>("media-viewer-area"), Qt::LeftButton, {},
                    QPoint(20, 20));
  settle();
  EXPECT_FALSE(tapped && tapped->isVisible());

  QPointer<MediaViewer> second(openMediaViewer(window.get(), photo("p1", "", 1200, 800)));
  QTest::mouseClick(second->closeButton(), Qt::LeftButton);
  settle();
  EXPECT_FALSE(second && second->isVisible());
}

// A shortened file name keeps its whole extension and the longest start of its name that fits.
struct NameCase {
  const char* name;
  qreal width;
  int lines;
  const char* kept;  // the extension that must stay ("" when the name has none)
};

class FileNameFitting : public ::testing::TestWithParam<NameCase> {};

TEST_P(FileNameFitting, KeepsTheExtensionAndAsMuchOfTheNameAsFits) {
  const NameCase c = GetParam();
  const QFont font = TextStyle{.size = 12, .weight = 500}.font();
  const QString name = QString::fromUtf8(c.name);
  const QString out = FileNames::fitted(name, font, c.width, c.lines);
  const QString extension = QString::fromUtf8(c.kept);
  const QString ellipsis = QString(QChar(0x2026));
  // This also proves that the name was shortened, since a name left whole has no ellipsis before
  // its extension.
  ASSERT_TRUE(out.endsWith(ellipsis + extension)) << out.toStdString();
  // Removes the extension and the one character of the ellipsis, leaving the kept start of the
  // name.
  const QString start = out.chopped(extension.size() + 1);
  EXPECT_TRUE(name.startsWith(start)) << out.toStdString();
  // A result of little more than ellipsis and extension would tell the user nothing, so three
  // letters is the least accepted.
  EXPECT_GE(start.size(), 3) << out.toStdString();
  // Only a single line can be measured by its advance; a name wrapped over several lines is
  // checked by its start and ending alone.
  if (c.lines == 1) {
    const QFontMetricsF fm(font);
    EXPECT_LE(fm.horizontalAdvance(out), c.width) << out.toStdString();
    // One more letter of the name would not fit.
    qsizetype more = start.size() + 1;
    while (more < name.size() && name.left(more).trimmed() == start) ++more;
    const QString longer = name.left(more).trimmed() + ellipsis + extension;
    EXPECT_GT(fm.horizontalAdvance(longer), c.width) << longer.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, FileNameFitting,
    ::testing::Values(NameCase{"Old offer.pdf", 56, 1, ".pdf"},
                      NameCase{"Quarterly report – March 2026 final.pdf", 120, 1, ".pdf"},
                      NameCase{"Quarterly report – March 2026 final version.xlsx", 56, 2, ".xlsx"},
                      NameCase{"meeting notes without any extension", 90, 1, ""}));

TEST(FileNames, ANameThatFitsIsLeftWhole) {
  const QFont font = TextStyle{.size = 12, .weight = 500}.font();
  EXPECT_EQ(FileNames::fitted("Quote.pdf", font, 200, 1), "Quote.pdf");
  // Too wide for one line of 80 px, but it fits when spread over three, so nothing is cut.
  EXPECT_EQ(FileNames::fitted("Quarterly report – March.pdf", font, 80, 3),
            "Quarterly report – March.pdf");
  // An empty name stays empty and gains no ellipsis, however narrow the space.
  EXPECT_EQ(FileNames::fitted("", font, 10, 1), "");
}

TEST_F(MediaViewsTest, Gallery) {
  const QByteArray out = qgetenv("BRIVO_GALLERY_PNG");
  QImage shots[2];
  QImage viewers[2];
  for (int i = 0; i < 2; ++i) {
    const AppTheme theme = i == 0 ? AppTheme::light() : AppTheme::dark();
    auto* page = new QWidget;
    // The page is a top-level widget and no child of the window, so it needs a scope of its own.
    ProviderScope::attach(page, container);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(20);
    column->addWidget(new MediaThumbnails(
        {photo("p1", "beach.png", 1200, 800), photo("p2", "tall.png", 1080, 1920), kPdfFile,
         MediaRef{"d4", "", "text/plain", 0, 0, 0}},
        96, Qt::AlignRight, false));
    column->addWidget(new MediaThumbnails({photo("p3", "", 640, 640), kPdfFile, kSheet}, 120,
                                          Qt::AlignLeft, true));
    // This id is not in the store, which puts the look of a broken picture into the snapshot.
    column->addWidget(new MediaThumbnails({photo("missing", "", 0, 0)}, 72, Qt::AlignLeft, false));
    column->addStretch(1);
    page->setAutoFillBackground(true);
    theme.applyTo(page);
    page->setFixedWidth(440);
    page->show();
    ASSERT_TRUE(runUntil([&] { return loaded(page); }));
    settleLayouts();
    // heightForWidth gives no positive value when the layout's height does not depend on its
    // width; the size hint is used then.
    page->setFixedHeight(page->heightForWidth(440) > 0 ? page->heightForWidth(440)
                                                       : page->sizeHint().height());
    settleLayouts();
    shots[i] = page->grab().toImage();
    EXPECT_GT(inkShare(shots[i], theme.palette->background, 2), 0.2);
    // The scope is detached while the page still exists, and the page is deleted here because it
    // has no parent to do it.
    ProviderScope::detach(page);
    delete page;

    // The window is shared by both rounds, so it takes on the theme before the viewer is opened in
    // it.
    theme.applyTo(window.get());
    QPointer<MediaViewer> viewer(
        openMediaViewer(window.get(), photo("p1", "beach.png", 1200, 800)));
    ASSERT_TRUE(runUntil([&] { return viewer->image()->hasPicture(); }));
    settleLayouts();
    viewers[i] = window->grab().toImage();
    // The viewer is dismissed and the loop turned before the next round, so that the dark picture
    // does not contain the light one's viewer.
    viewer->dismiss();
    settle();
  }
  // Saved before the comparison, so the pictures are available even when a snapshot differs. A
  // prefix of "out" gives "out-media-views.png" and "out-media-viewer.png", each with light and
  // dark side by side.
  if (!out.isEmpty()) {
    sideBySide(shots[0], shots[1]).save(QString::fromLocal8Bit(out) + "-media-views.png");
    sideBySide(viewers[0], viewers[1]).save(QString::fromLocal8Bit(out) + "-media-viewer.png");
  }
  expectThemedSnapshots(shots, QStringLiteral("media-views"));
  expectThemedSnapshots(viewers, QStringLiteral("media-viewer"));
}

}  // namespace

// Pictures and files in the thread's messages, over the fake service: shown in their rows in the
// chat and the group layout, a picture opened full screen and a file in the desktop's
// application, the media views there only while their row is in view, and both layouts with
// media in the light and the dark theme.
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "fake_media_routes.h"
#include "fake_platform.h"
#include "features/conversations/presentation/screens/intents_screen.h"
#include "features/conversations/presentation/screens/thread_screen.h"
#include "features/conversations/thread/thread_view.h"
#include "features/media/data/private_files.h"
#include "features/media/presentation/widgets/file_views.h"
#include "features/media/presentation/widgets/media_image.h"
#include "features/media/presentation/widgets/media_thumbnails.h"
#include "features/media/presentation/widgets/media_viewer.h"
#include "thread_screen_fixture.h"

namespace {

std::string mediaAt(int minute) {
  return QDateTime(QDate(2026, 3, 5), QTime(8, 0), QTimeZone::utc())
      .addSecs(minute * 60)
      .toString(Qt::ISODateWithMs)
      .toStdString();
}

struct LayoutCase {
  const char* name;
  ThreadLayout layout;
  int tileSize;
  // Where the user's own tiles sit in the row: at its end in a chat, at its start in a group.
  bool userTilesAtEnd;
  const char* picture;
};

std::vector<LayoutCase> layoutCases() {
  return {{"Chat", ThreadLayout::chat, 96, true, "thread-media"},
          {"Group", ThreadLayout::group, 72, false, "intents-thread-media"}};
}

class ThreadMediaTest : public ScreenOverServiceFixture {
 protected:
  FakeMedia files;
  QTemporaryDir root;
  std::shared_ptr<OpenedFilesLauncher> launcher = std::make_shared<OpenedFilesLauncher>();
  ThreadPane* pane = nullptr;

  ThreadMediaTest() {
    installMediaRoutes(service, files);
    files.put("p1", "porch.png", "image/png", seedPhotoPng(1200, 800));
    files.put("p2", "railing.png", "image/png", seedPhotoPng(640, 640));
    files.put("d1", "Old offer.pdf", "application/pdf", seedPdf());
    files.put("p3", "finish.png", "image/png", seedPhotoPng(800, 1200));
    files.put("d2", "Quote.pdf", "application/pdf", seedPdf());
  }

  static Json ref(const std::string& id, const std::string& name, const std::string& mime,
                  int width, int height) {
    return {{"id", id},       {"name", name},     {"mime", mime},
            {"width", width}, {"height", height}, {"bytes", 245760}};
  }

  void addMessage(const std::string& id, const std::string& role, const std::string& text,
                  int minute, Json media = Json::array()) {
    store.addMessage({{"id", id},
                      {"conversationId", "c1"},
                      {"role", role},
                      {"text", text},
                      {"media", std::move(media)},
                      {"createdAt", mediaAt(minute)}});
  }

  // The user's two pictures and a PDF, and the reply's picture and quote.
  void addMediaMessages(int minute = 1) {
    addMessage("u1", "user", "Here is the porch and their old offer", minute,
               Json::array({ref("p1", "porch.png", "image/png", 1200, 800),
                            ref("p2", "railing.png", "image/png", 640, 640),
                            ref("d1", "Old offer.pdf", "application/pdf", 0, 0)}));
    addMessage("a1", "assistant", "Here is **the quote**, with the finish they suggest.",
               minute + 1,
               Json::array({ref("p3", "finish.png", "image/png", 800, 1200),
                            ref("d2", "Quote.pdf", "application/pdf", 0, 0)}));
  }

  void open(ThreadLayout layout) {
    store.addConversation({{"id", "c1"},
                           {"title", "Balcony railing"},
                           {"status", "idle"},
                           {"category", "home"},
                           {"emoji", "🏡"},
                           {"updatedAt", mediaAt(30)}});
    startWindow({bind(urlLauncherProvider, std::static_pointer_cast<UrlLauncher>(launcher)),
                 bind(privateFilesRootProvider, std::make_shared<QString>(root.path()))});
    if (layout == ThreadLayout::chat) {
      navigator->where = "/c/c1";
      pane = showInShell(new ThreadScreen(*container, QStringLiteral("c1")), false)->pane();
    } else {
      navigator->where = "/intents/c1";
      pane = showInShell(new IntentDetailScreen(*container, QStringLiteral("c1")), true)
                 ->thread()
                 ->pane();
    }
    settle("c1");
    settleUi();
    ASSERT_TRUE(runUntil([&] { return picturesArrived(); }));
    settleUi();
  }

  // Every picture shown has arrived (none shown counts).
  bool picturesArrived() const {
    const auto images = window->findChildren<MediaImage*>();
    return std::all_of(images.begin(), images.end(),
                       [](MediaImage* image) { return image->hasPicture(); });
  }
  // The media of these rows are in view, with their pictures.
  bool mediaShown(const QStringList& keys) const {
    for (const QString& key : keys)
      if (!list()->mediaWidget(key)) return false;
    return picturesArrived();
  }

  ThreadView* list() const { return pane->list(); }

  static QStringList namesOf(const QList<MediaTile*>& tiles) {
    QStringList out;
    for (const MediaTile* tile : tiles) out << tile->objectName();
    return out;
  }

  static void tap(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
  }
};

class ThreadMediaLayouts : public ThreadMediaTest,
                           public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(ThreadMediaLayouts, ShowInTheirRowsAndOpenFullScreenOrInTheDesktopsApplication) {
  const LayoutCase& c = GetParam();
  addMediaMessages();
  open(c.layout);
  ASSERT_TRUE(runUntil([&] { return mediaShown({"u1", "a1"}); }));

  // The user's pictures and PDF are tiles; the reply's picture is a tile and its PDF a file card.
  MediaThumbnails* mine = list()->mediaWidget("u1");
  MediaThumbnails* reply = list()->mediaWidget("a1");
  ASSERT_NE(mine, nullptr);
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(namesOf(mine->tiles()),
            QStringList({"media-thumb-p1", "media-thumb-p2", "media-thumb-d1"}));
  EXPECT_TRUE(mine->fileCards().isEmpty());
  EXPECT_EQ(namesOf(reply->tiles()), QStringList({"media-thumb-p3"}));
  ASSERT_EQ(reply->fileCards().size(), 1);
  EXPECT_EQ(reply->fileCards().first()->objectName(), "file-card-d2");
  for (const MediaTile* tile : mine->tiles() + reply->tiles())
    EXPECT_EQ(tile->size(), QSize(c.tileSize, c.tileSize)) << tile->objectName().toStdString();

  // Each row is as high as its text and its media together: the media lie inside it.
  for (const QString key : {"u1", "a1"}) {
    const QRect block = list()->mediaWidget(key)->geometry();
    const std::optional<QRectF> row = list()->rowRect(key);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->toAlignedRect().contains(block)) << key.toStdString();
    EXPECT_GE(row->height(), block.height() + 20) << key.toStdString();
  }
  const QRect userTiles =
      mine->tiles().first()->geometry().united(mine->tiles().last()->geometry());
  const QRectF userRow = *list()->rowRect("u1");
  if (c.userTilesAtEnd)
    EXPECT_NEAR(mine->geometry().left() + userTiles.right() + 1, userRow.right(), 1);
  else
    EXPECT_NEAR(mine->geometry().left() + userTiles.left(), userRow.left(), 1);

  // A picture opens full screen, at its own proportions.
  tap(mine->tiles().first());
  settleUi();
  QPointer<MediaViewer> viewer = window->findChild<MediaViewer*>("media-viewer");
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->image()->accessibleName(), "porch.png");
  EXPECT_NEAR(qreal(viewer->image()->width()) / viewer->image()->height(), 1.5, 0.02);
  tap(viewer->closeButton());
  ASSERT_TRUE(runUntil([&] { return viewer.isNull() || !viewer->isVisible(); }));

  // A file opens in the desktop's application from a copy in the user's private folder.
  tap(reply->fileCards().first());
  ASSERT_TRUE(runUntil([&] { return launcher->opened.size() == 1; }));
  EXPECT_TRUE(launcher->opened.first().startsWith(root.path()));
  EXPECT_TRUE(launcher->opened.first().endsWith("d2-Quote.pdf"));
  QFile copy(launcher->opened.first());
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  EXPECT_EQ(copy.readAll().toStdString(), seedPdf());
  // The user's PDF opens the same way from its tile.
  tap(mine->tiles().last());
  ASSERT_TRUE(runUntil([&] { return launcher->opened.size() == 2; }));
  EXPECT_TRUE(launcher->opened.last().endsWith("d1-Old_offer.pdf"));
}

TEST_P(ThreadMediaLayouts, InBothThemes) {
  const LayoutCase& c = GetParam();
  addMessage("u0", "user", "Can you get a quote for a new balcony railing?", 0);
  addMediaMessages();
  addMessage("u2", "user", "", 3, Json::array({ref("p2", "railing.png", "image/png", 640, 640)}));
  open(c.layout);
  ASSERT_TRUE(runUntil([&] { return mediaShown({"u1", "a1", "u2"}); }));
  shootBothThemes(c.picture);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ThreadMediaLayouts, ::testing::ValuesIn(layoutCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ThreadMediaTest, ARowOutOfViewLetsGoOfItsMedia) {
  addMediaMessages();
  for (int i = 0; i < 30; ++i)
    addMessage("n" + std::to_string(i), i % 2 ? "assistant" : "user",
               "A later message that takes some room in the thread, number " + std::to_string(i),
               3 + i);
  open(ThreadLayout::chat);
  const auto mediaViews = [&] { return list()->viewport()->findChildren<MediaThumbnails*>(); };

  // At the newest end the media rows are far above: nothing of them is made.
  EXPECT_EQ(list()->mediaWidget("u1"), nullptr);
  EXPECT_TRUE(mediaViews().isEmpty());

  // Scrolled to the oldest end, as the user does, they are laid over their rows.
  ASSERT_TRUE(runUntil([&] {
    list()->verticalScrollBar()->setValue(0);
    return list()->mediaWidget("u1") && list()->mediaWidget("a1");
  }));
  EXPECT_TRUE(list()->mediaWidget("u1")->isVisible());

  // Back at the newest end they are gone.
  ASSERT_TRUE(runUntil([&] {
    list()->verticalScrollBar()->setValue(list()->verticalScrollBar()->maximum());
    return list()->mediaWidget("u1") == nullptr;
  }));
  settleUi();
  EXPECT_TRUE(mediaViews().isEmpty());
}

}  // namespace

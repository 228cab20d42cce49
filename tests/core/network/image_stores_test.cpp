/*
 * Checks the picture stores that keep downloads on disk, one folder per store name. A fake
 * downloader notes each link it is asked for, so the tests can tell a file served from disk from
 * one fetched again. The folder and the clock are shared by the ImageStores objects a test makes,
 * which lets a second object stand for a later run.
 */
#include "core/network/image_stores.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "fake_clock.h"
#include "run_until.h"

namespace {

// The first test moves the clock by this same age, so the two must change together.
constexpr FileStoreRules kRules{std::chrono::days(365), 200};

class ImageStoresTest : public ::testing::Test {
 protected:
  QTemporaryDir root;
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  QStringList fetched;
  // The link is noted before the cap is checked, so a refused download still shows in the list.
  // Four is the length of "art:", the prefix of each body.
  CappedDownload download{
      [this](QUrl link, qint64 most, Clock::Duration) -> QCoro::Task<QByteArray> {
        fetched << link.toString();
        if (most < 4) throw DownloadRefused(QString::fromUtf8(kDownloadTooLargeText));
        co_return QByteArray("art:") + link.path().toUtf8();
      }};

  std::unique_ptr<ImageStores> stores() {
    return std::make_unique<ImageStores>(root.path(), download, clock);
  }
};

TEST_F(ImageStoresTest, APictureIsFetchedOnceAndOutlivesTheProgram) {
  auto first = stores();
  auto art = first->store("brivo_pill_art", kRules, 1024);
  EXPECT_EQ(first->store("brivo_pill_art", kRules, 1024), art);  // one store per name
  const QString path = await(art->getFile("https://cdn.example/p/1.png"));
  EXPECT_TRUE(path.startsWith(root.path() + "/brivo_pill_art/"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "art:/p/1.png");

  // The next run of the program finds it on disk.
  auto next = stores();
  EXPECT_EQ(
      await(next->store("brivo_pill_art", kRules, 1024)->getFile("https://cdn.example/p/1.png")),
      path);
  EXPECT_EQ(fetched.size(), 1);

  // Past its time it is fetched again.
  clock->advance(std::chrono::days(365));
  // An age of exactly 365 days already counts as expired.
  await(next->store("brivo_pill_art", kRules, 1024)->getFile("https://cdn.example/p/1.png"));
  EXPECT_EQ(fetched.size(), 2);
}

TEST_F(ImageStoresTest, OnlyHttpsIsFetchedAndTheCapHolds) {
  auto all = stores();
  // A cap of 2 is below the fake's minimum of 4, so this download is refused.
  auto small = all->store("tiny", kRules, 2);
  EXPECT_THROW(await(small->getFile("https://cdn.example/big.png")), DownloadRefused);
  auto art = all->store("brivo_pill_art", kRules, 1024);
  for (const char* link : {"http://cdn.example/a.png", "file:///etc/passwd", "https:///x.png"})
    EXPECT_THROW(await(art->getFile(QString::fromLatin1(link))), FileFetchFailed) << link;
  // The other three links were turned down before the downloader was called, the last of them for
  // having no host.
  EXPECT_EQ(fetched, QStringList{"https://cdn.example/big.png"});
  EXPECT_TRUE(QDir(root.path() + "/tiny").entryList(QDir::Files).isEmpty());

  await(art->getFile("https://cdn.example/p/2.png"));
  EXPECT_TRUE(all->emptyAll());
  // Emptying reaches stores that were handed out earlier.
  EXPECT_FALSE(art->cachedFile("https://cdn.example/p/2.png"));
}

}  // namespace

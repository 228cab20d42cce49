// The in-memory byte cache: least recently used out past 32, one download per id for every view
// that asks, and a failed download leaving only its own entry.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <vector>

#include "features/media/presentation/providers/media_providers.h"
#include "run_until.h"

namespace {

QCoro::Task<QByteArray> waitOn(std::shared_ptr<SharedBytes> download) {
  co_return co_await download->wait();
}

class MediaCacheTest : public ::testing::Test {
 protected:
  // Downloads the test settles by hand.
  std::map<QString, std::shared_ptr<SharedBytes>> pending;
  // Every download, a replaced one too.
  std::vector<std::shared_ptr<SharedBytes>> downloads;
  std::map<QString, int> fetches;
  MediaBytesCache cache{[this](QString id) {
    ++fetches[id];
    auto download = std::make_shared<SharedBytes>();
    pending[id] = download;
    downloads.push_back(download);
    return waitOn(download);
  }};
  std::vector<QCoro::Task<>> running;

  std::shared_ptr<run_until_detail::Outcome<QByteArray>> get(const QString& id) {
    auto out = std::make_shared<run_until_detail::Outcome<QByteArray>>();
    running.push_back(run_until_detail::drive(cache.get(id), out));
    return out;
  }
  void getAll(int from, int to) {
    for (int i = from; i <= to; ++i) (void)get(QStringLiteral("m%1").arg(i));
  }
  static void turn() {
    runUntil([] { return false; }, 20);
  }
  // Every download the test left waiting ends, so that no coroutine is still suspended when the
  // test is over.
  void TearDown() override {
    for (const auto& download : downloads)
      if (!download->done()) download->resolve({});
    turn();
  }
};

TEST_F(MediaCacheTest, TheLeastRecentlyUsedLeavesPastThirtyTwo) {
  getAll(1, 33);
  EXPECT_EQ(cache.ids().size(), MediaBytesCache::kCapacity);
  EXPECT_FALSE(cache.ids().contains("m1"));
  (void)get("m1");
  EXPECT_EQ(fetches["m1"], 2);
  EXPECT_FALSE(cache.ids().contains("m2"));  // the oldest after m1 left
}

TEST_F(MediaCacheTest, AHitOnTheOldestMakesItTheNewest) {
  getAll(1, 32);
  (void)get("m1");
  EXPECT_EQ(fetches["m1"], 1);
  getAll(33, 33);
  EXPECT_TRUE(cache.ids().contains("m1"));
  EXPECT_FALSE(cache.ids().contains("m2"));
  EXPECT_EQ(cache.ids().back(), "m33");
}

TEST_F(MediaCacheTest, ViewsShareOneDownloadAndPeekWaitsForIt) {
  const auto a = get("m1");
  const auto b = get("m1");
  EXPECT_EQ(fetches["m1"], 1);
  EXPECT_EQ(cache.peek("m1"), std::nullopt);
  pending["m1"]->resolve("bytes");
  ASSERT_TRUE(runUntil([&] { return a->finished && b->finished; }));
  EXPECT_EQ(*a->result, QByteArray("bytes"));
  EXPECT_EQ(*b->result, QByteArray("bytes"));
  EXPECT_EQ(cache.peek("m1"), QByteArray("bytes"));
}

TEST_F(MediaCacheTest, AFailureRemovesOnlyItsOwnEntry) {
  const auto failed = get("m1");
  pending["m1"]->fail(std::make_exception_ptr(std::runtime_error("gone")));
  ASSERT_TRUE(runUntil([&] { return failed->finished; }));
  EXPECT_TRUE(failed->error);
  EXPECT_FALSE(cache.ids().contains("m1"));
  (void)get("m1");  // tried again
  EXPECT_EQ(fetches["m1"], 2);

  // A put replaced the entry while its download ran: the download's failure leaves it alone.
  const auto overtaken = get("m2");
  cache.put("m2", "uploaded");
  pending["m2"]->fail(std::make_exception_ptr(std::runtime_error("gone")));
  ASSERT_TRUE(runUntil([&] { return overtaken->finished; }));
  EXPECT_EQ(cache.peek("m2"), QByteArray("uploaded"));
  EXPECT_EQ(await(cache.get("m2")), QByteArray("uploaded"));
  EXPECT_EQ(fetches["m2"], 1);
}

}  // namespace

/*
 * Follows a browser frame from its JSON to the address and width asked for, the download with a
 * token, the store on disk and the providers that show it. The store tests share one fake clock
 * and one counting file service, so ages and fetches are exact numbers rather than matters of
 * timing. The download and provider tests talk to a FakeService from the task fixture. Where two
 * events race, the reply is held: the test waits for the request to arrive, acts, and then
 * releases the reply, which fixes the order.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "core/utils/json.h"
#include "features/browser/data/browser_api.h"
#include "features/browser/data/frame_stores.h"
#include "features/browser/domain/browser_frame.h"
#include "features/browser/presentation/providers/browser_providers.h"
#include "features/browser/presentation/widgets/brivo_frame_image.h"
#include "features/tasks/task_fixture.h"

namespace {

TEST(BrowserFrame, ReadsAndWritesItsJson) {
  // The numeric taskId becomes text, the step 3.9 is cut to 3, and the time gains milliseconds, so
  // what is written is a normal form of what was read.
  const auto frame = BrowserFrame::fromJson(Json::parse(
      R"({"frameId":"f 1","url":"https://x","at":"2026-03-05T09:07:00Z","taskId":7,"step":3.9})"));
  EXPECT_EQ(frame.frameId, "f 1");
  EXPECT_EQ(frame.taskId, "7");
  EXPECT_EQ(frame.step, 3);
  EXPECT_EQ(frame.imagePath(), "/v1/browser/frames/f%201");
  EXPECT_EQ(
      frame.toJson().dump(),
      R"({"frameId":"f 1","url":"https://x","at":"2026-03-05T09:07:00.000Z","taskId":"7","step":3})");
  const auto partial = BrowserFrame::fromJson(Json::parse(R"({"step":"3","at":"soon"})"));
  EXPECT_EQ(partial, BrowserFrame{});  // a numeric text is no step; nothing else fails
  // A time that cannot be read is written as null, while taskId and step are left out altogether
  // when unset.
  EXPECT_EQ(partial.toJson().dump(), R"({"frameId":"","url":"","at":null})");
  // Frames that are equal must hash alike, also after a round trip, or a hashed container could
  // hold one frame twice.
  EXPECT_EQ(qHash(frame), qHash(BrowserFrame::fromJson(frame.toJson())));
}

TEST(BrivoFrameImage, ServesTheWidthThatCoversTheWindow) {
  struct Case {
    double width, ratio;
    std::optional<int> served;
  };
  // Width times pixel ratio goes up to the next served width: 390 at 3.0 needs 1170 and gets 1200,
  // 360 at 2.0 needs 720 and gets 800. An exact 400 stays 400, a need of 4000 is capped at 1200,
  // and a width of zero gives none.
  const Case cases[] = {{390, 3.0, 1200}, {360, 2.0, 800},        {200, 2.0, 400},
                        {0.1, 1.0, 400},  {0, 2.0, std::nullopt}, {2000, 2.0, 1200}};
  for (const Case& c : cases)
    EXPECT_EQ(BrivoFrameImage::servedWidthFor(c.width, c.ratio), c.served) << c.width;
  // The address already has a query, so the width joins it as one more parameter instead of
  // starting a second query.
  EXPECT_EQ(BrivoFrameImage::withWidth("https://s/f?sig=1", 800), "https://s/f?sig=1&w=800");
  EXPECT_EQ(BrivoFrameImage::withWidth("https://s/f", std::nullopt), "https://s/f");
  BrowserFrame frame;
  frame.frameId = "f1";
  EXPECT_EQ(BrivoFrameImage::addressOf(frame, FrameWidth::screen, "https://api", 360.0, 2.0),
            "https://api/v1/browser/frames/f1?w=800");
  // Zoom needs no laid-out width and gets 1200; original, below, leaves the parameter out even
  // though a width is given.
  EXPECT_EQ(BrivoFrameImage::addressOf(frame, FrameWidth::zoom, "https://api", std::nullopt, 1),
            "https://api/v1/browser/frames/f1?w=1200");
  EXPECT_EQ(BrivoFrameImage::addressOf(frame, FrameWidth::original, "https://api", 360.0, 2.0),
            "https://api/v1/browser/frames/f1");
}

TEST(BrivoFrameCacheManager, KeysNameTheUserByItsDigest) {
  EXPECT_EQ(BrivoFrameCacheManager::keyFor(QString()), "brivo_frames_signed_out");
  // Just the length is pinned here, so a digest cut to another length fails this line while other
  // content of the same length does not.
  EXPECT_EQ(BrivoFrameCacheManager::keyFor(QStringLiteral("uid-ada")).size(), 29);
}

// Answers every fetch at once with a small body, counting them.
class InstantFiles : public FrameFileService {
 public:
  int fetched = 0;
  int status = 200;
  // The coroutine finishes without suspending. Its body is not a real picture, so these tests
  // depend on the store keeping bytes as they come, without decoding them.
  QCoro::Task<FrameFileResponse> get(QUrl, Headers) override {
    ++fetched;
    co_return FrameFileResponse{status, "jpeg"};
  }
};

// The owner's, the group's and everyone's permission bits.
constexpr QFile::Permissions kAnyone = QFile::Permissions::fromInt(0x7077);

class FrameStoreTest : public ::testing::Test {
 protected:
  QTemporaryDir root;
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<InstantFiles> files = std::make_shared<InstantFiles>();
  int built = 0;
  // Stores are built through this function, so built counts constructions and not calls of open().
  // The frames directory does not exist beforehand, which leaves creating it, and its permissions,
  // to the store.
  FrameStores stores{[this](const QString& key, std::shared_ptr<FrameFileService> service) {
    ++built;
    return std::make_shared<BrivoFrameCacheManager>(key, root.path() + "/frames/" + key,
                                                    std::move(service), clock);
  }};
};

TEST_F(FrameStoreTest, KeepsFramesPrivateFreshAndFew) {
  using namespace std::chrono_literals;
  auto store = stores.open("brivo_frames_k", files);
  const QString path = await(store->getFile("https://api/v1/browser/frames/f1?w=800"));
  // Qt also reports the current user's own bits beside the owner's. The mask drops them, so an
  // owner-only file compares equal to the two owner flags.
  EXPECT_EQ(QFileInfo(path).permissions() & kAnyone, QFile::ReadOwner | QFile::WriteOwner);
  EXPECT_EQ(QFileInfo(store->folder()).permissions() & kAnyone,
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_EQ(QFileInfo(root.path() + "/frames").permissions() & kAnyone,
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // No service text names a file: the name is a digest of the address.
  EXPECT_TRUE(QRegularExpression("^[0-9a-f]{64}$").match(QFileInfo(path).fileName()).hasMatch());
  // Each width is its own file; a kept one is not fetched again until it is 7 days old.
  await(store->getFile("https://api/v1/browser/frames/f1?w=800"));
  await(store->getFile("https://api/v1/browser/frames/f1?w=1200"));
  EXPECT_EQ(files->fetched, 2);
  // Exactly seven days already counts as stale: the next request for the 800 width is the third
  // fetch.
  clock->advance(std::chrono::hours(24 * 7));
  await(store->getFile("https://api/v1/browser/frames/f1?w=800"));
  EXPECT_EQ(files->fetched, 3);

  // With a cap of 400 this writes n0 to n404. The two f1 files are there already, so 407 files
  // have been kept in all and seven must go: both f1 widths and n0 to n4.
  for (int i = 0; i < BrivoFrameCacheManager::kMaxFiles + 5; ++i) {
    // A second between fetches gives each frame its own age, so which one is oldest is never a
    // tie.
    clock->advance(1s);
    await(store->getFile(QStringLiteral("https://api/v1/browser/frames/n%1").arg(i)));
  }
  EXPECT_EQ(QDir(store->folder()).entryList(QDir::Files).size(), BrivoFrameCacheManager::kMaxFiles);
  EXPECT_FALSE(store->cachedFile("https://api/v1/browser/frames/n0"));  // the oldest went first
  EXPECT_TRUE(store->cachedFile("https://api/v1/browser/frames/n404"));

  // The address has to be a new one, since a frame that is kept and fresh would be answered
  // without asking the service.
  files->status = 404;
  EXPECT_THROW(await(store->getFile("https://api/v1/browser/frames/gone")), FrameDownloadFailed);
}

// The folder is listed once, at a store's first download: what an earlier run kept counts
// towards the cap from then on, oldest first.
TEST_F(FrameStoreTest, FramesAnEarlierRunKeptCountTowardsTheCap) {
  using namespace std::chrono_literals;
  const QString folder = root.path() + "/frames/k";
  const auto frame = [](const QString& name) { return "https://api/v1/browser/frames/" + name; };
  {
    // The inner block destroys this store before the next one is made. Its files must outlive it,
    // as they would between two runs.
    BrivoFrameCacheManager earlier("k", folder, files, clock);
    for (int i = 0; i < BrivoFrameCacheManager::kMaxFiles; ++i) {
      clock->advance(1s);
      await(earlier.getFile(frame(QStringLiteral("old%1").arg(i))));
    }
  }
  BrivoFrameCacheManager store("k", folder, files, clock);
  // The folder is full, so each new frame pushes out one old one: new0 removes old0 and new1
  // removes old1.
  for (const QString name : {"new0", "new1"}) {
    clock->advance(1s);
    await(store.getFile(frame(name)));
  }
  EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), BrivoFrameCacheManager::kMaxFiles);
  EXPECT_FALSE(store.cachedFile(frame("old0")));
  EXPECT_FALSE(store.cachedFile(frame("old1")));
  EXPECT_TRUE(store.cachedFile(frame("old2")));
  EXPECT_TRUE(store.cachedFile(frame("new0")));
  // A frame fetched again after it went stale replaces its own entry rather than adding one.
  clock->advance(std::chrono::hours(24 * 7));
  await(store.getFile(frame("new1")));
  // By now the other kept frames are at least seven days old too and are gone, which leaves the
  // one file under the same digest name.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files),
            QStringList{QFileInfo(*store.cachedFile(frame("new1"))).fileName()});
}

TEST_F(FrameStoreTest, EmptyingTwiceReturnsTheSameClearing) {
  auto store = stores.open("k", files);
  await(store->getFile("https://api/f"));
  await(stores.empty("k"));
  EXPECT_TRUE(store->disposed());
  EXPECT_FALSE(QDir(store->folder()).exists());
  // The count is taken after the first clearing, so the steps below measure just what they add
  // themselves.
  const int before = built;
  await(stores.empty("k"));  // nothing opened since: no store is built to empty it again
  EXPECT_EQ(built, before);
  // A key never opened is emptied through a store that fetches nothing.
  await(stores.empty("never"));
  EXPECT_EQ(built, before + 1);
  stores.open("k", files);  // opening forgets the clearing
  await(stores.empty("k"));
  // The second build is the open() above; emptying used that open store and built no other.
  EXPECT_EQ(built, before + 2);
}

class FrameDownloadTest : public TaskFixture {
 protected:
  std::shared_ptr<AuthedFrameFileService> files() {
    // The callback shares the fixture's token source. Each files() call makes a new service, so
    // the current token and the count of forced refreshes live in tokens, not in the service.
    return std::make_shared<AuthedFrameFileService>(
        http, [t = tokens](bool force) { return t->idToken(force); }, QUrl(service.baseUrl()),
        clock);
  }
  QUrl frameUrl(const char* id = "f1") {
    return QUrl(service.baseUrl() + "/v1/browser/frames/" + id + "?w=400");
  }
};

TEST_F(FrameDownloadTest, SendsTheTokenAndRefreshesItOnceOn401) {
  const auto ok = await(files()->get(frameUrl(), {}));
  EXPECT_EQ(ok.status, 200);
  EXPECT_FALSE(ok.body.isEmpty());
  const auto first = service.requests().back();
  EXPECT_EQ(first.header("Authorization"), "Bearer tok-1");
  EXPECT_EQ(first.header("Accept"), "image/webp,image/jpeg,image/*");

  // A refresh that yields a new token sends once more with it.
  service.enqueue("GET", "/v1/browser/frames/f2", FakeService::Response::json(401, "{}"));
  EXPECT_EQ(await(files()->get(frameUrl("f2"), {})).status, 200);
  const auto retried = service.requestsTo("GET", "/v1/browser/frames/f2");
  ASSERT_EQ(retried.size(), 2u);
  EXPECT_EQ(retried[1].header("Authorization"), "Bearer tok-2");

  // The same token again: the 401 is passed on, nothing more is sent.
  service.enqueue("GET", "/v1/browser/frames/f3", FakeService::Response::json(401, "{}"));
  EXPECT_EQ(await(files()->get(frameUrl("f3"), {})).status, 401);
  EXPECT_EQ(service.count("GET", "/v1/browser/frames/f3"), 1);
  // One forced refresh belongs to f2 and one to f3; the first download needed none.
  EXPECT_EQ(tokens->forced, 2);
}

TEST_F(FrameDownloadTest, TheTokenStaysWithTheServiceOrigin) {
  FakeService elsewhere;
  elsewhere.on("GET", "/pic", [](const auto&) {
    return FakeService::Response{200, "jpeg", "image/jpeg"};
  });
  FakeService::Response moved = FakeService::Response::empty(302);
  moved.headers = {{"Location", elsewhere.baseUrl().toStdString() + "/pic"}};
  service.enqueue("GET", "/v1/browser/frames/f1", moved);
  const auto reply = await(files()->get(frameUrl(), {}));
  EXPECT_EQ(reply.status, 200);
  // The first hop did carry the token, so its absence at the second service means it was dropped
  // on the redirect and not simply left out.
  EXPECT_EQ(service.requests().back().header("Authorization"), "Bearer tok-1");
  ASSERT_EQ(elsewhere.count("GET", "/pic"), 1);
  EXPECT_FALSE(elsewhere.requests().back().hasHeader("Authorization"));
}

class FrameProvidersTest : public TaskFixture {
 protected:
  QTemporaryDir root;
  // Closing here happens while root still exists. The base class destructor would run after the
  // folder had been removed.
  ~FrameProvidersTest() override { close(); }
  std::vector<Binding> bindings() override {
    auto b = TaskFixture::bindings();
    b.push_back(bind(frameStoresProvider, std::make_shared<FrameStores>(root.path())));
    return b;
  }
  std::optional<BrowserFrame> frameOf(const QString& id) {
    return c().readState(browserFrameProvider(id));
  }
};

TEST_F(FrameProvidersTest, CatchUpNeverReplacesALiveFrame) {
  tasks.setLatestFrame("c1", {{"frameId", "old"}, {"url", "https://x"}});
  FakeService::Response held = FakeService::Response::json(200, R"({"frameId":"old"})");
  held.hold = true;
  service.enqueue("GET", "/v1/browser/latest", held);
  auto live = c().keep(browserFrameProvider("c1"));
  auto watch = c().keep(latestFrameProvider("c1"));
  // The request must have arrived before the live frame is set, or the catch-up would start late
  // and there would be no race to test.
  ASSERT_TRUE(settle([&] { return service.count("GET", "/v1/browser/latest") == 1; }));
  BrowserFrame fresh;
  fresh.frameId = "live";
  c().read(browserFrameProvider("c1"))->set(fresh);
  service.releaseHeld();
  ASSERT_TRUE(settle([&] { return !c().readState(latestFrameProvider("c1")).isLoading(); }));
  EXPECT_EQ(frameOf("c1")->frameId, "live");
  EXPECT_EQ(service.requestsTo("GET", "/v1/browser/latest")[0].queryValue("conversationId"), "c1");

  // With nothing shown, the catch-up writes what the service has.
  tasks.setLatestFrame("c2", {{"frameId", "f9"}});
  auto other = c().keep(latestFrameProvider("c2"));
  ASSERT_TRUE(settle([&] { return frameOf("c2").has_value(); }));
  EXPECT_EQ(frameOf("c2")->frameId, "f9");
}

TEST_F(FrameProvidersTest, ACatchUpAfterTheScreenClosedWritesNothing) {
  tasks.setLatestFrame("c1", {{"frameId", "late"}});
  FakeService::Response held = FakeService::Response::json(200, R"({"frameId":"late"})");
  held.hold = true;
  service.enqueue("GET", "/v1/browser/latest", held);
  // This handle stays open to the end, so a late write to the frame would still be seen.
  auto live = c().keep(browserFrameProvider("c1"));
  auto watch = c().keep(latestFrameProvider("c1"));
  ASSERT_TRUE(settle([&] { return service.count("GET", "/v1/browser/latest") == 1; }));
  watch.close();
  // The closing takes effect before the reply is let go; otherwise the reply could still find its
  // provider open.
  drain();
  service.releaseHeld();
  drain();
  EXPECT_FALSE(frameOf("c1"));
}

TEST_F(FrameProvidersTest, AChangeOfUserDeletesTheLeavingUsersFrames) {
  auto store = c().read(frameCacheManagerProvider);
  EXPECT_EQ(store->key(), BrivoFrameCacheManager::keyFor(QStringLiteral("u1")));
  const QString path = await(store->getFile(service.baseUrl() + "/v1/browser/frames/f1?w=400"));
  ASSERT_TRUE(QFile::exists(path));
  auth->signIn("u2");
  auto next = c().read(frameCacheManagerProvider);
  EXPECT_EQ(next->key(), BrivoFrameCacheManager::keyFor(QStringLiteral("u2")));
  // Deleting the leaving user's folder runs on in the background, so the file may still be there
  // just after the new store is handed out.
  ASSERT_TRUE(settle([&] { return !QFile::exists(path); }));
  auth->signOutNow();
  EXPECT_EQ(c().read(frameCacheManagerProvider)->key(), "brivo_frames_signed_out");
}

}  // namespace

// The media endpoints over real HTTP: what an upload sends, downloads capped at the attachment
// limit and timed by the file's size, and deletes.
#include "features/media/data/media_api.h"

#include "core/errors/app_exception.h"
#include "core/network/url_encoding.h"
#include "features/media/domain/media_rules.h"
#include "media_fixture.h"

namespace {

class MediaApiTest : public MediaFixture {
 protected:
  std::shared_ptr<MediaApi> api() { return c().read(mediaApiProvider); }

  // Starts a download and lets its first request reach the service.
  std::shared_ptr<run_until_detail::Outcome<QByteArray>> startBytes(const QString& id,
                                                                    qint64 size) {
    auto out = std::make_shared<run_until_detail::Outcome<QByteArray>>();
    running.push_back(run_until_detail::drive(api()->bytes(id, size), out));
    EXPECT_TRUE(
        runUntil([&] { return service.count("GET", "/v1/media/" + id.toStdString()) == 1; }));
    return out;
  }
  int getsOf(const std::string& id) { return service.count("GET", "/v1/media/" + id); }
  void pass(std::chrono::milliseconds d) {
    clock->advance(d);
    runUntil([] { return false; }, 30);
  }
  // Moves the clock on in small steps until the download has been asked for n times; each step
  // gives the time-out and the retry it schedules their turns, however busy the machine is.
  bool passUntilGets(const std::string& id, int n, std::chrono::milliseconds most) {
    using namespace std::chrono_literals;
    for (auto moved = std::chrono::milliseconds(0); moved <= most; moved += 100ms) {
      if (runUntil([&] { return getsOf(id) >= n; }, 50)) return getsOf(id) == n;
      clock->advance(100ms);
    }
    return runUntil([&] { return getsOf(id) >= n; }) && getsOf(id) == n;
  }

  std::vector<QCoro::Task<>> running;
};

TEST_F(MediaApiTest, UploadSendsTheSniffedTypeEncodedNameAndConversation) {
  const QByteArray pdf("%PDF-1.4 body");
  const MediaRef stored = await(api()->upload(pdf, QStringLiteral("c 1"), "application/pdf",
                                              QStringLiteral("Résumé final.pdf")));
  const auto sent = service.requestsTo("POST", "/v1/media");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].header("Content-Type"), "application/pdf");
  // The fake service hands the header over decoded; the encoding itself is the component form.
  EXPECT_EQ(sent[0].header("X-Filename"), "Résumé final.pdf");
  EXPECT_EQ(encodePathComponent(QStringLiteral("Résumé final.pdf")),
            "R%C3%A9sum%C3%A9%20final.pdf");
  EXPECT_EQ(sent[0].queryValue("conversationId"), "c 1");
  EXPECT_EQ(sent[0].body, pdf.toStdString());
  EXPECT_EQ(stored.name, QStringLiteral("Résumé final.pdf"));
  EXPECT_EQ(stored.mime, "application/pdf");
  EXPECT_EQ(stored.bytes, pdf.size());
  EXPECT_TRUE(media.holds(stored.id.toStdString()));

  (void)await(api()->upload("a,b", std::nullopt, "text/csv", QString()));
  const auto second = service.requestsTo("POST", "/v1/media");
  EXPECT_FALSE(second[1].hasHeader("X-Filename"));
  EXPECT_TRUE(second[1].query.empty());
}

TEST_F(MediaApiTest, UploadRefusalKeepsItsStatus) {
  service.enqueue("POST", "/v1/media", FakeService::Response::json(415, "{}"));
  try {
    (void)await(api()->upload("x", std::nullopt, "text/plain", "a.txt"));
    FAIL() << "no refusal";
  } catch (const ApiException& e) {
    EXPECT_EQ(e.status(), 415);
  }
}

TEST_F(MediaApiTest, BytesDeleteAndAnIdThatIsNotAPath) {
  media.put("../../x", "x.txt", "text/plain", "hello");
  EXPECT_EQ(await(api()->bytes("../../x")), QByteArray("hello"));
  EXPECT_EQ(service.requests().back().target, "/v1/media/..%2F..%2Fx");
  await(api()->remove("../../x"));
  EXPECT_FALSE(media.holds("../../x"));
}

TEST_F(MediaApiTest, DownloadOverTheLimitIsRefused) {
  media.put("big", "big.pdf", "application/pdf",
            std::string(size_t(MediaRules::kMaxBytes) + 4096, 'x'));
  EXPECT_THROW((void)await(api()->bytes("big")), DownloadRefused);
  media.put("fits", "fits.pdf", "application/pdf", std::string(size_t(MediaRules::kMaxBytes), 'x'));
  EXPECT_EQ(await(api()->bytes("fits")).size(), MediaRules::kMaxBytes);
}

// A 3 MiB file opened from its card waits 60 s for its reply; the same id without a size (a
// picture through the cache) gets the client's 30 s.
TEST_F(MediaApiTest, DownloadDeadlineFollowsTheKnownSize) {
  using namespace std::chrono_literals;
  FakeService::Response held{200, "x", "application/pdf"};
  held.hold = true;
  service.enqueue("GET", "/v1/media/doc", held);
  service.enqueue("GET", "/v1/media/pic", held);
  const auto sized = startBytes("doc", 3 * 1024 * 1024);
  pass(59s);
  EXPECT_EQ(getsOf("doc"), 1);
  pass(1s);
  EXPECT_TRUE(passUntilGets("doc", 2, 700ms));  // the client's first retry, after 600 ms

  const auto plain = startBytes("pic", 0);
  pass(29s);
  EXPECT_EQ(getsOf("pic"), 1);
  pass(1s);
  EXPECT_TRUE(passUntilGets("pic", 2, 700ms));
  service.releaseHeld();
}

}  // namespace

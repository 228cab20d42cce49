// The composer's attachments over the fake service: picked files measured, checked and uploaded
// at once; limits and refusals as sentences; unsent uploads deleted again.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include "features/media/data/media_api.h"
#include "features/media/domain/media_picker.h"
#include "features/media/domain/media_rules.h"
#include "features/media/presentation/providers/media_providers.h"
#include "features/media/presentation/uploading_attachments.h"
#include "media_fixture.h"

namespace {

// Hands back the paths the test chose, or throws what the test chose.
class FakePicker final : public MediaPicker {
 public:
  QCoro::Task<std::optional<QString>> takePhoto() override {
    // Counted before the failure is thrown, so a refused chooser still counts as opened. The
    // exception is kept by the coroutine and reaches the list when it awaits the task.
    ++opened;
    if (failure) std::rethrow_exception(failure);
    co_return paths.isEmpty() ? std::nullopt : std::optional<QString>(paths.first());
  }
  QCoro::Task<QStringList> pickImages(int most) override {
    ++opened;
    asked = most;
    if (failure) std::rethrow_exception(failure);
    // Like a gallery that enforces its limit: no more than most paths ever come back.
    co_return paths.mid(0, most);
  }
  QCoro::Task<QStringList> pickFiles(int most) override {
    ++opened;
    asked = most;
    if (failure) std::rethrow_exception(failure);
    // One path over the limit is let through so that the list can notice the excess. With room for
    // four and five files chosen, all five come back, and the list keeps four and says there are
    // too many.
    co_return paths.mid(0, most + 1);
  }
  QStringList paths;
  std::exception_ptr failure;
  int opened = 0;
  // Stays -1 until a chooser with a limit is opened; taking a photo does not touch it.
  int asked = -1;
};

// A properly encoded picture, because the kind of an attachment has to hold up against its bytes
// and not only its name.
QByteArray png() {
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

QByteArray pdf(qint64 size = 200) {
  QByteArray bytes("%PDF-1.4\n");
  // The nine header bytes count towards the size, so pdf(200) is exactly 200 bytes long. The tests
  // at the size limit rely on this; a size under nine cannot be met.
  bytes.append(QByteArray(size - bytes.size(), 'x'));
  return bytes;
}

class AttachmentsTest : public MediaFixture {
 protected:
  // Shared with the list, so a test can change the paths or the failure after the list has been
  // built.
  std::shared_ptr<FakePicker> picker = std::make_shared<FakePicker>();
  std::unique_ptr<UploadingAttachments> list;
  int fileCount = 0;

  void SetUp() override {
    list = std::make_unique<UploadingAttachments>(
        c().read(mediaApiProvider), c().read(mediaCacheProvider), picker, QStringLiteral("c1"));
  }
  // The deletes that dispose() starts need time to reach the service before the list goes. Sent
  // media stay there, so a test that leaves some waits out the two seconds without failing.
  void TearDown() override {
    if (list) list->dispose();
    settleService();
    list.reset();
  }

  QString file(const QString& name, const QByteArray& bytes) {
    // Each file gets a numbered folder of its own, so equal names never overwrite each other and
    // the attachment keeps the plain name.
    const QString folder = root.path() + "/" + QString::number(fileCount++);
    QDir().mkpath(folder);
    const QString path = folder + "/" + name;
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    return path;
  }
  std::optional<QString> pick(AttachSource source, QStringList paths) {
    picker->paths = std::move(paths);
    return await(list->pick(source));
  }
  QStringList names() const {
    QStringList out;
    for (const DraftAttachment& a : list->items()) out << a.name;
    return out;
  }
  // Uploads go over real HTTP to the fake service: the bound is only a safety net, and one of
  // 20 MiB under a sanitizer on a loaded machine takes longer than the usual five seconds.
  void waitUploads() {
    EXPECT_TRUE(runUntil([this] { return !list->uploading(); }, 60000));
  }
  // Lets every delete reach the service.
  void settleService(size_t expected = 0) {
    // The outcome is not checked here: after two seconds it simply returns, and the caller's own
    // expectations decide.
    runUntil([&] { return media.size() == expected; }, 2000);
  }
};

TEST_F(AttachmentsTest, UploadsAtOnceAndTakeHandsOverInOrder) {
  const QByteArray picture = png();
  EXPECT_EQ(pick(AttachSource::file, {file("photo.png", picture), file("menu.pdf", pdf())}),
            std::nullopt);
  ASSERT_EQ(list->items().size(), 2);
  EXPECT_EQ(list->items()[0].localId, QStringLiteral("a0"));
  EXPECT_EQ(list->items()[1].localId, QStringLiteral("a1"));
  // pick() returns once the files are read and listed, without waiting for the uploads, so the
  // list is busy and not ready at this point.
  EXPECT_TRUE(list->uploading());
  EXPECT_FALSE(list->ready());
  waitUploads();
  ASSERT_TRUE(list->ready());

  // Taking empties the list and keeps the order in which the files were picked.
  const QList<MediaRef> sent = list->take();
  EXPECT_TRUE(list->isEmpty());
  ASSERT_EQ(sent.size(), 2);
  EXPECT_EQ(sent[0].mime, QStringLiteral("image/png"));
  EXPECT_EQ(sent[1].mime, QStringLiteral("application/pdf"));
  EXPECT_EQ(media.size(), 2u);
  // The picture shows in the sent message without a download.
  EXPECT_EQ(c().read(mediaCacheProvider)->peek(sent[0].id), std::optional<QByteArray>(picture));
  // Only the picture is put in the cache; the PDF has nothing to show in the message.
  EXPECT_FALSE(c().read(mediaCacheProvider)->peek(sent[1].id));
  // Sent media are the message's now: disposing deletes nothing.
  list->dispose();
  settleService(2);
  EXPECT_EQ(media.size(), 2u);
}

struct PickCase {
  const char* name;
  std::vector<std::pair<const char*, QByteArray>> files;
  QStringList added;
  std::optional<QString> sentence;
};

class PickRulesTest : public AttachmentsTest, public ::testing::WithParamInterface<PickCase> {};

// A refused file does not stop the ones after it, and only the first refusal is told. In the last
// case both old.doc and a.zip are left out, the sentence is the one for old.doc, and p.jpg is
// still added.
TEST_P(PickRulesTest, AddsWhatTheRulesAcceptAndSaysTheFirstRefusal) {
  QStringList paths;
  for (const auto& [name, bytes] : GetParam().files) paths << file(name, bytes);
  EXPECT_EQ(pick(AttachSource::file, paths), GetParam().sentence);
  EXPECT_EQ(names(), GetParam().added);
  waitUploads();
}

const QString kTooMany = QString::fromUtf8(MediaRules::kTooManyText);

// The limit itself is allowed: kMaxBytes passes and one byte more is refused. The kind cases carry
// real leading bytes followed by filler.
INSTANTIATE_TEST_SUITE_P(
    Picks, PickRulesTest,
    ::testing::Values(PickCase{"FiveFiles",
                               {{"1.pdf", pdf()},
                                {"2.pdf", pdf()},
                                {"3.pdf", pdf()},
                                {"4.pdf", pdf()},
                                {"5.pdf", pdf()}},
                               {"1.pdf", "2.pdf", "3.pdf", "4.pdf"},
                               kTooMany},
                      PickCase{"TooLargeAndAPicture",
                               {{"big.pdf", pdf(MediaRules::kMaxBytes + 1)}, {"p.png", png()}},
                               {"p.png"},
                               QString::fromUtf8(MediaRules::kTooLargeText)},
                      PickCase{"ExactlyTheLimit",
                               {{"edge.pdf", pdf(MediaRules::kMaxBytes)}},
                               {"edge.pdf"},
                               std::nullopt},
                      PickCase{"OldOfficeZipAndJpeg",
                               {{"old.doc",
                                 QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(100, '\0')},
                                {"a.zip", QByteArray("PK\x03\x04", 4) + QByteArray(100, '\1')},
                                {"p.jpg", QByteArray::fromHex("FFD8FFE0") + QByteArray(100, '\2')}},
                               {"p.jpg"},
                               QString::fromUtf8(MediaRules::kOldOfficeText)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AttachmentsTest, TheFourthIsTheLastAndAFullListOpensNoChooser) {
  pick(AttachSource::file, {file("1.pdf", pdf()), file("2.pdf", pdf()), file("3.pdf", pdf())});
  // Three are listed, so there is room for one. The gallery returns just that one, which is why
  // choosing two pictures brings no sentence here.
  EXPECT_EQ(pick(AttachSource::gallery, {file("p.png", png()), file("q.png", png())}),
            std::nullopt);
  EXPECT_EQ(picker->asked, 1);  // the gallery lets one more be chosen
  EXPECT_EQ(names().size(), 4);
  const int opened = picker->opened;
  EXPECT_EQ(pick(AttachSource::file, {file("5.pdf", pdf())}), kTooMany);
  // The full list answers by itself: an unchanged count shows that no chooser was opened.
  EXPECT_EQ(picker->opened, opened);
  waitUploads();
}

// A denied access has a sentence for each source. Any other exception is worded by source too,
// which is why the same runtime error gives one text for the camera and another for files.
TEST_F(AttachmentsTest, PickerFailuresBecomeSentences) {
  picker->failure = std::make_exception_ptr(PickerAccessDenied(AttachSource::camera));
  EXPECT_EQ(pick(AttachSource::camera, {}), QString::fromUtf8(UploadingAttachments::kCameraDenied));
  picker->failure = std::make_exception_ptr(PickerAccessDenied(AttachSource::gallery));
  EXPECT_EQ(pick(AttachSource::gallery, {}),
            QString::fromUtf8(UploadingAttachments::kPhotosDenied));
  picker->failure = std::make_exception_ptr(std::runtime_error("no camera"));
  EXPECT_EQ(pick(AttachSource::camera, {}), QString::fromUtf8(UploadingAttachments::kCameraFailed));
  EXPECT_EQ(pick(AttachSource::file, {}), QString::fromUtf8(UploadingAttachments::kOpenFailed));
  EXPECT_TRUE(list->isEmpty());
  EXPECT_EQ(std::string(PickerAccessDenied(AttachSource::camera).what()),
            "PickerAccessDenied(camera)");
}

struct RefusalCase {
  int status;
  const char* sentence;
};

class UploadRefusalTest : public AttachmentsTest,
                          public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(UploadRefusalTest, MarksTheAttachmentFailedAndARetryCanMendIt) {
  // Copied to a local so that the route handler holds its own value.
  const int status = GetParam().status;
  // Replaces the normal upload route, so every upload in this part is refused with the status
  // under test.
  service.on("POST", "/v1/media", [status](const FakeService::Request&) {
    return FakeService::Response::json(status, "{}");
  });
  pick(AttachSource::file, {file("menu.pdf", pdf())});
  waitUploads();
  ASSERT_EQ(list->items().size(), 1);
  EXPECT_EQ(list->items()[0].status, AttachmentStatus::failed);
  EXPECT_EQ(list->items()[0].error, QString::fromUtf8(GetParam().sentence));
  EXPECT_TRUE(list->anyFailed());
  EXPECT_FALSE(list->ready());

  // Puts the accepting routes back, so the retry of the same attachment can succeed. It keeps its
  // id a0, and its old error must be gone afterwards.
  installMediaRoutes(service, media);
  await(list->retry(QStringLiteral("a0")));
  EXPECT_EQ(list->items()[0].status, AttachmentStatus::ready);
  EXPECT_FALSE(list->items()[0].error);
  // Retrying one that is ready uploads nothing more.
  await(list->retry(QStringLiteral("a0")));
  EXPECT_EQ(media.size(), 1u);
}

// A 413 from the service reads the same as the check made before uploading, and 500 stands for a
// failure without a sentence of its own.
INSTANTIATE_TEST_SUITE_P(Statuses, UploadRefusalTest,
                         ::testing::Values(RefusalCase{429, MediaRules::kTooManyUploadsText},
                                           RefusalCase{413, MediaRules::kTooLargeText},
                                           RefusalCase{415, MediaRules::kWrongKindText},
                                           RefusalCase{500, MediaRules::kUploadFailedText}),
                         [](const auto& info) { return std::to_string(info.param.status); });

// Looks for the DELETE request itself, which shows that the list asked for the removal of this
// very id.
bool deleted(const FakeService& service, const QString& id) {
  for (const FakeService::Request& r : service.requests())
    if (r.method == "DELETE" && r.path == ("/v1/media/" + id).toStdString()) return true;
  return false;
}

TEST_F(AttachmentsTest, RemovedWhileUploadingIsDeletedWhenTheUploadLands) {
  media.holdNextUpload = true;
  pick(AttachSource::file, {file("menu.pdf", pdf()), file("p.png", png())});
  // Both files are stored now, but the answer for a0 is held back, so the list does not yet know
  // the id it would have to delete.
  ASSERT_TRUE(runUntil([this] { return media.size() == 2; }));
  list->remove(QStringLiteral("a0"));
  EXPECT_EQ(names(), QStringList{"p.png"});
  // The answer for the removed a0 arrives only now; the list must still act on it and delete the
  // upload, leaving one medium on the service.
  service.releaseHeld();
  waitUploads();
  settleService(1);
  EXPECT_EQ(media.size(), 1u);
  ASSERT_EQ(list->items().size(), 1);
  EXPECT_EQ(list->items()[0].status, AttachmentStatus::ready);

  // A ready one removed is deleted at once.
  const QString id = list->items()[0].media->id;
  list->remove(QStringLiteral("a1"));
  settleService(0);
  EXPECT_TRUE(deleted(service, id));
}

TEST_F(AttachmentsTest, DisposingDeletesWhatWasUploadedAndNeverSent) {
  pick(AttachSource::file, {file("a.pdf", pdf()), file("b.pdf", pdf())});
  waitUploads();
  ASSERT_EQ(media.size(), 2u);
  // The ids are read while the list is still in use, to be matched with the DELETE requests later.
  const QString first = list->items()[0].media->id;
  const QString second = list->items()[1].media->id;
  list->dispose();
  settleService(0);
  EXPECT_EQ(media.size(), 0u);
  EXPECT_TRUE(deleted(service, first));
  EXPECT_TRUE(deleted(service, second));
  // Once disposed, nothing more changes.
  EXPECT_EQ(pick(AttachSource::file, {file("c.pdf", pdf())}), std::nullopt);
  // Disposing leaves the items as they were, so the count stays at two: the late pick adds nothing
  // and reports nothing.
  EXPECT_EQ(list->items().size(), 2);
}

}  // namespace

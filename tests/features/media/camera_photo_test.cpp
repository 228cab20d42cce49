// "Take a photo" on the desktop: the camera dialog over a fake camera, the photo kept as a JPEG
// in the user's private folder, giving up, refusals and a computer without a camera as the
// attachment list's sentences, and the dialog's pictures in both themes.
#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLinearGradient>
#include <QMediaDevices>
#include <QPainter>
#include <QTest>

#include "core/design/app_theme.h"
#include "core/design/design_context.h"
#include "core/design/pills.h"
#include "features/media/data/media_api.h"
#include "features/media/domain/media_rules.h"
#include "features/media/presentation/providers/media_providers.h"
#include "features/media/presentation/uploading_attachments.h"
#include "features/media/presentation/widgets/attach_source_sheet.h"
#include "media_fixture.h"
#include "media_module/qt_camera_capture.h"
#include "themed_shots.h"

namespace {

// What the fake cameras of one test went through.
struct CameraLog {
  int opened = 0;
  int started = 0;
  int captures = 0;
  // Counted in the camera's destructor, so it catches up with opened only once the owner has
  // really let the camera go.
  int closed = 0;
};

// A live picture that is a painted gradient.
class PaintedPicture : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QLinearGradient sky(0, 0, 0, height());
    sky.setColorAt(0, QColor(0x7FB3D5));
    sky.setColorAt(1, QColor(0xF5CBA7));
    p.fillRect(rect(), sky);
  }
};

// A camera whose answers the test gives: ready at once or later, a picture or a failure.
class FakeCamera final : public CameraCapture {
 public:
  // The log is held by reference and written again in the destructor, so it must outlive the
  // camera.
  explicit FakeCamera(CameraLog& log) : log_(log) { ++log_.opened; }
  ~FakeCamera() override { ++log_.closed; }

  // The picture is handed out once; a second call, or a test that set none, gets null.
  QWidget* takeViewfinder() override { return std::exchange(picture, nullptr); }
  // With readyAtStart the signal fires inside start(), so only a listener connected before that
  // call hears it.
  void start() override {
    ++log_.started;
    if (readyAtStart) emit readyChanged(true);
  }
  // The count goes up before any answer, so held and failed captures are counted too. holdCapture
  // is looked at first and wins over a failure that is also set.
  void capture() override {
    ++log_.captures;
    if (holdCapture) return;
    if (failure)
      emit failed(failure->first, failure->second);
    else
      emit captured(shot);
  }

  bool readyAtStart = true;
  bool holdCapture = false;  // the test answers the capture itself
  QImage shot;
  // The error code first, then the text that goes with it.
  std::optional<std::pair<QString, QString>> failure;
  QWidget* picture = nullptr;

 private:
  CameraLog& log_;
};

QImage testShot() {
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(QColor(0x2E86C1));
  return image;
}

class CameraPhotoTest : public MediaFixture {
 protected:
  // Declared before the window and the list, so it is destroyed after them: a camera still held by
  // a dialog writes to it while closing.
  CameraLog log;
  // How each camera the picker opens is set up.
  std::function<void(FakeCamera&)> setUpCamera = [](FakeCamera& camera) {
    camera.shot = testShot();
  };
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  std::unique_ptr<UploadingAttachments> list;

  void SetUp() override {
    window->resize(480, 900);
    // The provider scope and the theme are in place before the window is shown, so a dialog opened
    // over it finds both.
    ProviderScope::attach(window.get(), c());
    AppTheme::light().applyTo(window.get());
    window->show();
    // The picker is handed no window, while dialog() searches this one, so the tests depend on the
    // dialog opening here. The wait for activation is bounded and its result dropped, so a
    // platform that never activates the window costs one second and fails nothing by itself.
    QApplication::setActiveWindow(window.get());
    (void)QTest::qWaitForWindowActive(window.get(), 1000);
  }
  // Disposing starts the deletes of unsent uploads, and the list is kept until the service is
  // empty or two seconds have passed. The scope is detached while the window still exists, and
  // settle() then runs the deletions that were only posted.
  void TearDown() override {
    if (list) list->dispose();
    runUntil([this] { return media.size() == 0; }, 2000);
    list.reset();
    ProviderScope::detach(window.get());
    window.reset();
    settle();
  }
  static void settle() {
    // processEvents() alone does not carry out deleteLater(), so the deferred deletes are sent
    // explicitly first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }

  // Every call builds a new camera and runs setUpCamera as it is at that moment, before the picker
  // sees the camera. A test may therefore replace setUpCamera until the photo is asked for.
  CameraOpener fakeOpener() {
    return [this]() -> std::unique_ptr<CameraCapture> {
      auto camera = std::make_unique<FakeCamera>(log);
      setUpCamera(*camera);
      return camera;
    };
  }
  std::shared_ptr<FileDialogMediaPicker> picker(CameraOpener opener) {
    return std::make_shared<FileDialogMediaPicker>(c().read(privateFilesProvider),
                                                   std::move(opener));
  }
  // Gives null when the topmost overlay is something else, or is a camera dialog that has closed
  // but has not been deleted yet, so a test never acts on a finished dialog.
  CameraDialog* dialog() {
    auto* open = qobject_cast<CameraDialog*>(ModalOverlay::topmost(window.get()));
    return open && !open->isClosed() ? open : nullptr;
  }
  // Runs the task, doing `act` once to the dialog as soon as it is up.
  template <class T>
  T withDialog(QCoro::Task<T> task, const std::function<void(CameraDialog&)>& act) {
    bool acted = false;
    return await(std::move(task), [&] {
      if (CameraDialog* open = dialog(); open && !acted) {
        // Set before act runs: act may spin the event loop, as Gallery does through settle(), and
        // a nested pass must not act a second time.
        acted = true;
        act(*open);
      }
    });
  }
  static void takePicture(CameraDialog& open) {
    // A disabled button ignores the click, and the photo would then never come; the check names
    // that cause at once.
    ASSERT_TRUE(open.captureButton()->isEnabled());
    QTest::mouseClick(open.captureButton(), Qt::LeftButton);
  }
  QStringList privateFiles() {
    return QDir(c().read(privateFilesProvider)->folder()).entryList(QDir::Files);
  }
  // Goes through the attachment list and not the picker alone, so the result is the list's
  // sentence, or nothing when there is nothing to tell. Each call starts with a fresh list.
  std::optional<QString> pick(CameraOpener opener, const std::function<void(CameraDialog&)>& act) {
    list = std::make_unique<UploadingAttachments>(c().read(mediaApiProvider),
                                                  c().read(mediaCacheProvider),
                                                  picker(std::move(opener)), QStringLiteral("c1"));
    return withDialog(list->pick(AttachSource::camera), act);
  }
};

// The mask drops the file type and keeps the permission bits, so the result compares directly with
// 0600 or 0700. A path that cannot be read gives -1, which equals no mode.
int modeOf(const QString& path) {
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) return -1;
  return int(info.st_mode & 07777);
}

TEST_F(CameraPhotoTest, ThePhotoIsAJpegOfOursInThePrivateFolder) {
  auto photos = picker(fakeOpener());
  // Nothing looks for a camera before the user asks for a photo.
  EXPECT_EQ(log.opened, 0);

  const std::optional<QString> path = withDialog(photos->takePhoto(), takePicture);
  ASSERT_TRUE(path);
  const QFileInfo file(*path);
  const QString folder = c().read(privateFilesProvider)->folder();
  EXPECT_EQ(file.absolutePath(), folder);
  EXPECT_TRUE(file.fileName().startsWith("photo-")) << file.fileName().toStdString();
  EXPECT_TRUE(file.fileName().endsWith(".jpg"));
  // Only the owner may read or write the photo, and only the owner may enter its folder.
  EXPECT_EQ(modeOf(*path), 0600);
  EXPECT_EQ(modeOf(folder), 0700);

  QFile saved(*path);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  const QByteArray bytes = saved.readAll();
  EXPECT_EQ(MediaRules::sniffMime(bytes, file.fileName()), QStringLiteral("image/jpeg"));
  // JPEG is lossy, so the pixels may differ from the shot; only the 64 by 48 size has to survive.
  EXPECT_EQ(QImage::fromData(bytes).size(), testShot().size());

  // One picture was taken, and the camera went with the dialog.
  settle();
  EXPECT_EQ(log.opened, 1);
  EXPECT_EQ(log.started, 1);
  EXPECT_EQ(log.captures, 1);
  EXPECT_EQ(log.closed, 1);
  EXPECT_EQ(dialog(), nullptr);
  // A second photo gets a name of its own.
  const std::optional<QString> second = withDialog(photos->takePhoto(), takePicture);
  ASSERT_TRUE(second);
  EXPECT_NE(*second, *path);
}

TEST_F(CameraPhotoTest, APhotoBecomesOneAttachmentAndItsFileIsNotKept) {
  // No sentence means no refusal, but giving up returns the same, so the item count below is what
  // proves that the photo arrived.
  EXPECT_EQ(pick(fakeOpener(), takePicture), std::nullopt);
  ASSERT_EQ(list->items().size(), 1);
  const DraftAttachment& photo = list->items()[0];
  EXPECT_EQ(photo.mime, QStringLiteral("image/jpeg"));
  EXPECT_TRUE(photo.name.startsWith("photo-") && photo.name.endsWith(".jpg"));
  EXPECT_EQ(QImage::fromData(photo.content).size(), testShot().size());
  // Read into the list, the private copy goes.
  EXPECT_EQ(privateFiles(), QStringList());
  ASSERT_TRUE(runUntil([this] { return !list->uploading(); }));
  EXPECT_EQ(list->items()[0].status, AttachmentStatus::ready);
}

TEST_F(CameraPhotoTest, TheCaptureButtonWaitsForTheCameraAndThePictureForItsFrames) {
  auto* picture = new PaintedPicture;
  FakeCamera* camera = nullptr;
  // The camera answers nothing by itself here, and its pointer is kept so that the test can send
  // each signal in turn. The pointer is good only while the dialog holds the camera.
  setUpCamera = [&](FakeCamera& c) {
    c.readyAtStart = false;
    c.holdCapture = true;
    c.picture = picture;
    camera = &c;
  };
  const std::optional<QString> path =
      withDialog(picker(fakeOpener())->takePhoto(), [&](CameraDialog& open) {
        EXPECT_FALSE(open.captureButton()->isEnabled());
        EXPECT_FALSE(open.viewfinder()->isLive());
        EXPECT_FALSE(picture->isVisible());
        // Frames and readiness are separate signals: the first shows the picture, the second
        // enables the button.
        emit camera->framesArriving();
        EXPECT_TRUE(open.viewfinder()->isLive());
        EXPECT_TRUE(picture->isVisible());
        emit camera->readyChanged(true);
        ASSERT_TRUE(open.captureButton()->isEnabled());
        QTest::mouseClick(open.captureButton(), Qt::LeftButton);
        // One click is one picture: the button stays off until the camera answers.
        EXPECT_FALSE(open.captureButton()->isEnabled());
        // This click meets a disabled button, which is why the log must still show one capture at
        // the end.
        QTest::mouseClick(open.captureButton(), Qt::LeftButton);
        // The held answer arrives now and lets takePhoto() finish with a path.
        emit camera->captured(testShot());
      });
  ASSERT_TRUE(path);
  EXPECT_TRUE(QFileInfo::exists(*path));
  EXPECT_EQ(log.captures, 1);
}

struct GiveUpCase {
  const char* name;
  std::function<void(CameraDialog&)> act;
};

// The fixture is already a gtest Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class GiveUpTest : public CameraPhotoTest, public ::testing::WithParamInterface<GiveUpCase> {};

// Giving up is no error, so there is no sentence to show. The camera was opened all the same, and
// it must be closed once the posted deletions have run.
TEST_P(GiveUpTest, GivesNothingAndKeepsNothing) {
  EXPECT_EQ(pick(fakeOpener(), GetParam().act), std::nullopt);
  EXPECT_TRUE(list->isEmpty());
  EXPECT_EQ(log.captures, 0);
  EXPECT_EQ(privateFiles(), QStringList());
  settle();
  EXPECT_EQ(log.closed, 1);
}

std::vector<GiveUpCase> giveUps() {
  return {
      {"CancelButton",
       [](CameraDialog& open) { QTest::mouseClick(open.cancelButton(), Qt::LeftButton); }},
      {"Escape", [](CameraDialog& open) { QTest::keyClick(&open, Qt::Key_Escape); }},
      {"TapOutside",
       [](CameraDialog& open) {
         // The click goes to the overlay itself, four pixels in from its top left corner, where
         // the card does not reach.
         QTest::mouseClick(&open, Qt::LeftButton, {}, {4, 4});
       }},
  };
}

// The case name becomes part of the test name, and gtest takes only letters, digits and
// underscores there, so the names have no spaces.
INSTANTIATE_TEST_SUITE_P(Ways, GiveUpTest, ::testing::ValuesIn(giveUps()),
                         [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
  const char* name;
  const char* code;
  const char* sentence;
};

class CameraFailureTest : public CameraPhotoTest,
                          public ::testing::WithParamInterface<FailureCase> {};

// The button is clicked as usual but the camera answers with a failure. The code alone picks the
// sentence; the text "it broke" does not reach the user.
TEST_P(CameraFailureTest, BecomesTheCameraSentence) {
  // The lambda needs no capture because GetParam() is static.
  setUpCamera = [](FakeCamera& camera) {
    camera.failure = std::pair(QString::fromUtf8(GetParam().code), QStringLiteral("it broke"));
  };
  EXPECT_EQ(pick(fakeOpener(), takePicture), QString::fromUtf8(GetParam().sentence));
  EXPECT_TRUE(list->isEmpty());
  EXPECT_EQ(privateFiles(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Codes, CameraFailureTest,
                         ::testing::Values(FailureCase{"Refused", CameraCapture::kAccessDenied,
                                                       UploadingAttachments::kCameraDenied},
                                           FailureCase{"Broken", CameraCapture::kCameraFailed,
                                                       UploadingAttachments::kCameraFailed}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraPhotoTest, NoCameraSaysTheCameraCouldNotOpen) {
  const auto none = []() -> std::unique_ptr<CameraCapture> { return nullptr; };
  // The callback runs only if a dialog appears, so reaching it is the failure: a null camera must
  // end the task before any dialog, with the same sentence as a broken camera.
  EXPECT_EQ(pick(none, [](CameraDialog&) { ADD_FAILURE() << "a dialog without a camera"; }),
            QString::fromUtf8(UploadingAttachments::kCameraFailed));
  EXPECT_TRUE(list->isEmpty());
}

TEST_F(CameraPhotoTest, TheDesktopWithoutACameraSaysTheCameraCouldNotOpen) {
  // With a real device the opener would return a camera and a dialog would come up, so this can
  // only be checked on a machine that has none.
  if (!QMediaDevices::videoInputs().isEmpty()) GTEST_SKIP() << "this computer has a camera";
  EXPECT_EQ(openQtCamera(), nullptr);
  EXPECT_EQ(pick(openQtCamera, [](CameraDialog&) { ADD_FAILURE() << "a dialog"; }),
            QString::fromUtf8(UploadingAttachments::kCameraFailed));
}

struct ErrorTextCase {
  const char* text;
  const char* code;
};

class CameraErrorCodeTest : public ::testing::TestWithParam<ErrorTextCase> {};

// The decision rests on the wording: "Permission denied", "not permitted" and "access denied"
// count as refusals. A busy device, or an error without text, is an ordinary camera failure.
TEST_P(CameraErrorCodeTest, ARefusalByTheSystemIsAccessDenied) {
  EXPECT_EQ(cameraErrorCode(QString::fromUtf8(GetParam().text)),
            QString::fromUtf8(GetParam().code));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CameraErrorCodeTest,
    ::testing::Values(
        ErrorTextCase{"Could not open device '/dev/video0' for reading and writing: Permission "
                      "denied",
                      CameraCapture::kAccessDenied},
        ErrorTextCase{"Operation not permitted", CameraCapture::kAccessDenied},
        ErrorTextCase{"Camera access denied", CameraCapture::kAccessDenied},
        ErrorTextCase{"Device '/dev/video0' is busy: Device or resource busy",
                      CameraCapture::kCameraFailed},
        ErrorTextCase{"", CameraCapture::kCameraFailed}));

// The dialog while the camera starts: the waiting state where the picture goes, and the capture
// button off; then with the camera's picture.
TEST_F(CameraPhotoTest, Gallery) {
  auto* picture = new PaintedPicture;
  FakeCamera* camera = nullptr;
  setUpCamera = [&](FakeCamera& c) {
    c.readyAtStart = false;
    c.picture = picture;
    camera = &c;
  };
  withDialog(picker(fakeOpener())->takePhoto(), [&](CameraDialog& open) {
    // Taken before any signal is sent, so both themes show the waiting state; the second pair
    // follows the frames and the readiness.
    shootBothThemes(*window, QStringLiteral("camera-dialog"), [] { settle(); });
    emit camera->framesArriving();
    emit camera->readyChanged(true);
    shootBothThemes(*window, QStringLiteral("camera-dialog-live"), [] { settle(); });
    // No photo is taken here, so dismissing the dialog is what ends the task and lets withDialog()
    // return.
    open.dismiss();
  });
}

}  // namespace

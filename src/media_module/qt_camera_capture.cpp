/*
 * Connects a camera, a still capture and a preview widget through one capture session and passes
 * their signals on as those of CameraCapture. start sets the camera running, readiness and the
 * first frame are then announced, and capture delivers its photo later through captured. Errors
 * from the camera and the still capture, and an early capture, all end in fail, which adds a code
 * to the text.
 */
#include "media_module/qt_camera_capture.h"

#include <QCameraDevice>
#include <QMediaDevices>
#include <QVideoSink>
#include <QVideoWidget>

QtCameraCapture::QtCameraCapture(const QCameraDevice& device)
    : camera_(device), viewfinder_(new QVideoWidget) {
  // Fills the whole widget and crops what overflows, instead of leaving bars at the sides.
  viewfinder_->setAspectRatioMode(Qt::KeepAspectRatioByExpanding);
  session_.setCamera(&camera_);
  session_.setImageCapture(&still_);
  session_.setVideoOutput(viewfinder_.data());
  connect(&camera_, &QCamera::errorOccurred, this,
          [this](QCamera::Error, const QString& message) { fail(message); });
  connect(&still_, &QImageCapture::errorOccurred, this,
          [this](int, QImageCapture::Error, const QString& message) { fail(message); });
  connect(&still_, &QImageCapture::readyForCaptureChanged, this, &CameraCapture::readyChanged);
  connect(&still_, &QImageCapture::imageCaptured, this,
          [this](int, const QImage& photo) { emit captured(photo); });
  connect(viewfinder_->videoSink(), &QVideoSink::videoFrameChanged, this,
          [this](const QVideoFrame& frame) {
            // Announces only the first valid frame; the flag is not reset, so framesArriving is
            // emitted at most once per object.
            if (framesSeen_ || !frame.isValid()) return;
            framesSeen_ = true;
            emit framesArriving();
          });
}

// The session is detached from the widget before the widget may be deleted. A widget that was
// taken belongs to the taker, who may already have destroyed it; the QPointer is then null.
QtCameraCapture::~QtCameraCapture() {
  camera_.stop();
  session_.setVideoOutput(nullptr);
  if (!viewfinderTaken_) delete viewfinder_.data();
}

QWidget* QtCameraCapture::takeViewfinder() {
  // Ownership passes to the caller on the first call, so a second call gets null rather than a
  // widget with two owners.
  if (viewfinderTaken_) return nullptr;
  viewfinderTaken_ = true;
  return viewfinder_.data();
}

void QtCameraCapture::start() { camera_.start(); }

void QtCameraCapture::capture() {
  if (!still_.isReadyForCapture()) {
    fail(QStringLiteral("the camera is not ready"));
    return;
  }
  // Returns at once; the picture or an error arrives later through the signals connected in the
  // constructor.
  still_.capture();
}

void QtCameraCapture::fail(const QString& message) {
  emit failed(cameraErrorCode(message), message);
}

std::unique_ptr<CameraCapture> openQtCamera() {
  if (QMediaDevices::videoInputs().isEmpty()) return nullptr;
  const QCameraDevice device = QMediaDevices::defaultVideoInput();
  if (device.isNull()) return nullptr;
  return std::make_unique<QtCameraCapture>(device);
}

QString cameraErrorCode(const QString& message) {
  // Qt passes the system's words on: EACCES and EPERM read like these wherever it reports them.
  static const QStringList refusals = {QStringLiteral("permission denied"),
                                       QStringLiteral("not permitted"),
                                       QStringLiteral("access denied")};
  // Matches part of the text in any case: "Operation not permitted" contains "not permitted" and
  // gives kAccessDenied, while "Device busy" matches nothing and gives kCameraFailed.
  for (const QString& refusal : refusals)
    if (message.contains(refusal, Qt::CaseInsensitive))
      return QString::fromUtf8(CameraCapture::kAccessDenied);
  return QString::fromUtf8(CameraCapture::kCameraFailed);
}

#pragma once

#include <QCamera>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QPointer>

#include "features/media/presentation/widgets/camera_dialog.h"

class QCameraDevice;
class QVideoWidget;

// The desktop's camera over Qt Multimedia: the camera, a still-picture capture and a video widget
// as the viewfinder, in one capture session.
class QtCameraCapture final : public CameraCapture {
  Q_OBJECT
 public:
  explicit QtCameraCapture(const QCameraDevice& device);
  ~QtCameraCapture() override;

  QWidget* takeViewfinder() override;
  void start() override;
  void capture() override;

 private:
  void fail(const QString& message);

  QCamera camera_;
  QImageCapture still_;
  QPointer<QVideoWidget> viewfinder_;
  bool viewfinderTaken_ = false;
  bool framesSeen_ = false;
  // Last, so it lets go of the camera, the capture and the viewfinder before they go.
  QMediaCaptureSession session_;
};

// The default camera, or null when the computer has none. The media devices are first asked here.
std::unique_ptr<CameraCapture> openQtCamera();

// The code of a camera failure from the text Qt reports it with: a refusal by the operating
// system is CameraCapture::kAccessDenied, anything else CameraCapture::kCameraFailed.
QString cameraErrorCode(const QString& message);

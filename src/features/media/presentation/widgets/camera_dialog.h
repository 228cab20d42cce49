#pragma once

#include <qcoro/qcorotask.h>

#include <QImage>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "core/widgets/modal_overlay.h"

class PillButton;

// One opened camera, as the photo dialog drives it. The desktop's runs over Qt Multimedia
// (QtCameraCapture); tests put a fake in its place, so nothing here needs a camera.
class CameraCapture : public QObject {
  Q_OBJECT
 public:
  // The code of a camera the operating system refused; any other failure has kCameraFailed.
  static constexpr auto kAccessDenied = "camera_access_denied";
  static constexpr auto kCameraFailed = "camera_failed";

  // The live picture, handed over once to the dialog, which shows it from the first frame on;
  // null when this camera has none to show.
  virtual QWidget* takeViewfinder() = 0;
  // Starts the camera; readyChanged, framesArriving or failed follow.
  virtual void start() = 0;
  // Takes one still picture: captured or failed follows.
  virtual void capture() = 0;

 signals:
  // Whether a picture can be taken now.
  void readyChanged(bool ready);
  // The first frame has reached the viewfinder.
  void framesArriving();
  void captured(const QImage& photo);
  void failed(const QString& code, const QString& message);
};

// Opens the computer's default camera, or gives null when it has none. Called only once the
// user asked for a photo: looking for cameras is slow.
using CameraOpener = std::function<std::unique_ptr<CameraCapture>()>;

// Made by the media module: the computer's default camera (QtCameraCapture), owned by the caller,
// or null when it has none.
extern "C" CameraCapture* brivoOpenCamera();

// The desktop's camera opener: the media module's camera, opened on first use. Throws when the
// module cannot be opened.
std::unique_ptr<CameraCapture> openDesktopCamera();

// How the photo dialog ended: a picture, nothing (the user gave up) or a failure's code.
struct CameraOutcome {
  QImage photo;  // null when none was taken
  std::optional<QString> errorCode;
  QString errorMessage;
};

// The area the live picture fills, 4:3; until the first frame it shows the waiting state.
class Viewfinder : public QWidget {
  Q_OBJECT
 public:
  explicit Viewfinder(QWidget* parent = nullptr);

  // The camera's picture, kept hidden until showPicture.
  void setPicture(QWidget* picture);
  void showPicture();
  bool isLive() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return width * 3 / 4; }
  QSize sizeHint() const override { return {352, 264}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  QWidget* waiting_;
  QPointer<QWidget> picture_;
};

// "Take a photo": the camera's live picture over the window, with "Cancel" and "Take photo"
// (keys "camera-cancel", "camera-capture"). The capture button waits for the camera to be ready.
// Dismissing the dialog is giving up; the camera stops when the dialog goes.
class CameraDialog : public ModalOverlay {
  Q_OBJECT
 public:
  CameraDialog(QWidget* window, std::unique_ptr<CameraCapture> camera,
               std::function<void(CameraOutcome)> done);
  ~CameraDialog() override;

  PillButton* captureButton() const { return capture_; }
  PillButton* cancelButton() const { return cancel_; }
  Viewfinder* viewfinder() const { return viewfinder_; }

 protected:
  QWidget* panel() const override { return panel_; }
  void layoutPanel() override;

 private:
  void end(CameraOutcome outcome);

  QWidget* panel_;
  Viewfinder* viewfinder_;
  PillButton* cancel_;
  PillButton* capture_;
  std::unique_ptr<CameraCapture> camera_;
  std::function<void(CameraOutcome)> done_;
};

// Shows the dialog over the window and gives how it ended.
QCoro::Task<CameraOutcome> runCameraDialog(QWidget* window, std::unique_ptr<CameraCapture> camera);

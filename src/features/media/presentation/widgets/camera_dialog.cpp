/*
 * Runs the dialog that takes one photo and turns whatever ends it into a single CameraOutcome: a
 * picture, a failure or nothing. The camera's signals drive it: readiness switches the capture
 * button, the first frames reveal the live picture, and a photo or a failure goes to end(). The
 * callback done_ is emptied as it is called, so the outcome is reported at most once.
 * runCameraDialog makes this awaitable.
 */
#include "features/media/presentation/widgets/camera_dialog.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/design_utils.h"
#include "core/design/pills.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/modal_result.h"
#include "core/widgets/state_views.h"

namespace {

constexpr qreal kViewfinderRadius = 16;
constexpr qreal kButtonHeight = 44;

}  // namespace

Viewfinder::Viewfinder(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Without this flag the layout would not ask heightForWidth, and the area would lose its 4:3
  // shape.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  waiting_ = new EmptyView(QStringLiteral("Starting the camera…"), std::nullopt,
                           BrivoPose::searching, this);
  waiting_->setObjectName(QStringLiteral("camera-waiting"));
}

void Viewfinder::setPicture(QWidget* picture) {
  picture_ = picture;
  if (!picture_) return;
  // The viewfinder now owns the picture. The guarded pointer still notices if the camera deletes
  // it first.
  picture_->setParent(this);
  picture_->setGeometry(rect());
  // Hidden explicitly, because a child that wasn't would appear together with its parent, before
  // the first frame.
  picture_->hide();
}

void Viewfinder::showPicture() {
  // A camera without a live picture leaves the waiting state in place.
  if (!picture_) return;
  picture_->setGeometry(rect());
  picture_->show();
  waiting_->hide();
}

bool Viewfinder::isLive() const { return picture_ && !picture_->isHidden(); }

void Viewfinder::resizeEvent(QResizeEvent*) {
  // Both fill the area; no layout, so the area keeps its 4:3 whatever they would ask for.
  waiting_->setGeometry(rect());
  if (picture_) picture_->setGeometry(rect());
}

void Viewfinder::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(roundedPath(QRectF(rect()), kViewfinderRadius), AppPalette::of(this).cardHigh);
}

CameraDialog::CameraDialog(QWidget* window, std::unique_ptr<CameraCapture> camera,
                           std::function<void(CameraOutcome)> done)
    : ModalOverlay(window),
      panel_(new DialogPanel(this)),
      camera_(std::move(camera)),
      done_(std::move(done)) {
  setObjectName(QStringLiteral("camera-dialog"));
  auto* column = dialogColumn(panel_, QStringLiteral("Take a photo"));
  column->addSpacing(16);
  viewfinder_ = new Viewfinder(panel_);
  viewfinder_->setObjectName(QStringLiteral("camera-viewfinder"));
  column->addWidget(viewfinder_);
  column->addSpacing(24);
  auto* actions = new QHBoxLayout;
  actions->setSpacing(12);
  cancel_ = new OutlinePill(
      QStringLiteral("Cancel"), [this] { dismiss(); },
      {.height = kButtonHeight, .key = QStringLiteral("camera-cancel")}, panel_);
  capture_ = new InkPill(
      QStringLiteral("Take photo"),
      [this] {
        if (isClosed()) return;
        // One picture: the button stays off until the camera answers.
        capture_->setEnabled(false);
        camera_->capture();
      },
      {.icon = BrivoIcon::photoCamera,
       .height = kButtonHeight,
       .key = QStringLiteral("camera-capture")},
      panel_);
  capture_->setEnabled(false);
  actions->addWidget(cancel_);
  actions->addWidget(capture_);
  column->addLayout(actions);

  // Without a picture the dialog still works, since the capture button depends on readyChanged
  // alone.
  if (QWidget* picture = camera_->takeViewfinder()) {
    picture->setObjectName(QStringLiteral("camera-picture"));
    viewfinder_->setPicture(picture);
  }
  connect(camera_.get(), &CameraCapture::readyChanged, this,
          [this](bool ready) { capture_->setEnabled(ready); });
  connect(camera_.get(), &CameraCapture::framesArriving, this,
          [this] { viewfinder_->showPicture(); });
  connect(camera_.get(), &CameraCapture::captured, this,
          [this](const QImage& photo) { end(CameraOutcome{.photo = photo}); });
  connect(camera_.get(), &CameraCapture::failed, this,
          [this](const QString& code, const QString& message) {
            end(CameraOutcome{.errorCode = code, .errorMessage = message});
          });
  // Giving up reports an empty outcome, unless end() has already taken the callback.
  setDismissal([this] {
    if (auto d = std::exchange(done_, {})) d(CameraOutcome{});
  });
  show();
  // Started last: a camera that fails at once then finds its signals connected and the dialog
  // complete.
  camera_->start();
}

CameraDialog::~CameraDialog() {
  // Must happen in this body, while done_ and the camera still exist. The members are destroyed
  // before the base class's destructor runs.
  dismissOnTeardown();
  // The camera stops before the picture it draws into goes.
  camera_.reset();
}

void CameraDialog::end(CameraOutcome outcome) {
  if (isClosed()) return;
  // Later signals are cut off, so a failure that follows the photo can't end the dialog again.
  disconnect(camera_.get(), nullptr, this, nullptr);
  // The outcome is delivered before the dialog closes, and with done_ empty the dismissal has
  // nothing left to report.
  if (auto d = std::exchange(done_, {})) d(std::move(outcome));
  finish();
}

void CameraDialog::layoutPanel() { placeDialog(this, panel_); }

QCoro::Task<CameraOutcome> runCameraDialog(QWidget* window, std::unique_ptr<CameraCapture> camera) {
  // A missing window or camera becomes an ordinary failed outcome, so callers have one path for
  // failures.
  if (!window || !camera)
    co_return CameraOutcome{.errorCode = QString::fromUtf8(CameraCapture::kCameraFailed),
                            .errorMessage = QStringLiteral("nowhere to show the camera")};
  ResultSlot<CameraOutcome> outcome;
  // The dialog answers only through the setter. The slot lives in this coroutine's frame, which
  // lasts for as long as the await is pending.
  new CameraDialog(window, std::move(camera), outcome.setter());
  co_return co_await outcome.wait();
}

/*
 * Lets the user choose where an attachment comes from and then fetches it. The sheet's rows give
 * an AttachSource, and FileDialogMediaPicker turns a request for a photo, pictures or documents
 * into file paths, through the camera dialog or the system's file dialogs. Picked files come back
 * as the paths the user chose, while a photo exists only in memory until it is encoded and written
 * to the private files. Giving up yields an empty result, and a camera failure throws. The
 * provider and the binding at the end join these parts for the composer.
 */
#include "features/media/presentation/widgets/attach_source_sheet.h"

#include <QApplication>
#include <QBuffer>
#include <QFileDialog>
#include <QImageWriter>
#include <QPointer>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <stdexcept>

#include "core/design/brivo_icons.h"
#include "core/widgets/brivo_sheet.h"
#include "core/widgets/page_layout.h"
#include "features/media/data/media_module.h"
#include "features/media/data/private_files.h"
#include "features/media/presentation/providers/media_providers.h"
#include "features/media/presentation/uploading_attachments.h"

namespace {

// JPEG quality on Qt's scale of 0 to 100.
constexpr int kPhotoQuality = 90;

struct SourceRow {
  AttachSource source;
  const char* title;
  BrivoIcon icon;
};

// The rows appear in this order. The contact row is the one buildAttachSourceContent may leave
// out.
constexpr SourceRow kRows[] = {
    {AttachSource::camera, "Take a photo", BrivoIcon::photoCamera},
    {AttachSource::gallery, "Add from gallery", BrivoIcon::photoLibrary},
    {AttachSource::file, "Add a file", BrivoIcon::attachFile},
    {AttachSource::contact, "Share a contact", BrivoIcon::group},
};

// An empty string, when the platform names no such folder, leaves the starting place to the file
// dialog.
QString startFolder(QStandardPaths::StandardLocation where) {
  const QStringList places = QStandardPaths::standardLocations(where);
  return places.isEmpty() ? QString() : places.first();
}

// Trims only a longer list: resizing 3 paths to 5 would add two empty ones.
QStringList firstOf(QStringList paths, int count) {
  if (paths.size() > count) paths.resize(count);
  return paths;
}

// The active window, or else the first one on screen: the camera's dialog lies over it.
QWidget* windowForDialogs() {
  if (QWidget* active = QApplication::activeWindow()) return active;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible() && top->isWindow()) return top;
  // Nothing is on screen. takePhoto reports this as an error instead of opening a dialog without a
  // window.
  return nullptr;
}

// Encodes in memory. The buffer writes straight into bytes, so they are complete as soon as the
// writer succeeds, and a failed write throws instead of handing back a partial picture.
QByteArray jpegOf(const QImage& photo) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(kPhotoQuality);
  if (!writer.write(photo))
    throw std::runtime_error("the photo could not be saved: " + writer.errorString().toStdString());
  return bytes;
}

}  // namespace

// The content is returned without a parent, so the caller must place it in one or delete it.
QWidget* buildAttachSourceContent(bool offerContact, std::function<void(AttachSource)> chosen) {
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("attach-sources"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 8);
  column->setSpacing(4);
  for (const SourceRow& row : kRows) {
    if (row.source == AttachSource::contact && !offerContact) continue;
    const AttachSource source = row.source;
    auto* link = new LinkRow(
        QString::fromUtf8(row.title), {},
        [chosen, source] {
          // Calling an empty std::function would throw, so content built without a callback just
          // ignores taps.
          if (chosen) chosen(source);
        },
        new IconView(row.icon, 26));
    link->setObjectName(QStringLiteral("attach-") + attachSourceName(source));
    link->titleText()->setTextStyle(TextStyle{.size = 17});
    column->addWidget(link);
  }
  return content;
}

QCoro::Task<std::optional<AttachSource>> showAttachSourceSheet(QWidget* context,
                                                               bool offerContact) {
  if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
  // Named, not a temporary: GCC 12 destroys a lambda converted to std::function inside a
  // co_await expression twice.
  const BrivoSheet::Builder builder = [offerContact](BrivoSheet& sheet) {
    // The rows' callbacks hold a guarded pointer, which turns null once the sheet is destroyed, so
    // a late tap pops nothing.
    QPointer<BrivoSheet> owner(&sheet);
    return buildAttachSourceContent(offerContact, [owner](AttachSource source) {
      if (owner) owner->popWith(source);
    });
  };
  co_return co_await showBrivoSheet<AttachSource>(context, builder);
}

FileDialogMediaPicker::FileDialogMediaPicker(std::shared_ptr<PrivateFiles> files,
                                             CameraOpener openCamera)
    : files_(std::move(files)), openCamera_(std::move(openCamera)) {}

// Nothing after the co_await touches the picker itself, so it may be destroyed while the dialog is
// open. Keep it that way when adding steps.
QCoro::Task<std::optional<QString>> FileDialogMediaPicker::takePhoto() {
  QWidget* window = windowForDialogs();
  if (!window) throw std::runtime_error("no window to show the camera in");
  // A missing opener and an opener that finds no camera both end in the same error below.
  std::unique_ptr<CameraCapture> camera = openCamera_ ? openCamera_() : nullptr;
  if (!camera) throw std::runtime_error("no camera on this computer");
  // A copy in the coroutine's frame keeps the private files alive until the photo is written.
  const auto files = files_;
  const CameraOutcome outcome = co_await runCameraDialog(window, std::move(camera));
  // Refused access has its own exception type and must be tested first, because the general check
  // below matches every error code, this one included.
  if (outcome.errorCode == QString::fromUtf8(CameraCapture::kAccessDenied))
    throw PickerAccessDenied(AttachSource::camera);
  if (outcome.errorCode)
    throw std::runtime_error("the camera failed: " + outcome.errorMessage.toStdString());
  // No error and no picture means the user gave up.
  if (outcome.photo.isNull()) co_return std::nullopt;
  // The photo is encoded before writeNew is called, so a failed encoding creates no file.
  std::optional<QString> path =
      files->writeNew(QStringLiteral("photo"), QStringLiteral("jpg"), jpegOf(outcome.photo));
  co_return path;
}

// Surplus pictures are dropped here: with most at 3 and five chosen, the first three are returned.
// pickFiles instead lets one extra through.
QCoro::Task<QStringList> FileDialogMediaPicker::pickImages(int most) {
  if (most < 1) co_return QStringList();
  const QString filter = QString::fromLatin1(kPictureFilter);
  const QString folder = startFolder(QStandardPaths::PicturesLocation);
  // The dialog for a single file makes it impossible to select more than the one that is wanted.
  if (most == 1) {
    const QString one = QFileDialog::getOpenFileName(
        QApplication::activeWindow(), QStringLiteral("Add from gallery"), folder, filter);
    co_return one.isEmpty() ? QStringList() : QStringList{one};
  }
  co_return firstOf(
      QFileDialog::getOpenFileNames(QApplication::activeWindow(),
                                    QStringLiteral("Add from gallery"), folder, filter),
      most);
}

// With most at 3 and six files chosen, four are returned, which is enough for the caller to see
// that the limit was passed.
QCoro::Task<QStringList> FileDialogMediaPicker::pickFiles(int most) {
  if (most < 1) co_return QStringList();
  const QString filter = QString::fromLatin1(kDocumentFilter);
  // One more than wanted: choosing too many reaches the limit check and is said.
  co_return firstOf(
      QFileDialog::getOpenFileNames(QApplication::activeWindow(), QStringLiteral("Add a file"),
                                    startFolder(QStandardPaths::DocumentsLocation), filter),
      most + 1);
}

std::unique_ptr<CameraCapture> openDesktopCamera() {
  // The function is found by name at run time, and the cast takes its type from the declaration in
  // the header. The module's function must keep that signature, since the cast checks nothing.
  const auto open =
      reinterpret_cast<decltype(&brivoOpenCamera)>(mediaModuleEntry("brivoOpenCamera"));
  if (!open) throw std::runtime_error("the camera's module could not be opened");
  // A null camera passes through as an empty pointer, which takePhoto reports as no camera.
  return std::unique_ptr<CameraCapture>(open());
}

// The opener is handed over uncalled, so building the picker neither loads the camera's module nor
// looks for a camera.
const Provider<MediaPicker> mediaPickerProvider([](Ref& ref) -> std::shared_ptr<MediaPicker> {
  return std::make_shared<FileDialogMediaPicker>(ref.watch(privateFilesProvider),
                                                 openDesktopCamera);
});

UploadingComposerMedia::UploadingComposerMedia(std::shared_ptr<MediaUploads> uploads,
                                               std::shared_ptr<MediaPicker> picker)
    : uploads_(std::move(uploads)), picker_(std::move(picker)) {}

std::unique_ptr<ComposerAttachments> UploadingComposerMedia::attachments(
    std::optional<QString> conversationId) {
  return uploads_->attachments(picker_, std::move(conversationId));
}

QCoro::Task<std::optional<AttachSource>> UploadingComposerMedia::chooseSource(QWidget* over,
                                                                              bool offerContact) {
  return showAttachSourceSheet(over, offerContact);
}

// The dependencies are read inside the builder, so making the binding alone creates no uploads and
// no picker.
Binding composerMediaBinding() {
  return bindWith(composerMediaProvider, [](Ref& ref) -> std::shared_ptr<ComposerMedia> {
    return std::make_shared<UploadingComposerMedia>(ref.watch(mediaUploadsProvider),
                                                    ref.watch(mediaPickerProvider));
  });
}

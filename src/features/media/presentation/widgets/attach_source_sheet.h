#pragma once

#include <qcoro/qcorotask.h>

#include <QWidget>
#include <optional>

#include "core/di/provider_container.h"
#include "features/media/domain/media_picker.h"
#include "features/media/presentation/composer_attachments.h"
#include "features/media/presentation/widgets/camera_dialog.h"

// Asks where to attach from: "Take a photo", "Add from gallery", "Add a file" and, when offered,
// "Share a contact" (keys "attach-" + the source's name); none when dismissed.
QCoro::Task<std::optional<AttachSource>> showAttachSourceSheet(QWidget* context, bool offerContact);
QWidget* buildAttachSourceContent(bool offerContact, std::function<void(AttachSource)> chosen);

class MediaUploads;
class PrivateFiles;

// What the choosers offer: only the kinds the media rules accept (no GIF or HEIC, which they
// refuse), so nothing offered is then turned away for its kind.
inline constexpr auto kPictureFilter = "Pictures (*.jpg *.jpeg *.png *.webp)";
inline constexpr auto kDocumentFilter =
    "Documents (*.pdf *.docx *.pptx *.xlsx *.csv *.txt *.text *.md *.log)";

// The desktop's choosers: the camera dialog for a photo, the file dialog for pictures and
// documents. A photo is kept as a JPEG in the user's private folder. A computer without a camera
// fails the photo, and the list says the camera couldn't open.
class FileDialogMediaPicker final : public MediaPicker {
 public:
  FileDialogMediaPicker(std::shared_ptr<PrivateFiles> files, CameraOpener openCamera);

  QCoro::Task<std::optional<QString>> takePhoto() override;
  QCoro::Task<QStringList> pickImages(int most) override;
  QCoro::Task<QStringList> pickFiles(int most) override;

 private:
  std::shared_ptr<PrivateFiles> files_;
  CameraOpener openCamera_;
};

// The media picker over the signed-in user's private files and the desktop's camera; tests bind
// a fake.
extern const Provider<MediaPicker> mediaPickerProvider;

// The composer's attachments over the service, and the attach-source sheet.
class UploadingComposerMedia final : public ComposerMedia {
 public:
  UploadingComposerMedia(std::shared_ptr<MediaUploads> uploads,
                         std::shared_ptr<MediaPicker> picker);
  std::unique_ptr<ComposerAttachments> attachments(std::optional<QString> conversationId) override;
  QCoro::Task<std::optional<AttachSource>> chooseSource(QWidget* over, bool offerContact) override;

 private:
  std::shared_ptr<MediaUploads> uploads_;
  std::shared_ptr<MediaPicker> picker_;
};

// Binds the service-backed attachments in place of none.
Binding composerMediaBinding();

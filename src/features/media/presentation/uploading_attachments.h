#pragma once

#include "core/di/provider_container.h"
#include "core/utils/lifetime_guard.h"
#include "features/media/presentation/composer_attachments.h"

class MediaApi;
class MediaBytesCache;
class MediaPicker;

// The composer's attachments over the service: each accepted file is uploaded at once, on its
// own; an upload that finishes for an attachment no longer in the list (removed, or the
// composer gone) is deleted from the service again.
class UploadingAttachments final : public ComposerAttachments {
  Q_OBJECT
 public:
  static constexpr auto kCameraDenied = "Brivo can't use the camera. Allow it in Settings.";
  static constexpr auto kPhotosDenied = "Brivo can't see your photos. Allow it in Settings.";
  static constexpr auto kCameraFailed = "The camera couldn't open on this phone.";
  static constexpr auto kOpenFailed = "That couldn't open. Try again.";

  UploadingAttachments(std::shared_ptr<MediaApi> api, std::shared_ptr<MediaBytesCache> cache,
                       std::shared_ptr<MediaPicker> picker, std::optional<QString> conversationId);

  QCoro::Task<std::optional<QString>> pick(AttachSource source) override;
  QCoro::Task<> retry(QString localId) override;
  void remove(const QString& localId) override;
  void dispose() override;

  // The sentence for an upload the service refused with this status.
  static QString uploadFailure(const std::exception& error);

 private:
  QCoro::Task<> upload(QString localId);
  std::optional<DraftAttachment> find(const QString& localId) const;
  void replace(const DraftAttachment& attachment);
  void forget(const QString& mediaId);

  std::shared_ptr<MediaApi> api_;
  std::shared_ptr<MediaBytesCache> cache_;
  std::shared_ptr<MediaPicker> picker_;
  std::optional<QString> conversationId_;
  int counter_ = 0;
  bool disposed_ = false;
  LifetimeGuard lifetime_;
};

// Makes a composer's uploading attachments: the service's media calls and the bytes cache, with
// the picker the desktop gives.
class MediaUploads {
 public:
  MediaUploads(std::shared_ptr<MediaApi> api, std::shared_ptr<MediaBytesCache> cache)
      : api_(std::move(api)), cache_(std::move(cache)) {}

  std::unique_ptr<ComposerAttachments> attachments(std::shared_ptr<MediaPicker> picker,
                                                   std::optional<QString> conversationId) const;

 private:
  std::shared_ptr<MediaApi> api_;
  std::shared_ptr<MediaBytesCache> cache_;
};

extern const Provider<MediaUploads> mediaUploadsProvider;

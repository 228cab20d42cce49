/*
 * Carries a composer's files from the picker to the service and withdraws those that will not be
 * sent. pick reads the chosen files, lists them as uploading drafts and starts an upload for each;
 * upload looks its draft up again by localId once the service answers, and marks it ready or
 * failed. After any wait the list may be gone or closed, so the lifetime token is tested first and
 * disposed_, a member, only after it. Media that arrives for a draft no longer listed is deleted
 * again.
 */
#include "features/media/presentation/uploading_attachments.h"

#include <QFile>

#include "core/errors/app_exception.h"
#include "core/errors/detach.h"
#include "core/errors/error_text.h"
#include "core/utils/log.h"
#include "features/media/data/media_api.h"
#include "features/media/data/picked_file.h"
#include "features/media/domain/media_picker.h"
#include "features/media/domain/media_rules.h"
#include "features/media/presentation/providers/media_providers.h"

namespace {

// Deleting what nobody will send is best effort: a failure leaves the file on the service.
QCoro::Task<> deleteQuietly(std::shared_ptr<MediaApi> api, QString mediaId) {
  // Both parameters are held by value, so the deletion can outlast the attachment list that asked
  // for it.
  try {
    co_await api->remove(mediaId);
  } catch (const std::exception& e) {
    logLine(QStringLiteral("[attach] an unsent upload stays on the service: ") + errorText(e));
  }
}

// A photo is the picker's file in the user's private folder, kept only until it is read.
void removePhotos(const QStringList& paths) {
  for (const QString& path : paths) QFile::remove(path);
}

}  // namespace

PickerAccessDenied::PickerAccessDenied(AttachSource source)
    : std::runtime_error("PickerAccessDenied(" + attachSourceName(source).toStdString() + ")"),
      source_(source) {}

QString attachSourceName(AttachSource source) {
  switch (source) {
    case AttachSource::camera:
      return QStringLiteral("camera");
    case AttachSource::gallery:
      return QStringLiteral("gallery");
    case AttachSource::file:
      return QStringLiteral("file");
    case AttachSource::contact:
      return QStringLiteral("contact");
  }
  // Reached only by a value outside the enum, since each case above returns.
  return QStringLiteral("file");
}

UploadingAttachments::UploadingAttachments(std::shared_ptr<MediaApi> api,
                                           std::shared_ptr<MediaBytesCache> cache,
                                           std::shared_ptr<MediaPicker> picker,
                                           std::optional<QString> conversationId)
    : api_(std::move(api)),
      cache_(std::move(cache)),
      picker_(std::move(picker)),
      conversationId_(std::move(conversationId)) {}

QCoro::Task<std::optional<QString>> UploadingAttachments::pick(AttachSource source) {
  const QString tooMany = QString::fromUtf8(MediaRules::kTooManyText);
  // A contact is not a file to upload, so it is answered without an error and without a change.
  if (disposed_ || source == AttachSource::contact) co_return std::nullopt;
  if (items().size() >= MediaRules::kMaxAttachments) co_return tooMany;
  // With three files attached, free is 1. pickFiles may then return two paths, and the second
  // meets the limit in the loop below, which is how the user gets told.
  const int free = MediaRules::kMaxAttachments - int(items().size());
  // The token and the picker are copied before the wait, because this object may be destroyed
  // while the user is still choosing.
  const auto alive = lifetime_.token();
  const auto picker = picker_;
  const bool camera = source == AttachSource::camera;
  QStringList paths;
  try {
    if (camera) {
      if (const std::optional<QString> photo = co_await picker->takePhoto()) paths << *photo;
    } else if (source == AttachSource::gallery) {
      paths = co_await picker->pickImages(free);
    } else {
      paths = co_await picker->pickFiles(free);
    }
  } catch (const PickerAccessDenied&) {
    co_return QString::fromUtf8(camera ? kCameraDenied : kPhotosDenied);
  } catch (const std::exception& e) {
    logLine(QStringLiteral("attach: ") + attachSourceName(source) +
            QStringLiteral(" picker failed: ") + errorText(e));
    co_return QString::fromUtf8(camera ? kCameraFailed : kOpenFailed);
  }
  // The token comes first: disposed_ must not be read once the object is gone. A photo taken in
  // the meantime still has to be deleted here, as its path is dropped on return.
  if (!alive || disposed_ || paths.isEmpty()) {
    if (camera) removePhotos(paths);
    co_return std::nullopt;
  }

  std::optional<QString> sentence;
  QList<DraftAttachment> added;
  for (const QString& path : paths) {
    // Counted afresh for each path, because another pick may have filled the list while this one
    // waited. The added drafts are not in items() yet, so both counts are needed.
    if (items().size() + added.size() >= MediaRules::kMaxAttachments) {
      if (!sentence) sentence = tooMany;
      break;
    }
    // Measured before it is read: a file over the limit is never loaded, however large.
    PickedFile file = readPickedFile(path);
    if (file.refusal) {
      // Only the first reason is kept, and a refused file does not stop the others: of three files
      // with the second refused, two are added and the reason is returned.
      if (!sentence) sentence = file.refusal;
      continue;
    }
    // The counter only goes up, so ids run "a0", "a1" and are not reused after a removal; a late
    // upload cannot land on another draft. The status is left at its default, uploading.
    added.append(DraftAttachment{.localId = QStringLiteral("a") + QString::number(counter_++),
                                 .name = file.name,
                                 .content = std::move(file.content),
                                 .mime = file.mime});
  }
  // The content is in memory or refused by now, so the photo's file is no longer needed either
  // way.
  if (camera) removePhotos(paths);
  if (!added.isEmpty()) {
    // The drafts must be listed before their uploads start, since upload returns at once when it
    // cannot find its id. Adding them together announces one change instead of one for each file.
    setItems(items() + added);
    for (const DraftAttachment& attachment : added)
      detach(upload(attachment.localId), "attach: upload");
  }
  co_return sentence;
}

// A network failure shows its own text to the user. An ApiException with a status not named here,
// such as 500, drops to the general sentence at the end, as does any other exception.
QString UploadingAttachments::uploadFailure(const std::exception& error) {
  if (const auto* api = dynamic_cast<const ApiException*>(&error)) {
    if (api->status() == 413) return QString::fromUtf8(MediaRules::kTooLargeText);
    if (api->status() == 400 || api->status() == 415)
      return QString::fromUtf8(MediaRules::kWrongKindText);
    if (api->status() == 429) return QString::fromUtf8(MediaRules::kTooManyUploadsText);
  } else if (const auto* network = dynamic_cast<const NetworkException*>(&error)) {
    return QString::fromUtf8(network->what());
  }
  return QString::fromUtf8(MediaRules::kUploadFailedText);
}

QCoro::Task<> UploadingAttachments::upload(QString localId) {
  // This is a copy, so its content stays valid during the upload even if the draft is removed from
  // the list.
  const std::optional<DraftAttachment> draft = find(localId);
  if (!draft) co_return;
  const auto alive = lifetime_.token();
  const auto api = api_;
  const auto cache = cache_;
  std::optional<MediaRef> media;
  std::optional<QString> failure;
  try {
    media = co_await api->upload(draft->content, conversationId_, draft->mime, draft->name);
  } catch (const std::exception& e) {
    failure = uploadFailure(e);
  }
  if (media) {
    // The sent message shows the picture without fetching it again.
    if (!MediaRules::isDocument(draft->mime) && cache) cache->put(media->id, draft->content);
    // The draft may have been removed or the list taken during the wait, so it is looked up again.
    if (alive && !disposed_ && find(localId)) {
      DraftAttachment done = *find(localId);
      done.status = AttachmentStatus::ready;
      done.media = media;
      done.error.reset();
      replace(done);
    } else {
      // remove and dispose can only delete media that has already arrived; what arrives after them
      // is deleted here.
      detach(deleteQuietly(api, media->id), "attach: delete an unsent upload");
    }
    co_return;
  }
  // With no media there is nothing to delete, so a failure for a draft that has gone is simply
  // dropped.
  if (!alive || disposed_ || !find(localId)) co_return;
  DraftAttachment failed = *find(localId);
  failed.status = AttachmentStatus::failed;
  failed.media.reset();
  failed.error = failure;
  replace(failed);
}

QCoro::Task<> UploadingAttachments::retry(QString localId) {
  const std::optional<DraftAttachment> draft = find(localId);
  // Only a failed draft starts again. The status turns to uploading before the first wait, so a
  // second tap returns here and one draft does not get two uploads at once.
  if (disposed_ || !draft || draft->status != AttachmentStatus::failed) co_return;
  DraftAttachment again = *draft;
  again.status = AttachmentStatus::uploading;
  again.media.reset();
  again.error.reset();
  replace(again);
  // Waited for, unlike the uploads pick starts, so retry completes when the upload has ended.
  co_await upload(localId);
}

void UploadingAttachments::remove(const QString& localId) {
  if (disposed_) return;
  const std::optional<DraftAttachment> draft = find(localId);
  if (!draft) return;
  QList<DraftAttachment> rest = items();
  rest.removeIf([&](const DraftAttachment& a) { return a.localId == localId; });
  setItems(std::move(rest));
  // Uses the copy found before the list changed. A draft still uploading has no media yet, and
  // upload deletes its file when it finds the draft missing.
  if (draft->media) forget(draft->media->id);
}

// Media handed out by take has left the list, so files of a sent message are not deleted. A second
// call returns early and deletes nothing twice.
void UploadingAttachments::dispose() {
  if (disposed_) return;
  for (const DraftAttachment& attachment : items())
    if (attachment.media) forget(attachment.media->id);
  // The list itself stays as it was and no change is announced. From here pick, retry and remove
  // do nothing, and a finishing upload discards its result.
  disposed_ = true;
}

void UploadingAttachments::forget(const QString& mediaId) {
  detach(deleteQuietly(api_, mediaId), "attach: delete an unsent upload");
}

// Returns a copy, so the caller can go on using it after setItems has replaced the list.
std::optional<DraftAttachment> UploadingAttachments::find(const QString& localId) const {
  for (const DraftAttachment& a : items())
    if (a.localId == localId) return a;
  return std::nullopt;
}

void UploadingAttachments::replace(const DraftAttachment& attachment) {
  // Edits a copy and passes it through setItems, so the change is announced. An id not in the list
  // alters nothing, yet changed is still emitted.
  QList<DraftAttachment> next = items();
  for (DraftAttachment& a : next)
    if (a.localId == attachment.localId) a = attachment;
  setItems(std::move(next));
}

std::unique_ptr<ComposerAttachments> MediaUploads::attachments(
    std::shared_ptr<MediaPicker> picker, std::optional<QString> conversationId) const {
  // Each composer gets its own list and counter, while the API and the cache are shared among
  // them.
  return std::make_unique<UploadingAttachments>(api_, cache_, std::move(picker),
                                                std::move(conversationId));
}

const Provider<MediaUploads> mediaUploadsProvider([](Ref& ref) {
  // The cache is the one mediaCacheProvider gives others, so a picture put there after its upload
  // can be found by the views that read it.
  return std::make_shared<MediaUploads>(ref.watch(mediaApiProvider), ref.watch(mediaCacheProvider));
});

/*
 * Holds a composer's draft attachments and answers for the state of the whole list. The list is
 * replaced only through setItems, which also emits changed, so listeners hear of each replacement.
 */
#include "features/media/presentation/composer_attachments.h"

#include <algorithm>

bool ComposerAttachments::uploading() const {
  return std::any_of(items_.begin(), items_.end(), [](const DraftAttachment& a) {
    return a.status == AttachmentStatus::uploading;
  });
}

bool ComposerAttachments::anyFailed() const {
  return std::any_of(items_.begin(), items_.end(),
                     [](const DraftAttachment& a) { return a.status == AttachmentStatus::failed; });
}

// Drafts without media, such as those still uploading, are dropped along with the rest, so ready()
// should hold before this is called.
QList<MediaRef> ComposerAttachments::take() {
  QList<MediaRef> media;
  for (const DraftAttachment& a : items_)
    if (a.media) media.append(*a.media);
  setItems({});
  return media;
}

void ComposerAttachments::setItems(QList<DraftAttachment> items) {
  items_ = std::move(items);
  emit changed();
}

const Provider<ComposerMedia> composerMediaProvider(Unbound{"composerMediaProvider"});

#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/di/provider_container.h"
#include "records/media_ref.h"

class QWidget;

enum class AttachmentStatus { uploading, ready, failed };
enum class AttachSource { camera, gallery, file, contact };

// One file waiting to go with a message.
struct DraftAttachment {
  QString localId;
  QString name;
  QByteArray content;
  QString mime;
  AttachmentStatus status = AttachmentStatus::uploading;
  std::optional<MediaRef> media;
  std::optional<QString> error;  // why the upload failed
  bool operator==(const DraftAttachment&) const = default;
};

// The files a composer will send with its next message, each uploaded as soon as it is picked.
// It announces every change of its list.
class ComposerAttachments : public QObject {
  Q_OBJECT
 public:
  ~ComposerAttachments() override = default;

  const QList<DraftAttachment>& items() const { return items_; }
  bool isEmpty() const { return items_.isEmpty(); }
  bool uploading() const;
  bool anyFailed() const;
  // Nothing uploading and nothing failed; true for an empty list.
  bool ready() const { return !uploading() && !anyFailed(); }

  // Adds what the user picks from the source; a sentence to show as an error, or none.
  virtual QCoro::Task<std::optional<QString>> pick(AttachSource source) = 0;
  virtual QCoro::Task<> retry(QString localId) = 0;
  virtual void remove(const QString& localId) = 0;
  // The stored file of every attachment that has one, in order; the list becomes empty.
  QList<MediaRef> take();
  // The composer is going: what was uploaded and never sent is deleted from the service.
  virtual void dispose() = 0;

 signals:
  void changed();

 protected:
  void setItems(QList<DraftAttachment> items);

 private:
  QList<DraftAttachment> items_;
};

// Makes a composer's attachment list and asks where to attach from. The media feature binds its
// own; with nothing bound a composer offers no attachments.
class ComposerMedia {
 public:
  virtual ~ComposerMedia() = default;
  // A list for the composer of a conversation (none on the home screen).
  virtual std::unique_ptr<ComposerAttachments> attachments(
      std::optional<QString> conversationId) = 0;
  // The source the user chose over the screen, or none when dismissed.
  virtual QCoro::Task<std::optional<AttachSource>> chooseSource(QWidget* over,
                                                                bool offerContact) = 0;
};

extern const Provider<ComposerMedia> composerMediaProvider;

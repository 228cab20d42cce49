#pragma once

#include <QWidget>
#include <functional>

#include "core/design/design_utils.h"
#include "features/media/presentation/composer_attachments.h"

class QHBoxLayout;

// One attachment as a 56-pixel tile (key "attachment-" + local id): the picture itself or the
// file's mark, a veil with a ring while it uploads, a danger veil that retries when it failed,
// and a round remove button over its corner (key "attachment-remove-" + local id).
class AttachmentChip : public Tappable {
  Q_OBJECT
 public:
  static constexpr int kTile = 56;
  static constexpr int kRadius = 14;
  static constexpr int kRemove = 22;
  // The remove button stands this far outside the tile's corner.
  static constexpr int kOverhang = 6;

  AttachmentChip(const DraftAttachment& attachment, std::function<void()> onRemove,
                 std::function<void()> onRetry, QWidget* parent = nullptr);
  const DraftAttachment& attachment() const { return attachment_; }
  QWidget* removeButton() const { return remove_; }
  QSize sizeHint() const override { return {kTile + kOverhang, kTile + kOverhang}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  class VeilLayer;
  QRectF tile() const;
  void paintVeil(QPainter& painter) const;
  DraftAttachment attachment_;
  QImage picture_;
  QWidget* mark_ = nullptr;
  QWidget* remove_;
};

// The composer's attachments in one row (key "attachment-chips").
class AttachmentChips : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 62;
  AttachmentChips(std::function<void(QString)> onRemove, std::function<void(QString)> onRetry,
                  QWidget* parent = nullptr);
  void setAttachments(const QList<DraftAttachment>& attachments);
  AttachmentChip* chip(const QString& localId) const;

 private:
  std::function<void(QString)> onRemove_;
  std::function<void(QString)> onRetry_;
  QList<DraftAttachment> shown_;
  QWidget* row_;
  QHBoxLayout* layout_;
};

/*
 * Shows the draft's attachments as a row of square tiles that is rebuilt whenever the list
 * changes. A chip is made from one snapshot of its attachment, so a new upload status reaches the
 * screen as a new chip. It is drawn in layers: the chip's own picture or plain fill, the file mark
 * for a document, the veil with the upload state, and the remove cross on top. Taps travel back
 * through the row's callbacks with the attachment's local id.
 */
#include "features/media/presentation/widgets/attachment_chips.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QImageReader>
#include <QPainter>
#include <cmath>

#include "core/design/app_palette.h"
#include "core/design/brivo_icons.h"
#include "core/design/motion.h"
#include "features/media/domain/media_rules.h"
#include "features/media/presentation/widgets/file_views.h"

namespace {

// The picture decoded to fill a square of side pixels, cropped to its middle.
QImage fillSquare(const QByteArray& content, int side) {
  // The size is read before decoding, so the reader can be told to deliver just the scaled middle
  // part instead of the full picture.
  QBuffer buffer;
  buffer.setData(content);
  QImageReader reader(&buffer);
  const QSize full = reader.size();
  // Without a readable size the result is a null image, and the chip paints a plain tile.
  if (full.isEmpty()) return {};
  // The larger of the two scales makes the shorter side fill the square. A 224 by 112 picture with
  // side 56 gets 0.5, becomes 112 by 56, and is cropped from x = 28.
  const qreal scale = qMax(qreal(side) / full.width(), qreal(side) / full.height());
  // Rounding up, with side as the minimum, keeps the crop inside the scaled picture. Rounding down
  // could leave it a pixel short of the square.
  const QSize scaled(qMax(side, int(std::ceil(full.width() * scale))),
                     qMax(side, int(std::ceil(full.height() * scale))));
  reader.setScaledSize(scaled);
  reader.setScaledClipRect(
      QRect((scaled.width() - side) / 2, (scaled.height() - side) / 2, side, side));
  return reader.read();
}

// The round cross over a chip's corner.
class RemoveCross final : public Tappable {
 public:
  RemoveCross(const QString& name, const QString& localId, QWidget* parent) : Tappable(parent) {
    setObjectName(QStringLiteral("attachment-remove-") + localId);
    setAccessibleName(QStringLiteral("Remove ") + name);
    setFixedSize(AttachmentChip::kRemove, AttachmentChip::kRemove);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const AppPalette pal = AppPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    // The inset is half the 1.5 pen width, so the outline isn't cut off at the widget's edge.
    circle.addEllipse(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
    p.fillPath(circle, pal.ink);
    p.setPen(QPen(pal.card, 1.5));
    p.drawPath(circle);
    paintIcon(p, QRectF(rect()), BrivoIcon::close, pal.card, 13);
  }
};

}  // namespace

// Lies over the file mark, so the upload state shows on documents too.
class AttachmentChip::VeilLayer final : public QWidget {
 public:
  // The layer covers the whole chip, so it has to let the mouse through, or a tap to retry would
  // never reach the chip. The chip is its parent and owns it, so the plain pointer stays valid.
  explicit VeilLayer(AttachmentChip* chip) : QWidget(chip), chip_(chip) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    chip_->paintVeil(p);
  }

 private:
  AttachmentChip* chip_;
};

// Children are stacked in the order they are made: the mark first, then the veil, then the cross.
// Making the veil before the mark would hide the upload state of documents.
AttachmentChip::AttachmentChip(const DraftAttachment& attachment, std::function<void()> onRemove,
                               std::function<void()> onRetry, QWidget* parent)
    : Tappable(parent), attachment_(attachment) {
  setObjectName(QStringLiteral("attachment-") + attachment.localId);
  setFixedSize(sizeHint());
  switch (attachment.status) {
    case AttachmentStatus::uploading:
      setAccessibleName(QStringLiteral("Uploading ") + attachment.name);
      break;
    case AttachmentStatus::ready:
      setAccessibleName(attachment.name);
      break;
    case AttachmentStatus::failed:
      setAccessibleName(attachment.name + QStringLiteral(" did not upload. Tap to retry"));
      break;
  }
  const bool failed = attachment.status == AttachmentStatus::failed;
  // A disabled chip would disable its child cross too, and an uploading attachment could no longer
  // be removed. The click handler decides instead whether a tap does anything.
  setEnabled(true);
  setCursor(failed ? Qt::PointingHandCursor : Qt::ArrowCursor);
  connect(this, &QAbstractButton::clicked, this, [this, onRetry] {
    if (attachment_.status == AttachmentStatus::failed && onRetry) onRetry();
  });
  if (MediaRules::isDocument(attachment.mime)) {
    mark_ = new FileMark(attachment.name, attachment.mime, attachment.content.size(), this);
    mark_->setGeometry(tile().toRect());
    mark_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Under the retry mark the kind's own mark (a red PDF) would be a second mark on red.
    mark_->setVisible(!failed);
  } else {
    // Decoded in device pixels to stay sharp: at a ratio of 1.5 the picture is 84 pixels wide and
    // drawn over 56.
    picture_ = fillSquare(attachment.content, qRound(kTile * devicePixelRatioF()));
    picture_.setDevicePixelRatio(devicePixelRatioF());
  }
  auto* veil = new VeilLayer(this);
  veil->setGeometry(rect());
  remove_ = new RemoveCross(attachment.name, attachment.localId, this);
  remove_->move(width() - kRemove, 0);
  connect(static_cast<Tappable*>(remove_), &QAbstractButton::clicked, this, [onRemove] {
    if (onRemove) onRemove();
  });
  remove_->raise();
}

// The tile sits at the lower left of the 62-pixel chip, from (0, 6) to (56, 62). The cross covers
// x 40 to 62 and y 0 to 22, so it stands out 6 pixels above and to the right.
QRectF AttachmentChip::tile() const { return QRectF(0, kOverhang, kTile, kTile); }

void AttachmentChip::paintEvent(QPaintEvent*) {
  const AppPalette pal = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = tile();
  QPainterPath shape;
  shape.addRoundedRect(box, kRadius, kRadius);
  p.save();
  p.setClipPath(shape);
  // A failed document's mark is hidden, so the plain fill is painted for the danger veil to lie
  // on. isHidden asks about the mark's own state, whereas isVisible would also be false while a
  // parent isn't shown.
  if (!mark_ || mark_->isHidden()) {
    if (picture_.isNull())
      p.fillPath(shape, pal.cardHigh);
    else
      p.drawImage(box, picture_);
  }
  p.restore();
}

// Called from the veil layer's paint event, since the chip's own painting lies beneath the file
// mark. A ready attachment gets no veil.
void AttachmentChip::paintVeil(QPainter& p) const {
  const AppPalette pal = AppPalette::of(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = tile();
  QPainterPath shape;
  shape.addRoundedRect(box, kRadius, kRadius);
  if (attachment_.status == AttachmentStatus::uploading) {
    p.fillPath(shape, QColor(0, 0, 0, qRound(0.35 * 255)));
    // A still three-quarter ring: the veil alone says the file is on its way.
    const QRectF ring(box.center() - QPointF(9, 9), QSizeF(18, 18));
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree. This one starts at twelve o'clock and runs 270
    // degrees clockwise, as the negative span says.
    p.drawArc(ring.adjusted(1, 1, -1, -1), 90 * 16, -270 * 16);
  } else if (attachment_.status == AttachmentStatus::failed) {
    QColor veil = pal.danger;
    veil.setAlphaF(0.55);
    p.fillPath(shape, veil);
    paintIcon(p, box, BrivoIcon::refresh, Qt::white, 22);
  }
}

AttachmentChips::AttachmentChips(std::function<void(QString)> onRemove,
                                 std::function<void(QString)> onRetry, QWidget* parent)
    : QWidget(parent), onRemove_(std::move(onRemove)), onRetry_(std::move(onRetry)) {
  setObjectName(QStringLiteral("attachment-chips"));
  setFixedHeight(kHeight);
  // At most four chips: they fit every composer's width, so the row needs no scrolling.
  row_ = this;
  layout_ = new QHBoxLayout(this);
  layout_->setContentsMargins(0, 0, 6, 0);
  // Each chip already has 6 empty pixels to the right of its tile, so a spacing of 4 puts the
  // tiles 10 apart.
  layout_->setSpacing(10 - AttachmentChip::kOverhang);
  // The stretch keeps the chips to the left and must remain the last item, because setAttachments
  // clears everything before it.
  layout_->addStretch(1);
}

void AttachmentChips::setAttachments(const QList<DraftAttachment>& attachments) {
  // An unchanged list keeps its chips, which saves decoding the pictures again.
  if (attachments == shown_) return;
  shown_ = attachments;
  while (layout_->count() > 1) {
    QLayoutItem* item = layout_->takeAt(0);
    if (QWidget* w = item->widget()) {
      // deleteLater leaves the old chip among the children until the event loop runs, so the
      // property tells chip() to pass over it. Deleting it at once would be wrong when this call
      // comes from that chip's own click.
      w->setProperty("leaving", true);
      w->hide();
      w->deleteLater();
    }
    // takeAt hands over the layout item, which is separate from the widget it held.
    delete item;
  }
  int at = 0;
  for (const DraftAttachment& a : attachments) {
    const QString id = a.localId;
    auto* chip = new AttachmentChip(
        a,
        [this, id] {
          if (onRemove_) onRemove_(id);
        },
        [this, id] {
          if (onRetry_) onRetry_(id);
        },
        row_);
    // Inserting at a rising index keeps the list's order and leaves the stretch at the end.
    layout_->insertWidget(at++, chip, 0, Qt::AlignBottom);
  }
}

AttachmentChip* AttachmentChips::chip(const QString& localId) const {
  for (auto* c : row_->findChildren<AttachmentChip*>(Qt::FindDirectChildrenOnly))
    if (c->attachment().localId == localId && !c->property("leaving").toBool()) return c;
  return nullptr;
}

/*
 * Lays out a mail signature as muted text with an optional mascot badge before it. The badge
 * paints itself as a disc with the picture on top, so without a picture the plain disc remains.
 */
#include "core/widgets/mail_signature.h"

#include <QHBoxLayout>
#include <QPainter>

#include "core/design/brand.h"
#include "core/design/styled_text.h"

namespace {

// The mascot in a small dark disc.
class MascotBadge : public QWidget {
 public:
  MascotBadge() {
    setFixedSize(20, 20);
    setAttribute(Qt::WA_TranslucentBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(0xFF14110E));
    p.drawEllipse(QRectF(rect()));
    // Drawn from a picture decoded 48 wide; nothing shows if it cannot be read.
    const QImage art = brandPicture(QString::fromLatin1(kCutoutAsset), QSizeF(48, 48), 1.0);
    // The 14 px picture is centred in the 20 px disc, with 3 px around it.
    if (!art.isNull()) p.drawImage(QRectF(3, 3, 14, 14), art);
  }
};

}  // namespace

MailSignature::MailSignature(const QString& signature, bool mascotBadge, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("mail-signature"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 12, 0, 0);
  row->setSpacing(0);
  if (mascotBadge) {
    badge_ = new MascotBadge;
    // Top alignment keeps the badge beside the first line, about 13 × 1.4 = 18 high, when a long
    // signature wraps.
    row->addWidget(badge_, 0, Qt::AlignTop);
    row->addSpacing(6);
  }
  text_ = new StyledText(signature, TextStyle{.size = 13, .lineHeight = 1.4},
                         [](const AppPalette& p) { return p.muted; });
  row->addWidget(text_, 1);
}

/*
 * Draws an assistant's logo and the tappable tile that combines it with a name. The logo is
 * decoded once, in the constructor, and each paint only scales and centres the kept image; a null
 * image selects the robot icon instead. The tile leaves the logo and name to child widgets and
 * paints just the background, the ink and, on a card, the outline.
 */
#include "features/inputs/presentation/widgets/assistant_logo.h"

#include <QImageReader>
#include <QPainter>
#include <QVBoxLayout>
#include <QtMath>

#include "core/design/app_palette.h"
#include "core/design/brivo_icons.h"
#include "core/design/design_utils.h"
#include "core/design/styled_text.h"

AssistantLogo::AssistantLogo(const ImportAssistant& assistant, qreal size, QWidget* parent)
    : QWidget(parent), assistant_(assistant), size_(size) {
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(sizeHint());
  setAccessibleName(assistant.name);
  if (assistant.logoAsset) {
    // Decoded at the size it is drawn at, on the sharpest screen there is.
    QImageReader reader(QStringLiteral(":/") + *assistant.logoAsset);
    // In device pixels: a size of 40 on a screen with ratio 2 asks for 40 * 0.7 * 2 = 56.
    const qreal inner = size_ * 0.7 * devicePixelRatioF();
    const QSize natural = reader.size();
    // If the reader can't tell the size beforehand, the picture is decoded unscaled and fitted
    // when painted.
    if (natural.isValid())
      reader.setScaledSize(natural.scaled(QSizeF(inner, inner).toSize(), Qt::KeepAspectRatio));
    // A failed read returns a null image, which paintEvent treats like having no logo.
    logo_ = reader.read();
  }
}

QSize AssistantLogo::sizeHint() const { return QSize(qCeil(size_), qCeil(size_)); }

void AssistantLogo::paintEvent(QPaintEvent*) {
  const AppPalette palette = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF box(0, 0, size_, size_);
  const QPainterPath shape = roundedPath(box, size_ / 4);
  const QRectF inner = box.adjusted(size_ * 0.15, size_ * 0.15, -size_ * 0.15, -size_ * 0.15);
  if (!logo_.isNull()) {
    p.fillPath(shape, Qt::white);
    // Fits the picture inside the inner square without distorting it. At size 40 that square is 28
    // wide, so a 56 by 28 picture is drawn 28 by 14 with its corner at (6, 13).
    QSizeF drawn = QSizeF(logo_.size()) / logo_.devicePixelRatio();
    drawn.scale(inner.size(), Qt::KeepAspectRatio);
    p.drawImage(QRectF(inner.center() - QPointF(drawn.width(), drawn.height()) / 2, drawn), logo_);
    return;
  }
  p.fillPath(shape, palette.secondary);
  paintIcon(p, box, BrivoIcon::smartToy, palette.muted, size_ * 0.45);
}

AssistantTile::AssistantTile(const ImportAssistant& assistant, qreal logoSize, bool onCard,
                             std::function<void()> onTap, QWidget* parent)
    : Tappable(parent), onCard_(onCard) {
  setText(assistant.name);
  // The width is left to the layout, so a long name can't widen its tile.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(onCard ? 10 : 2, onCard ? 14 : 8, onCard ? 10 : 2, onCard ? 12 : 8);
  column->setSpacing(8);
  column->addWidget(new AssistantLogo(assistant, logoSize, this), 0, Qt::AlignHCenter);
  auto* name = new StyledText(
      assistant.name, TextStyle{.size = onCard ? 13.0 : 12.5, .weight = 500},
      [](const AppPalette& p) { return p.ink; }, this);
  name->setMaxLines(1);
  name->setAlignment(Qt::AlignHCenter);
  column->addWidget(name);
  connect(this, &QAbstractButton::clicked, this, std::move(onTap));
}

void AssistantTile::paintEvent(QPaintEvent*) {
  const AppPalette palette = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset keeps the one-pixel outline whole within the widget; on the bare edge,
  // half of it would be clipped.
  const QPainterPath shape = roundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16);
  if (onCard_) p.fillPath(shape, palette.card);
  // Over the card fill, which would otherwise hide it, and under the outline.
  paintInk(p, shape, palette.ink);
  if (!onCard_) return;
  p.setPen(QPen(palette.hairline, 1));
  p.drawPath(shape);
}

/*
 * Draws the whole bar in one paint pass, from back to front: shadow, card fill, outline, tap ink,
 * then the marks and the hint. It creates no child widgets; the attach mark and the microphone are
 * only painted, and the tap belongs to the Tappable base.
 */
#include "features/calls/parts/call_composer.h"

#include <QFontMetricsF>
#include <QPainter>

#include "core/design/app_palette.h"
#include "core/design/brivo_icons.h"
#include "core/design/shadows.h"
#include "core/design/text_style.h"

namespace {

constexpr int kDisc = 48;
constexpr int kDiscInset = 6;
constexpr int kLead = 18;

}  // namespace

CallComposer::CallComposer(const QString& hint, QWidget* parent) : Tappable(parent), hint_(hint) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAccessibleName(hint);
  setFixedHeight(kHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize CallComposer::sizeHint() const { return {360, kHeight}; }

void CallComposer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppPalette palette = AppPalette::of(this);
  // Half a pixel of inset keeps the 1-wide outline inside the widget and on pixel centres.
  const QRectF bar = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const QPainterPath shape = stadiumPath(bar);
  // The lift of elevation 2: a soft black shadow at 26 % under the bar.
  QColor shadow(0, 0, 0);
  shadow.setAlphaF(0.26 * 0.35);
  p.fillPath(stadiumPath(bar.translated(0, 1.5)), shadow);
  p.fillPath(shape, palette.card);
  p.setPen(QPen(palette.hairline, 1));
  p.drawPath(shape);
  // The ink goes before the marks and the hint, so they stay on top of it.
  paintInk(p, shape, palette.ink);
  const QRectF attach(kLead, (height() - 24) / 2.0, 24, 24);
  paintIcon(p, attach, BrivoIcon::attachFile, palette.muted, 22);
  const QRectF disc(width() - kDiscInset - kDisc, (height() - kDisc) / 2.0, kDisc, kDisc);
  p.setPen(Qt::NoPen);
  p.setBrush(palette.primary);
  p.drawEllipse(disc);
  paintIcon(p, disc, BrivoIcon::mic, palette.onPrimary, 22);
  // At a width of 360 the mark ends at 42 and the disc starts at 306, so the hint runs from 52 to
  // 296, 10 clear of both.
  const QRectF text(attach.right() + 10, 0, disc.left() - attach.right() - 20, height());
  const QFont font = TextStyle{.size = 14}.font();
  p.setFont(font);
  p.setPen(palette.muted);
  p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
             QFontMetricsF(font).elidedText(hint_, Qt::ElideRight, text.width()));
}

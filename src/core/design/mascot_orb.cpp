/*
 * Draws a state-coloured orb in layers: a halo and the mascot's blurred silhouette, handed to a
 * graphics effect as its underlay, then a tinted disc and the mascot picture as child widgets. The
 * static geometry helpers depend on the diameter alone and serve both the child layout and the
 * underlay. The state is what changes later: setState stores it and requests repaints, and the
 * disc and halo look the colour up again when they paint. Blurred silhouettes are cached across
 * orbs.
 */
#include "core/design/mascot_orb.h"

#include <QCache>
#include <QPainter>

#include "core/design/brand.h"
#include "core/design/shadows.h"

namespace {

// The tinted circle behind the art. It keeps no colour of its own but asks the orb at each paint,
// so it follows both state and palette.
class OrbDisc : public QWidget {
 public:
  explicit OrbDisc(MascotOrb* orb) : QWidget(orb), orb_(orb) {
    setObjectName(QStringLiteral("mascot-orb-disc"));
    setAttribute(Qt::WA_TranslucentBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor tint = ColorFade::fade(orb_->currentColor(), 0.2);
    p.setBrush(tint);
    p.setPen(QPen(tint, 1));
    // The half-pixel inset keeps the one-pixel outline inside the widget.
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  }

 private:
  MascotOrb* orb_;
};

}  // namespace

MascotArt::MascotArt(qreal size, QList<BoxShadow> shadows, QWidget* parent)
    : QWidget(parent), size_(size), shadows_(std::move(shadows)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

QList<BoxShadow> MascotArt::scaledShadows(const QList<BoxShadow>& shadows, qreal size) {
  // Art of size 48 halves the shadows; from 96 upwards the factor stays at 1, so large art never
  // enlarges them.
  const qreal k = std::min(size / 96.0, 1.0);
  QList<BoxShadow> out;
  for (const auto& s : shadows) out.append(s.scaled(k));
  return out;
}

void MascotArt::paintSilhouette(QPainter& painter, const QPointF& topLeft, qreal size,
                                const QList<BoxShadow>& shadows) {
  const auto scaled = scaledShadows(shadows, size);
  // This must come before first(), which requires a non-empty list.
  if (scaled.isEmpty()) return;
  const BoxShadow& s = scaled.first();
  const qreal sigma = blurSigma(s.blurRadius);
  const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  // A Gaussian blur has almost faded out three sigmas from the edge, so this margin holds the
  // visible spread.
  const qreal reach = std::ceil(sigma * 3);
  // The blurred silhouette depends on these alone; blurring it is the dearest step of a paint.
  const QString key = QStringLiteral("%1s%2c%3d%4")
                          .arg(size, 0, 'f', 1)
                          .arg(sigma, 0, 'f', 2)
                          .arg(s.color.rgba(), 0, 16)
                          .arg(dpr, 0, 'f', 2);
  // The cache owns its images and drops the least recently used beyond eight, each having the
  // default cost of 1. The offset is not part of the key since it only moves the finished picture.
  static QCache<QString, QImage> cache(8);
  QImage* blurred = cache.object(key);
  if (!blurred) {
    // The silhouette is drawn at the resolution the blur keeps.
    const qreal scale = blurredPictureScale(dpr, sigma);
    QImage shape =
        brandPicture(QString::fromLatin1(kCutoutAsset), QSizeF(size, size), scale, s.color);
    shape.setDevicePixelRatio(scale);
    // The picture grows by reach on all four sides, with the shape placed at (reach, reach), so
    // the blur has room to spread. The final draw subtracts the same reach to bring the shape back
    // into place.
    blurred =
        new QImage(blurredPicture(QSizeF(size + 2 * reach, size + 2 * reach), dpr, sigma,
                                  [&](QPainter& p) { p.drawImage(QPointF(reach, reach), shape); }));
    // Insertion hands over ownership, yet the pointer stays usable below: QCache deletes a new
    // object at once only if its cost exceeds the maximum, and 1 fits within 8.
    cache.insert(key, blurred);
  }
  drawBlurredPicture(painter, topLeft + s.offset - QPointF(reach, reach), *blurred);
}

QSize MascotArt::sizeHint() const { return QSizeF(size_, size_).toSize(); }

void MascotArt::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QPointF(0, 0), brandPicture(QString::fromLatin1(kCutoutAsset), QSizeF(size_, size_),
                                          devicePixelRatioF()));
}

MascotOrb::MascotOrb(MascotState state, qreal diameter, QWidget* parent)
    : QWidget(parent), state_(state), diameter_(diameter), disc_(new OrbDisc(this)) {
  setAttribute(Qt::WA_TranslucentBackground);
  // The size has to be fixed first, because the disc geometry below is taken from rect().
  setFixedSize(sizeHint());
  setAccessibleName(QStringLiteral("Brivo"));
  disc_->setGeometry(rect());
  layoutArt();
  // The halo and the art's shadow reach outside the box without taking room in the layout.
  auto* effect = new OverflowEffect(this);
  const qreal sigma = haloSigma(diameter_);
  const qreal reach = std::ceil(3 * std::max(sigma, blurSigma(20) + 18));
  effect->setMargins(QMarginsF(reach, reach, reach, reach));
  // Colour and glow are read inside the callback, not captured, so the underlay shows the current
  // state and palette whenever it is painted.
  effect->setUnderlay([this](QPainter& p, const QRectF& r) {
    paintBlurredRoundedRect(p, haloRect(diameter_).translated(r.topLeft()),
                            haloRect(diameter_).height() / 2, ColorFade::fade(currentColor(), 0.55),
                            haloSigma(diameter_));
    const qreal a = artSize(diameter_);
    const QPointF artTopLeft = r.topLeft() + QPointF((diameter_ - a) / 2, (diameter_ - a) / 2);
    MascotArt::paintSilhouette(p, artTopLeft, a, AppPalette::of(this).glow);
  });
  setGraphicsEffect(effect);
}

// Centres the art in the orb: diameter 100 gives art of 92 placed at (4, 4). It is created after
// the disc and therefore stacks above it. Its shadow list is empty because the underlay paints the
// silhouette.
void MascotOrb::layoutArt() {
  const qreal a = artSize(diameter_);
  art_ = new MascotArt(a, {}, this);
  art_->setGeometry(QRectF((diameter_ - a) / 2, (diameter_ - a) / 2, a, a).toRect());
}

QColor MascotOrb::colorFor(MascotState state, const AppPalette& palette) {
  switch (state) {
    case MascotState::idle:
    case MascotState::done:
      return palette.green;
    case MascotState::listening:
    case MascotState::needsYou:
      return palette.terracotta;
    case MascotState::searching:
      return palette.blue;
    case MascotState::thinking:
      return palette.lilac;
  }
  return palette.green;
}

// Grows with the diameter up to a cap: 100 gives 23, while 200 would give 46 and is held at 24.
qreal MascotOrb::haloSigma(qreal d) { return std::min(0.23 * d, 24.0); }

QRectF MascotOrb::haloRect(qreal d) {
  // A wide, low band near the bottom: diameter 100 gives a rectangle at (18, 53), 64 wide and 42
  // high, ending 5 above the lower edge.
  const qreal h = 0.42 * d;
  const qreal bottom = d - 0.05 * d;
  return QRectF(0.18 * d, bottom - h, d - 2 * 0.18 * d, h);
}

qreal MascotOrb::artSize(qreal d) { return 0.92 * d; }

void MascotOrb::setState(MascotState state) {
  state_ = state;
  update();
  disc_->update();
}

QColor MascotOrb::currentColor() const { return colorFor(state_, AppPalette::of(this)); }

QSize MascotOrb::sizeHint() const { return QSizeF(diameter_, diameter_).toSize(); }

#include "core/design/shadows.h"

#include <QCache>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "core/design/design_utils.h"

BoxShadow BoxShadow::scaled(qreal k) const {
  return {color, offset * k, blurRadius * k, spreadRadius * k};
}

BoxShadow BoxShadow::lerp(const BoxShadow& a, const BoxShadow& b, qreal t) {
  return {lerpColor(a.color, b.color, t), a.offset + (b.offset - a.offset) * t,
          a.blurRadius + (b.blurRadius - a.blurRadius) * t,
          a.spreadRadius + (b.spreadRadius - a.spreadRadius) * t};
}

QList<BoxShadow> BoxShadow::lerpList(const QList<BoxShadow>& a, const QList<BoxShadow>& b,
                                     qreal t) {
  QList<BoxShadow> out;
  const auto common = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < common; ++i) out.append(lerp(a[i], b[i], t));
  for (qsizetype i = common; i < a.size(); ++i) out.append(a[i].scaled(1.0 - t));
  for (qsizetype i = common; i < b.size(); ++i) out.append(b[i].scaled(t));
  return out;
}

qreal blurSigma(qreal blurRadius) { return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0; }

namespace {

// Box widths whose three successive passes approximate a Gaussian of sigma.
std::array<int, 3> boxesForGauss(qreal sigma) {
  const qreal ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
  int lower = int(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  const int upper = lower + 2;
  const qreal m = std::round((12 * sigma * sigma - 3 * lower * lower - 4 * 3 * lower - 3 * 3) /
                             (-4 * lower - 4));
  std::array<int, 3> sizes{};
  for (int i = 0; i < 3; ++i) sizes[i] = i < m ? lower : upper;
  return sizes;
}

// One box pass along rows (horizontal) or columns, reading src and writing dst. Pixels outside
// the picture count as transparent. Both passes walk the pictures' bytes row by row (the column
// pass keeps a running sum per column), so they stay in the cache: start-up paints several large
// shadows, and a pass per pixel through QImage's accessors, or down the columns, cost a
// noticeable part of the first frame.
void boxPass(const QImage& src, QImage& dst, int radius, bool horizontal) {
  const int w = src.width(), h = src.height();
  const int scale = 2 * radius + 1;
  // A window's sum divided by its width, looked up: a sum never exceeds 255 × the width, and a
  // division per channel and pixel was most of a pass's time.
  std::vector<uchar> average(size_t(255 * scale + 1));
  for (int sum = 0, q = 0, r = 0; sum < int(average.size()); ++sum) {
    average[size_t(sum)] = uchar(q);
    if (++r == scale) {
      r = 0;
      ++q;
    }
  }
  if (horizontal) {
    for (int y = 0; y < h; ++y) {
      const uchar* from = src.constScanLine(y);
      uchar* to = dst.scanLine(y);
      int sum[4] = {0, 0, 0, 0};
      for (int x = 0; x < std::min(radius, w); ++x)
        for (int c = 0; c < 4; ++c) sum[c] += from[x * 4 + c];
      for (int x = 0; x < w; ++x) {
        if (x + radius < w)
          for (int c = 0; c < 4; ++c) sum[c] += from[(x + radius) * 4 + c];
        if (x - radius - 1 >= 0)
          for (int c = 0; c < 4; ++c) sum[c] -= from[(x - radius - 1) * 4 + c];
        for (int c = 0; c < 4; ++c) to[x * 4 + c] = average[size_t(sum[c])];
      }
    }
    return;
  }
  const qsizetype channels = qsizetype(w) * 4;
  std::vector<int> sums(channels, 0);
  auto addRow = [&](int y, int sign) {
    const uchar* row = src.constScanLine(y);
    for (qsizetype k = 0; k < channels; ++k) sums[k] += sign * row[k];
  };
  for (int y = 0; y < std::min(radius, h); ++y) addRow(y, 1);
  for (int y = 0; y < h; ++y) {
    if (y + radius < h) addRow(y + radius, 1);
    if (y - radius - 1 >= 0) addRow(y - radius - 1, -1);
    uchar* to = dst.scanLine(y);
    for (qsizetype k = 0; k < channels; ++k) to[k] = average[size_t(sums[k])];
  }
}

// How much a blur of sigma (in device pixels) may reduce the picture it blurs.
int blurReduction(qreal sigma) { return sigma >= 12 ? 4 : sigma >= 6 ? 2 : 1; }

}  // namespace

qreal blurredPictureScale(qreal dpr, qreal sigma) { return dpr / blurReduction(sigma * dpr); }

void blurImage(QImage& image, qreal sigma) {
  if (sigma <= 0.0 || image.isNull()) return;
  if (image.format() != QImage::Format_ARGB32_Premultiplied)
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QImage scratch(image.size(), image.format());
  for (int box : boxesForGauss(sigma)) {
    const int radius = (box - 1) / 2;
    if (radius <= 0) continue;
    boxPass(image, scratch, radius, true);
    boxPass(scratch, image, radius, false);
  }
}

QImage blurredPicture(const QSizeF& size, qreal dpr, qreal sigma,
                      const std::function<void(QPainter&)>& paint) {
  const qreal scale = blurredPictureScale(dpr, sigma);
  QImage image((size * scale).toSize().expandedTo(QSize(1, 1)),
               QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.scale(scale, scale);
    paint(p);
  }
  blurImage(image, sigma * scale);
  image.setDevicePixelRatio(scale);
  return image;
}

void drawBlurredPicture(QPainter& painter, const QPointF& topLeft, const QImage& picture) {
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // Into the area it stands for: drawn at a point, a picture whose pixel ratio is below the
  // device's came out pixel for pixel, a quarter of its size.
  painter.drawImage(QRectF(topLeft, picture.deviceIndependentSize()), picture);
  painter.restore();
}

void paintBlurredRoundedRect(QPainter& painter, const QRectF& rect, qreal radius,
                             const QColor& color, qreal sigma) {
  if (rect.width() <= 0 || rect.height() <= 0 || color.alpha() == 0) return;
  radius = std::max<qreal>(0, std::min({radius, rect.width() / 2, rect.height() / 2}));
  if (sigma <= 0) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, color);
    return;
  }
  const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const qreal reach = std::ceil(sigma * 3);
  const QString key = QStringLiteral("%1x%2r%3s%4c%5d%6")
                          .arg(rect.width(), 0, 'f', 1)
                          .arg(rect.height(), 0, 'f', 1)
                          .arg(radius, 0, 'f', 1)
                          .arg(sigma, 0, 'f', 2)
                          .arg(color.rgba(), 0, 16)
                          .arg(dpr, 0, 'f', 2);
  static QCache<QString, QImage> cache(64);
  QImage* cached = cache.object(key);
  if (!cached) {
    const QSizeF full = rect.size() + QSizeF(2 * reach, 2 * reach);
    cached = new QImage(blurredPicture(full, dpr, sigma, [&](QPainter& p) {
      QPainterPath path;
      path.addRoundedRect(QRectF(QPointF(reach, reach), rect.size()), radius, radius);
      p.fillPath(path, color);
    }));
    cache.insert(key, cached);
  }
  drawBlurredPicture(painter, rect.topLeft() - QPointF(reach, reach), *cached);
}

void paintBoxShadows(QPainter& painter, const QRectF& rect, qreal radius,
                     const QList<BoxShadow>& shadows) {
  for (const auto& s : shadows) {
    const QRectF shape = rect.translated(s.offset).adjusted(-s.spreadRadius, -s.spreadRadius,
                                                            s.spreadRadius, s.spreadRadius);
    paintBlurredRoundedRect(painter, shape, std::max<qreal>(0, radius + s.spreadRadius), s.color,
                            blurSigma(s.blurRadius));
  }
}

QMarginsF shadowExtent(const QList<BoxShadow>& shadows) {
  QMarginsF m;
  for (const auto& s : shadows) {
    const qreal reach = std::ceil(blurSigma(s.blurRadius) * 3) + s.spreadRadius;
    m.setLeft(std::max(m.left(), reach - s.offset.x()));
    m.setRight(std::max(m.right(), reach + s.offset.x()));
    m.setTop(std::max(m.top(), reach - s.offset.y()));
    m.setBottom(std::max(m.bottom(), reach + s.offset.y()));
  }
  return m;
}

OverflowEffect::OverflowEffect(QObject* parent) : QGraphicsEffect(parent) {}

void OverflowEffect::setMargins(const QMarginsF& margins) {
  if (margins == margins_) return;
  margins_ = margins;
  updateBoundingRect();
}

void OverflowEffect::setUnderlay(Underlay underlay) {
  underlay_ = std::move(underlay);
  update();
}

void OverflowEffect::setOpacity(qreal opacity) {
  if (qFuzzyCompare(opacity, opacity_)) return;
  opacity_ = opacity;
  update();
}

void OverflowEffect::setTranslation(const QPointF& translation) {
  if (translation == translation_) return;
  translation_ = translation;
  update();
}

QRectF OverflowEffect::boundingRectFor(const QRectF& rect) const { return rect + margins_; }

void OverflowEffect::draw(QPainter* painter) {
  if (opacity_ <= 0.0) return;
  // A widget squeezed to no area (the rows of a big grid painted before the page has grown to hold
  // them) shows nothing, and its picture cannot be taken: rendering it into an empty pixmap only
  // warns.
  if (sourceBoundingRect(Qt::LogicalCoordinates).isEmpty()) return;
  painter->save();
  painter->setOpacity(painter->opacity() * opacity_);
  painter->setRenderHint(QPainter::Antialiasing);
  painter->translate(translation_);
  if (underlay_) underlay_(*painter, sourceBoundingRect(Qt::LogicalCoordinates));
  if (opacity_ >= 1.0) {
    drawSource(painter);
  } else {
    // A translucent widget with children must fade as one picture.
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, NoPad);
    painter->drawPixmap(offset, pixmap);
  }
  painter->restore();
}

OverflowEffect* installBoxShadows(QWidget* widget, std::function<QList<BoxShadow>()> shadows,
                                  std::function<qreal()> radius) {
  auto* effect = new OverflowEffect(widget);
  const auto list = shadows();
  effect->setMargins(shadowExtent(list));
  effect->setUnderlay([shadows, radius, effect](QPainter& p, const QRectF& r) {
    const auto current = shadows();
    if (const auto reach = shadowExtent(current); reach != effect->margins())
      // Not while painting: the new bounds take effect on the next frame.
      QMetaObject::invokeMethod(
          effect, [effect, reach] { effect->setMargins(reach); }, Qt::QueuedConnection);
    paintBoxShadows(p, r, radius(), current);
  });
  widget->setGraphicsEffect(effect);
  return effect;
}

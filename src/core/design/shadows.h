#pragma once

#include <QColor>
#include <QGraphicsEffect>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <functional>

class QPainter;

// One soft shadow of a box: the box's shape, moved by the offset, grown by the spread and
// blurred by the blur radius.
struct BoxShadow {
  QColor color;
  QPointF offset;
  qreal blurRadius = 0;
  qreal spreadRadius = 0;

  bool operator==(const BoxShadow&) const = default;
  // Offset, blur and spread multiplied by k; the colour stays.
  BoxShadow scaled(qreal k) const;
  static BoxShadow lerp(const BoxShadow& a, const BoxShadow& b, qreal t);
  // Pairs entries by position; an entry without a partner shrinks towards nothing.
  static QList<BoxShadow> lerpList(const QList<BoxShadow>& a, const QList<BoxShadow>& b, qreal t);
};

// The Gaussian sigma of a blur radius, as drawing engines convert it.
qreal blurSigma(qreal blurRadius);

// Blurs a premultiplied ARGB image in place (three box passes approximate a Gaussian).
void blurImage(QImage& image, qreal sigma);

// The pixel ratio a picture blurred by sigma is drawn at on a device of ratio dpr: a wide blur
// keeps no detail finer than a few pixels, so it is drawn and blurred smaller (a tenth of the
// work) and scaled to its place, which differs from the full blur by a level or two.
qreal blurredPictureScale(qreal dpr, qreal sigma);

// A picture of `size` drawn by `paint` (in its own coordinates) and blurred by sigma, at the
// resolution the blur allows; its pixel ratio makes it cover `size` when drawn.
QImage blurredPicture(const QSizeF& size, qreal dpr, qreal sigma,
                      const std::function<void(QPainter&)>& paint);
// Draws such a picture with its top left at `topLeft`, smoothly scaled.
void drawBlurredPicture(QPainter& painter, const QPointF& topLeft, const QImage& picture);

// A filled rounded rectangle blurred by sigma, drawn at its place (cached by size and colour).
void paintBlurredRoundedRect(QPainter& painter, const QRectF& rect, qreal radius,
                             const QColor& color, qreal sigma);
// The shadows of a rounded box at rect, back to front.
void paintBoxShadows(QPainter& painter, const QRectF& rect, qreal radius,
                     const QList<BoxShadow>& shadows);
// How far the shadows reach beyond the box on each side.
QMarginsF shadowExtent(const QList<BoxShadow>& shadows);

// Lets a widget paint below itself and outside its own rectangle (shadows, halos), and fade
// as a whole, without taking more room in its layout.
class OverflowEffect : public QGraphicsEffect {
  Q_OBJECT
 public:
  using Underlay = std::function<void(QPainter&, const QRectF& widgetRect)>;
  explicit OverflowEffect(QObject* parent = nullptr);

  void setMargins(const QMarginsF& margins);
  QMarginsF margins() const { return margins_; }
  void setUnderlay(Underlay underlay);
  void setOpacity(qreal opacity);
  qreal opacity() const { return opacity_; }
  // Moves the picture without moving the widget (slides that must not be clipped).
  void setTranslation(const QPointF& translation);
  QPointF translation() const { return translation_; }

  QRectF boundingRectFor(const QRectF& rect) const override;

 protected:
  void draw(QPainter* painter) override;

 private:
  QMarginsF margins_;
  Underlay underlay_;
  qreal opacity_ = 1.0;
  QPointF translation_;
};

// Gives the widget box shadows around its rounded rectangle through an OverflowEffect.
OverflowEffect* installBoxShadows(QWidget* widget, std::function<QList<BoxShadow>()> shadows,
                                  std::function<qreal()> radius);

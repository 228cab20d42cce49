#pragma once

#include <QWidget>

#include "core/design/app_palette.h"

// What the assistant is doing, as the orb shows it.
enum class MascotState { idle, listening, thinking, searching, needsYou, done };

// The mascot art: the cut-out mascot a × a with its first shadow drawn as a blurred silhouette.
class MascotArt : public QWidget {
  Q_OBJECT
 public:
  MascotArt(qreal size, QList<BoxShadow> shadows, QWidget* parent = nullptr);

  // The shadows scaled by min(size ÷ 96, 1): smaller art casts a smaller shadow.
  static QList<BoxShadow> scaledShadows(const QList<BoxShadow>& shadows, qreal size);
  // Paints the first shadow's silhouette of art of the given size whose box is at topLeft.
  static void paintSilhouette(QPainter& painter, const QPointF& topLeft, qreal size,
                              const QList<BoxShadow>& shadows);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  qreal size_;
  QList<BoxShadow> shadows_;
};

// The glowing mascot orb: a halo, a tinted disc (key "mascot-orb-disc") and the mascot art.
class MascotOrb : public QWidget {
  Q_OBJECT
 public:
  MascotOrb(MascotState state, qreal diameter, QWidget* parent = nullptr);

  static QColor colorFor(MascotState state, const AppPalette& palette);
  static qreal haloSigma(qreal diameter);
  static QRectF haloRect(qreal diameter);
  static qreal artSize(qreal diameter);

  void setState(MascotState state);
  MascotState state() const { return state_; }
  QColor currentColor() const;
  QSize sizeHint() const override;

 private:
  void layoutArt();
  MascotState state_;
  qreal diameter_;
  QWidget* disc_;
  MascotArt* art_ = nullptr;
};

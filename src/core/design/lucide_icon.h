#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>

#include "core/design/app_palette.h"

class QPainter;

// Outline icons drawn from path data on a 24 × 24 view box: stroked with round caps and joins,
// never filled.
namespace LucidePaths {
extern const QStringList mic;
extern const QStringList phoneOutgoing;
extern const QStringList sparkle;
extern const QStringList arrowUp;
extern const QStringList paperclip;
}  // namespace LucidePaths

class LucideIcon : public QWidget {
  Q_OBJECT
 public:
  using ColorFn = std::function<QColor(const AppPalette&)>;
  LucideIcon(QStringList paths, qreal size, ColorFn color, qreal strokeWidth = 2,
             QWidget* parent = nullptr);

  // Draws the icon into box (scaled from the 24-unit view box).
  static void paint(QPainter& painter, const QRectF& box, const QStringList& paths,
                    const QColor& color, qreal strokeWidth = 2);

  void setColorFn(ColorFn color);
  void setPaths(QStringList paths, qreal strokeWidth);
  QColor currentColor() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QStringList paths_;
  qreal size_;
  ColorFn color_;
  qreal strokeWidth_;
};

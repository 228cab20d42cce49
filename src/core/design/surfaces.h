#pragma once

#include <QList>
#include <QMargins>
#include <QWidget>
#include <functional>

#include "core/design/app_palette.h"

// Shadows chosen from the palette when painted, so they follow the theme.
using ShadowsFn = std::function<QList<BoxShadow>(const AppPalette&)>;

// A card of grouped rows: card fill, hairline outline, small shadows, dividers between rows.
class RowCard : public QWidget {
  Q_OBJECT
 public:
  explicit RowCard(const QList<QWidget*>& rows, qreal radius = 28, const QMargins& padding = {},
                   bool dividers = true, QWidget* parent = nullptr);

  int rowCount() const { return int(rows_.size()); }
  int dividerCount() const { return dividers_; }
  qreal radius() const { return radius_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QList<QWidget*> rows_;
  qreal radius_;
  int dividers_ = 0;
};

// A frosted box: the child on the glass colour with a hairline outline. The backdrop blur is
// approximated by the translucent fill.
class GlassBox : public QWidget {
  Q_OBJECT
 public:
  GlassBox(QWidget* child, qreal radius, const QMargins& padding = {}, qreal blurSigma = 24,
           ShadowsFn shadows = {}, QWidget* parent = nullptr);

  QWidget* child() const { return child_; }
  qreal radius() const { return radius_; }
  qreal blurSigma() const { return blurSigma_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QWidget* child_;
  qreal radius_;
  qreal blurSigma_;
};

// Paints the frosted surface (glass fill, hairline outline) of a rounded rectangle.
void paintGlass(QPainter& painter, const QRectF& rect, qreal radius, const AppPalette& palette);

/*
 * Builds two rounded container widgets and a free function that paints the glass look on any
 * painter. Each constructor stacks its content in a column and hands over shadows as callbacks, so
 * palette and radius are looked up when needed instead of being fixed at construction. The paint
 * handlers draw just the fill and outline, and the child widgets appear on top.
 */
#include "core/design/surfaces.h"

#include <QPainter>
#include <QVBoxLayout>

#include "core/design/design_utils.h"
#include "core/design/shadows.h"

namespace {

class Divider : public QWidget {
 public:
  explicit Divider(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setObjectName(QStringLiteral("row-card-divider"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), ColorFade::fade(AppPalette::of(this).hairline, 0.6));
  }
};

}  // namespace

// Leaves its pen and an empty brush on the painter and sets no render hint, so callers turn
// antialiasing on first.
void paintGlass(QPainter& painter, const QRectF& rect, qreal radius, const AppPalette& palette) {
  // The half-pixel inset keeps the 1-pixel stroke inside the widget: at width 100 the path runs
  // from 0.5 to 99.5 and the stroke covers 0 to 100.
  const QPainterPath shape = roundedPath(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius);
  painter.fillPath(shape, palette.glass);
  painter.setPen(QPen(palette.hairline, 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(shape);
}

RowCard::RowCard(const QList<QWidget*>& rows, qreal radius, const QMargins& padding, bool dividers,
                 QWidget* parent)
    : QWidget(parent), rows_(rows), radius_(radius) {
  setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(padding);
  column->setSpacing(0);
  for (qsizetype i = 0; i < rows_.size(); ++i) {
    // Three rows get two dividers; an empty or single-row list gets none.
    if (i > 0 && dividers) {
      column->addWidget(new Divider(this));
      ++dividers_;
    }
    column->addWidget(rows_[i]);
  }
  installBoxShadows(
      this, [this] { return AppPalette::of(this).shadowSmall; }, [this] { return radius_; });
}

void RowCard::paintEvent(QPaintEvent*) {
  const AppPalette pal = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QPainterPath shape = roundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_);
  p.fillPath(shape, pal.card);
  p.setPen(QPen(pal.hairline, 1));
  p.drawPath(shape);
}

GlassBox::GlassBox(QWidget* child, qreal radius, const QMargins& padding, qreal blurSigma,
                   ShadowsFn shadows, QWidget* parent)
    : QWidget(parent), child_(child), radius_(radius), blurSigma_(blurSigma) {
  setAttribute(Qt::WA_TranslucentBackground);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(padding);
  box->setSpacing(0);
  if (child_) box->addWidget(child_);
  // An empty function means no shadow. The lambda copies it because the parameter ends with the
  // constructor.
  if (shadows)
    installBoxShadows(
        this, [this, shadows] { return shadows(AppPalette::of(this)); },
        [this] { return radius_; });
}

void GlassBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  paintGlass(p, rect(), radius_, AppPalette::of(this));
}

/*
 * Lays out a title and percentage above a thin bar, with a caption below, on a tinted rounded
 * panel. The percentage is clamped once at construction, and the number, the painted bar and the
 * reported fill rectangle all derive from it. The bar keeps a pointer back to the meter and asks
 * for the fraction at each paint.
 */
#include "core/design/understanding_meter.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/design/design_utils.h"
#include "core/design/styled_text.h"

namespace {

// The back pointer stays usable because the meter's layout makes the bar a child of that meter.
class MeterBar : public QWidget {
 public:
  explicit MeterBar(const UnderstandingMeter* meter) : meter_(meter) {
    setFixedHeight(4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const AppPalette pal = AppPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(roundedPath(rect(), 2), pal.secondary);
    // At 35 percent a 200-pixel track is filled for 70 pixels; at 0 no fill is drawn.
    const qreal w = width() * meter_->fillFraction();
    if (w > 0) p.fillPath(roundedPath(QRectF(0, 0, w, height()), 2), pal.ink);
  }

 private:
  const UnderstandingMeter* meter_;
};

}  // namespace

// Out-of-range input is pulled to the nearest end: 130 becomes 100 and -5 becomes 0, so the fill
// cannot overrun the track.
UnderstandingMeter::UnderstandingMeter(int percent, const QString& title, const QString& caption,
                                       QWidget* parent)
    : QWidget(parent), percent_(std::clamp(percent, 0, 100)) {
  setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(0);
  auto* top = new QHBoxLayout;
  top->setSpacing(0);
  title_ =
      new StyledText(title, TextStyle{.size = 13}, [](const AppPalette& p) { return p.muted; });
  title_->setMaxLines(1);
  value_ = new StyledText(percentText(), TextStyle{.size = 20, .weight = 500},
                          [](const AppPalette& p) { return p.ink; });
  value_->setMaxLines(1);
  value_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // The two texts share a baseline.
  const int drop = qRound(value_->firstBaseline() - title_->firstBaseline());
  // If the baselines lie at 19 and 12, the title moves down by 7. Both texts are aligned to the
  // top, since centring either would undo this offset.
  title_->setContentsMargins(0, std::max(0, drop), 0, 0);
  top->addWidget(title_, 1, Qt::AlignTop);
  top->addWidget(value_, 0, Qt::AlignTop);
  column->addLayout(top);
  column->addSpacing(10);
  bar_ = new MeterBar(this);
  column->addWidget(bar_);
  column->addSpacing(8);
  auto* note = new StyledText(caption, TextStyle{.size = 11, .lineHeight = 1.4},
                              [](const AppPalette& p) { return p.muted; });
  column->addWidget(note);
}

QString UnderstandingMeter::percentText() const { return QString::number(percent_) + '%'; }

// In the meter's own coordinates, and meaningful only once the layout has placed the bar.
QRectF UnderstandingMeter::trackRect() const { return bar_->geometry(); }

QRectF UnderstandingMeter::fillRect() const {
  const QRectF t = trackRect();
  return QRectF(t.left(), t.top(), t.width() * fillFraction(), t.height());
}

void UnderstandingMeter::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(roundedPath(rect(), 22), ColorFade::fade(AppPalette::of(this).lilac, 0.35));
}

/*
 * Draws a pill with a timer icon and the time left, worked out afresh from the window's clock and
 * the end time rather than counted down, so a late tick causes no drift. Nothing runs until the
 * first showEvent calls start, which sets the repeating timer; each tick publishes while the
 * widget is visible, and publish refreshes the accessible name, size and painting. Expiry, urgency
 * and both colours follow from the whole seconds left.
 */
#include "features/tasks/presentation/widgets/hold_countdown.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

#include "core/design/app_palette.h"
#include "core/design/brivo_icons.h"
#include "core/design/design_context.h"
#include "core/design/design_utils.h"
#include "core/design/text_style.h"

namespace {
constexpr qreal kHeight = 30;
constexpr qreal kPadX = 12;
constexpr qreal kIcon = 16;
constexpr qreal kGap = 6;

TextStyle pillText() { return TextStyle{.size = 13, .weight = 600}; }
}  // namespace

HoldCountdown::HoldCountdown(QDateTime end, QString label, QString expiredLabel, QWidget* parent)
    : QWidget(parent),
      end_(std::move(end)),
      label_(std::move(label)),
      expiredLabel_(std::move(expiredLabel)) {
  setObjectName(QStringLiteral("payment-countdown"));
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void HoldCountdown::setEnd(QDateTime end) {
  if (end == end_) return;
  end_ = std::move(end);
  // Before the first show only the new end is stored; showEvent starts the clock later.
  if (started_) start();
}

QString HoldCountdown::format(std::chrono::milliseconds left) {
  // Cut to whole seconds: 59900 ms gives 0:59 and 3725000 ms gives 1:02:05, the minutes padded
  // only when hours are shown.
  const qint64 s =
      std::max<qint64>(0, std::chrono::duration_cast<std::chrono::seconds>(left).count());
  const qint64 h = s / 3600, m = (s % 3600) / 60;
  const QString sec = QStringLiteral("%1").arg(s % 60, 2, 10, QLatin1Char('0'));
  if (h < 1) return QStringLiteral("%1:%2").arg(m).arg(sec);
  return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(sec);
}

std::chrono::milliseconds HoldCountdown::left() const {
  return std::chrono::milliseconds(clockOf(this)->now().msecsTo(end_));
}

qint64 HoldCountdown::seconds() const {
  // Truncated toward zero: 0.9 s left is no whole second, so the hold has run out.
  return std::chrono::duration_cast<std::chrono::seconds>(left()).count();
}

bool HoldCountdown::urgent() const {
  const qint64 s = seconds();
  return s >= 1 && s <= kUrgentSeconds;
}

QString HoldCountdown::text() const {
  return expired() ? expiredLabel_ : label_ + u' ' + format(left());
}

QColor HoldCountdown::markColor() const {
  const AppPalette p = AppPalette::of(this);
  return expired() || urgent() ? p.danger : p.ink;
}

QColor HoldCountdown::fillColor() const {
  const AppPalette p = AppPalette::of(this);
  return expired() ? p.cardHigh : ColorFade::fade(p.terracotta, 0.18);
}

void HoldCountdown::showEvent(QShowEvent*) {
  // The clock is the window's: known once the countdown is shown in it.
  if (!started_) start();
}

void HoldCountdown::start() {
  started_ = true;
  // Drops the timer of an earlier end; if the new end is already past, none replaces it and
  // publish shows the expired label at once.
  ticker_ = {};
  if (left().count() > 0) ticker_ = clockOf(this)->repeating(kTick, [this] { tick(); });
  publish();
}

void HoldCountdown::tick() {
  // While hidden the text is not refreshed, but the end is still checked, so the timer stops all
  // the same.
  if (isVisible()) publish();
  // Less than a microsecond left is none: the expired label stays without a timer.
  if (left().count() < 1) {
    ticker_ = {};
    publish();
  }
}

void HoldCountdown::publish() {
  const QString now = text();
  setAccessibleName(now);
  // The text changes width as digits drop away, as from 10:00 to 9:59, so the layout must ask for
  // the size again.
  updateGeometry();
  update();
  if (now == lastText_) return;
  lastText_ = now;
  // Urgency ends below one second, so 1:00 down to 0:01 can be announced and the expired label is
  // not.
  if (!urgent()) return;
  // A live region: the last minute is read out as it changes.
  QAccessibleEvent changed(this, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&changed);
  emit announced(now);
}

QSize HoldCountdown::sizeHint() const {
  const QFontMetricsF metrics(pillText().font());
  return QSize(qCeil(kPadX * 2 + kIcon + kGap + metrics.horizontalAdvance(text())), int(kHeight));
}

void HoldCountdown::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fillColor());
  painter.drawPath(stadiumPath(QRectF(rect())));
  const QColor mark = markColor();
  paintIcon(painter, QRectF(kPadX, 0, kIcon, height()), BrivoIcon::timer, mark, kIcon);
  painter.setFont(pillText().font());
  painter.setPen(mark);
  const QRectF room(kPadX + kIcon + kGap, 0, width() - 2 * kPadX - kIcon - kGap, height());
  // A widget narrower than sizeHint shortens the text with an ellipsis instead of running into the
  // right padding.
  const QString shown =
      QFontMetricsF(painter.font()).elidedText(text(), Qt::ElideRight, room.width());
  painter.drawText(room, Qt::AlignVCenter | Qt::AlignLeft, shown);
}

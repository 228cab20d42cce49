/*
 * Draws a provider's sign-in button by hand and switches it between label and progress ring. The
 * constructor builds the ring and then goes through setState, which keeps the flags, the enabled
 * state and the ring's visibility in step. Painting reads those same flags: the outline is drawn
 * in every state, the mark and label only when not busy. The size hint and the scale both start
 * from contentWidth, so the row that is measured is the row that is drawn.
 */
#include "features/auth/presentation/widgets/sign_in_button.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QSvgRenderer>
#include <QtMath>

#include "core/design/app_palette.h"
#include "core/design/text_style.h"
#include "features/auth/presentation/widgets/progress_ring.h"

namespace {

constexpr qreal kMark = 18;
constexpr qreal kGap = 10;
constexpr qreal kPaddingH = 24;

// The G of Google's sign-in branding guidelines.
constexpr char kGoogleMarkSvg[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 48 48">)"
    R"(<path fill="#EA4335" d="M24 9.5c3.54 0 6.71 1.22 9.21 3.6l6.85-6.85C35.9 2.38 30.47 0 24 0 )"
    R"(14.62 0 6.51 5.38 2.56 13.22l7.98 6.19C12.43 13.72 17.74 9.5 24 9.5z"/>)"
    R"(<path fill="#4285F4" d="M46.98 24.55c0-1.57-.15-3.09-.38-4.55H24v9.02h12.94c-.58 2.96-2.26 )"
    R"(5.48-4.78 7.18l7.73 6c4.51-4.18 7.09-10.36 7.09-17.65z"/>)"
    R"(<path fill="#FBBC05" d="M10.53 28.59c-.48-1.45-.76-2.99-.76-4.59s.27-3.14.76-4.59l-7.98-6.19)"
    R"(C.92 16.46 0 20.12 0 24c0 3.88.92 7.54 2.56 10.78l7.97-6.19z"/>)"
    R"(<path fill="#34A853" d="M24 48c6.48 0 11.93-2.13 15.89-5.81l-7.73-6c-2.15 1.45-4.92 2.3-8.16 )"
    R"(2.3-6.26 0-11.57-4.22-13.47-9.91l-7.98 6.19C6.51 42.62 14.62 48 24 48z"/>)"
    R"(</svg>)";

}  // namespace

void paintGoogleMark(QPainter& painter, const QRectF& box) {
  // Parsed once, on the first call, and shared by every later paint.
  static QSvgRenderer renderer{QByteArray(kGoogleMarkSvg)};
  renderer.render(&painter, box);
}

QString SignInButton::labelFor(SignInProvider provider) {
  return provider == SignInProvider::google ? QStringLiteral("Continue with Google")
                                            : QStringLiteral("Continue with Apple");
}

SignInButton::SignInButton(SignInProvider provider, std::function<void()> onTap, bool busy,
                           bool disabled, QWidget* parent)
    : Tappable(parent), provider_(provider), onTap_(std::move(onTap)) {
  if (provider == SignInProvider::google) setObjectName(QStringLiteral("sign-in-google"));
  setText(labelFor(provider));
  setAccessibleName(labelFor(provider));
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setMinimumHeight(kMinHeight);
  ring_ = new ProgressRing(
      20, 2, [](const AppPalette& p) { return p.ink; }, this);
  // The ring lies over the middle of the button, so mouse events must pass through it to the
  // button beneath.
  ring_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The flags are tested again here, so a click signal that arrives while busy or disabled still
  // does not run the handler.
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (onTap_ && !busy_ && !disabled_) onTap_();
  });
  // Must come after ring_ is created, because setState dereferences it.
  setState(busy, disabled);
}

void SignInButton::setState(bool busy, bool disabled) {
  busy_ = busy;
  disabled_ = disabled;
  // A button built without a handler stays disabled whatever the flags say.
  setEnabled(!busy && !disabled && onTap_);
  ring_->setVisible(busy);
  update();
}

QFont SignInButton::labelFont() const { return TextStyle{.size = 15, .weight = 500}.font(); }

qreal SignInButton::contentWidth() const {
  const QFontMetricsF fm(labelFont());
  // Must match the offset used in paintEvent: the Google row has 18 for the mark and 10 for the
  // gap before the text, the Apple row starts with the text.
  const qreal mark = provider_ == SignInProvider::google ? kMark + kGap : 0;
  return mark + fm.horizontalAdvance(text());
}

qreal SignInButton::contentScale() const {
  const qreal room = width() - 2 * kPaddingH;
  const qreal needed = contentWidth();
  // Content that fits keeps scale 1 and is never enlarged. With a width of 200 the room is 152, so
  // content 190 wide gets 0.8. A button narrower than its padding has negative room, which is
  // clamped to 0.
  return needed <= room || needed <= 0 ? 1.0 : qMax<qreal>(0.0, room / needed);
}

QColor SignInButton::labelColor() const {
  const AppPalette palette = AppPalette::of(this);
  return isEnabled() ? palette.ink : palette.muted;
}

QSize SignInButton::sizeHint() const { return {qCeil(contentWidth() + 2 * kPaddingH), kMinHeight}; }

// Far below the size hint, so a layout may squeeze the button; the content then shrinks through
// contentScale instead of being cut off.
QSize SignInButton::minimumSizeHint() const { return {kMinHeight, kMinHeight}; }

void SignInButton::resizeEvent(QResizeEvent*) {
  // The ring has a fixed size, so centring it again on each resize is enough.
  ring_->move((width() - ring_->width()) / 2, (height() - ring_->height()) / 2);
}

void SignInButton::paintEvent(QPaintEvent*) {
  const AppPalette palette = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset puts the one-pixel outline wholly inside the widget instead of half
  // outside its edge.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const QPainterPath shape = stadiumPath(box);
  p.fillPath(shape, palette.card);
  p.setPen(QPen(palette.hairline, 1));
  p.drawPath(shape);
  if (isEnabled()) paintInk(p, shape, palette.ink);
  if (busy_) return;

  // The mark and the label in one row, scaled down together when the button is narrow.
  const qreal scale = contentScale();
  const qreal w = contentWidth() * scale;
  p.save();
  // The origin moves to the left end of the row at mid-height. It uses the scaled width, while
  // everything drawn after the scale call uses unscaled measures.
  p.translate((width() - w) / 2, height() / 2.0);
  p.scale(scale, scale);
  qreal x = 0;
  if (provider_ == SignInProvider::google) {
    paintGoogleMark(p, QRectF(0, -kMark / 2, kMark, kMark));
    x = kMark + kGap;
  }
  const QFont font = labelFont();
  const QFontMetricsF fm(font);
  p.setFont(font);
  p.setPen(labelColor());
  // Sets the baseline so that the text is centred on the origin: ascent 14 and descent 4 give 5,
  // and the text then spans from -9 to 9.
  p.drawText(QPointF(x, (fm.ascent() - fm.descent()) / 2), text());
  p.restore();
}

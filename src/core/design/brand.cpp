/*
 * Picks, renders and caches the SVG pictures of the mascot, mark and wordmark, and paints them as
 * widgets. A pose or a constant gives an asset path, brandAspect turns a height into a width, and
 * brandPicture renders that box at the screen's pixel ratio. Both go through rendererFor, so
 * measuring and drawing share one parsed SVG. The mascot's two animations only ask for repaints;
 * paintEvent reads their values. The caches are function statics without a lock, so calls must
 * stay on one thread.
 */
#include "core/design/brand.h"

#include <QCache>
#include <QPainter>
#include <QSvgRenderer>

#include "core/design/design_context.h"

// The switch has no default, so a compiler that checks enum switches can point out a pose without
// a case; such a pose keeps the starting picture.
QString BrivoPose::asset() const {
  const char* file = "mascot_thinking";
  switch (value_) {
    case hero:
      file = "mascot_cutout";
      break;
    case listening:
      file = "mascot_listening";
      break;
    case thinking:
    case remembering:
      file = "mascot_thinking";
      break;
    case searching:
    case browsing:
      file = "mascot_browsing";
      break;
    case booking:
    case notifying:
      file = "mascot_working";
      break;
    case calling:
      file = "mascot_calling";
      break;
    case celebrating:
    case done:
      file = "mascot_done";
      break;
    case sleeping:
      file = "mascot_sleeping";
      break;
    case confused:
      file = "mascot_confused";
      break;
    case stuck:
      file = "mascot_stuck";
      break;
  }
  return QStringLiteral("assets/brand/%1.svg").arg(QLatin1String(file));
}

// Kept by hand in the enum's order: a new pose must be added here too.
QList<BrivoPose> BrivoPose::all() {
  return {hero,      listening, thinking,    remembering, searching, browsing, booking,
          notifying, calling,   celebrating, done,        sleeping,  confused, stuck};
}

// Rules match lower-case substrings and overlap, so their order decides: "Reading a page" gives
// searching, though "page" also stands in the browsing rule further down. Listening beats any
// text, and a missing or empty text gives thinking.
BrivoPose BrivoPose::forActivity(const std::optional<QString>& activity, bool listening) {
  if (listening) return BrivoPose::listening;
  const QString t = activity.value_or(QString()).toLower();
  if (t.isEmpty()) return thinking;
  auto any = [&t](std::initializer_list<const char*> words) {
    for (const char* w : words)
      if (t.contains(QLatin1String(w))) return true;
    return false;
  };
  // The prefix test comes first so that "Thinking about the search" is not taken for searching.
  if (t.startsWith(QLatin1String("thinking")) || any({"rules"})) return thinking;
  if (any({"calling", "on the call"})) return calling;
  if (any({"search", "finding", "reading a page"})) return searching;
  if (any({"remember", "memory", "skill"})) return remembering;
  if (any({"messaging you", "notif"})) return notifying;
  if (any({"signing in", "using your apps", "routine"})) return booking;
  if (any({"brows", "page", "click", "typing", "scroll", "option", "going back", "key", "screen"}))
    return browsing;
  return thinking;
}

namespace {

// The cache owns the renderers and deletes the least recently used beyond 32, so use the pointer
// at once and do not store it. A renderer that failed to load is kept as well.
QSvgRenderer* rendererFor(const QString& asset) {
  static QCache<QString, QSvgRenderer> renderers(32);
  if (auto* r = renderers.object(asset)) return r;
  auto* r = new QSvgRenderer(QStringLiteral(":/") + asset);
  renderers.insert(asset, r);
  return r;
}

}  // namespace

qreal brandAspect(const QString& asset) {
  // Without a loaded picture the height is not positive and the result is 1.0; a 300 by 200
  // picture gives 1.5.
  const QSize s = rendererFor(asset)->defaultSize();
  return s.height() > 0 ? qreal(s.width()) / s.height() : 1.0;
}

QImage brandPicture(const QString& asset, const QSizeF& size, qreal dpr,
                    std::optional<QColor> tint) {
  if (size.isEmpty()) return {};
  // Sizes are written to two decimals, so widths of 24.001 and 24.004 share a picture.
  const QString key = QStringLiteral("%1|%2x%3|%4|%5")
                          .arg(asset)
                          .arg(size.width(), 0, 'f', 2)
                          .arg(size.height(), 0, 'f', 2)
                          .arg(dpr, 0, 'f', 2)
                          .arg(tint ? tint->rgba() : 0u, 0, 16);
  static QCache<QString, QImage> pictures(64);
  if (auto* cached = pictures.object(key)) return *cached;
  QSvgRenderer* renderer = rendererFor(asset);
  if (!renderer->isValid()) return {};
  // Real pixels: a 40 by 40 box at ratio 2 gives an 80 by 80 image. The fill is needed because a
  // new QImage holds undefined pixels.
  QImage image((size * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QSizeF fitted = renderer->defaultSize();
    // A 300 by 200 picture in an 80 by 80 image becomes 80 by 53.3, with 13.3 left clear above and
    // below.
    fitted.scale(image.size(), Qt::KeepAspectRatio);
    const QPointF origin((image.width() - fitted.width()) / 2,
                         (image.height() - fitted.height()) / 2);
    renderer->render(&p, QRectF(origin, fitted));
    if (tint) {
      // SourceIn keeps the alpha already drawn and replaces the colour, so soft edges survive the
      // tint.
      p.setCompositionMode(QPainter::CompositionMode_SourceIn);
      p.fillRect(image.rect(), *tint);
    }
  }
  // Set only after painting: with the ratio set earlier, the painter would scale the pixel
  // coordinates above once more.
  image.setDevicePixelRatio(dpr);
  pictures.insert(key, new QImage(image));
  return image;
}

BrivoMascot::BrivoMascot(BrivoPose pose, qreal size, bool bob, QWidget* parent)
    : QWidget(parent),
      pose_(pose),
      size_(size),
      bob_(bob),
      fade_(new ClockAnimation(this, kFade)),
      bobAnimation_(new ClockAnimation(this, kBob)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // Starts as a finished fade, so the first pose is painted at full opacity. The bob waits for
  // showEvent.
  fade_->setValue(1.0);
  connect(fade_, &ClockAnimation::valueChanged, this, qOverload<>(&QWidget::update));
  connect(bobAnimation_, &ClockAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void BrivoMascot::setPose(BrivoPose pose) {
  if (pose == pose_) return;
  const QString before = pose_.asset();
  pose_ = pose;
  // Poses that share a picture change nothing on screen.
  if (pose.asset() != before) {
    previousAsset_ = before;
    if (animationsDisabled(this) || !isVisible()) {
      fade_->setValue(1.0);
    } else {
      fade_->setValue(0.0);
      fade_->forward();
    }
  }
  update();
}

void BrivoMascot::setBob(bool bob) {
  bob_ = bob;
  syncBob();
}

void BrivoMascot::setMascotSize(qreal size) {
  size_ = size;
  updateGeometry();
  update();
}

qreal BrivoMascot::lift() const { return kBobHeight * Ease::inOut(bobAnimation_->value()); }

// Starts or stops the animation only when its state differs from the wanted one, so a repeated
// call does not restart a bob under way.
void BrivoMascot::syncBob() {
  const bool run = bob_ && isVisible() && !animationsDisabled(this);
  if (run && !bobAnimation_->isAnimating())
    bobAnimation_->repeat(true);
  else if (!run && bobAnimation_->isAnimating())
    bobAnimation_->stop();  // where it is, as asked
}

QSize BrivoMascot::sizeHint() const {
  return QSizeF(size_ * brandAspect(pose_.asset()), size_).toSize();
}

void BrivoMascot::showEvent(QShowEvent*) { syncBob(); }

void BrivoMascot::hideEvent(QHideEvent*) { bobAnimation_->stop(); }

void BrivoMascot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const qreal dpr = devicePixelRatioF();
  const QSizeF box(size_ * brandAspect(pose_.asset()), size_);
  const QPointF origin((width() - box.width()) / 2, (height() - box.height()) / 2 - lift());
  const qreal t = fade_->value();
  if (t < 1.0 && !previousAsset_.isEmpty()) {
    // At t = 0.25 the old picture has opacity 0.75 and the new one 0.25. The old one is fitted
    // into the new pose's box without being stretched.
    p.setOpacity(1.0 - t);
    p.drawImage(origin, brandPicture(previousAsset_, box, dpr));
  }
  p.setOpacity(t);
  p.drawImage(origin, brandPicture(pose_.asset(), box, dpr));
}

BrivoMark::BrivoMark(qreal height, std::optional<QColor> color, QWidget* parent)
    : QWidget(parent), height_(height), color_(std::move(color)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(QStringLiteral("Brivo"));
}

void BrivoMark::setColor(std::optional<QColor> color) {
  color_ = std::move(color);
  update();
}

// Without a colour of its own the mark asks the palette at every paint, so it follows a changed
// ink.
QColor BrivoMark::currentColor() const { return color_ ? *color_ : AppPalette::of(this).ink; }

QSize BrivoMark::sizeHint() const {
  return QSizeF(height_ * brandAspect(QString::fromLatin1(kMarkAsset)), height_).toSize();
}

void BrivoMark::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QSizeF box(height_ * brandAspect(QString::fromLatin1(kMarkAsset)), height_);
  p.drawImage(
      QPointF((width() - box.width()) / 2, (height() - box.height()) / 2),
      brandPicture(QString::fromLatin1(kMarkAsset), box, devicePixelRatioF(), currentColor()));
}

BrivoWordmark::BrivoWordmark(qreal height, QWidget* parent) : QWidget(parent), height_(height) {
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(QStringLiteral("Brivo"));
}

QSize BrivoWordmark::sizeHint() const {
  return QSizeF(height_ * brandAspect(QString::fromLatin1(kWordmarkAsset)), height_).toSize();
}

void BrivoWordmark::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QSizeF box(height_ * brandAspect(QString::fromLatin1(kWordmarkAsset)), height_);
  // The ink is part of the picture's cache key, so a changed ink gets its own rendering.
  p.drawImage(QPointF((width() - box.width()) / 2, (height() - box.height()) / 2),
              brandPicture(QString::fromLatin1(kWordmarkAsset), box, devicePixelRatioF(),
                           AppPalette::of(this).ink));
}

BrandLabel::BrandLabel(const QString& text, const QColor& color, qreal size, QWidget* parent)
    : StyledText(text.toUpper(),
                 TextStyle{.size = size, .weight = 500, .letterSpacing = 2.4, .color = color}, {},
                 parent) {
  setMaxLines(1);
}

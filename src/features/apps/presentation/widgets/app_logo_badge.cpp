/*
 * Decodes logo bytes into images and paints app logos from the best picture at hand. A view looks
 * up a shipped picture while it is constructed; without one, its first show starts a single
 * asynchronous fetch, whose bytes pass through decodeAppLogo before the image is stored and a
 * repaint requested. Painting prefers the shipped picture, then the fetched logo, then a letter,
 * so a tile can begin as a letter and change later. The badge and the circle differ in the Look
 * they hand to the shared view, while the catalogue logo paints on its own and never fetches.
 */
#include "features/apps/presentation/widgets/app_logo_badge.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QSvgRenderer>
#include <QUrl>

#include "core/design/app_palette.h"
#include "core/design/brand.h"
#include "core/design/design_context.h"
#include "core/design/design_utils.h"
#include "core/design/text_style.h"
#include "core/di/provider_container.h"
#include "core/errors/detach.h"
#include "core/errors/settle.h"

namespace {

// Shares of the tile's side, as the tile is drawn at any size.
constexpr qreal kRadius = 0.28;
// Multiplied by the side when painting: a 28-point badge gets a padding of 5.04 and a letter of
// 11.76.
constexpr qreal kPadding = 0.18;
constexpr qreal kLetter = 0.42;
// A logo is a small picture: a reader that would allocate more is not reading one.
constexpr int kDecodeLimitMegabytes = 16;
constexpr int kMaxLogoSide = 1024;

}  // namespace

// Gives a null image for empty, oversized or undecodable input, so a caller need only test isNull.
// The size does not fix the result: a raster picture within 1024 a side comes back at its natural
// size and is fitted when painted.
QImage decodeAppLogo(const AppLogoFile& logo, QSize size) {
  if (logo.bytes.isEmpty() || logo.bytes.size() > kAppLogoMaxBytes) return QImage();
  // An invalid or empty size falls back to 1024 by 1024, and a larger request is cut to that on
  // each side.
  const QSize target = size.isValid() && !size.isEmpty()
                           ? size.boundedTo(QSize(kMaxLogoSide, kMaxLogoSide))
                           : QSize(kMaxLogoSide, kMaxLogoSide);
  if (logo.isSvg) {
    // Declared or sniffed as SVG, it is drawn as one only when it holds an svg element (its
    // host's type may lead a comment or a doctype before it) and the renderer takes it.
    if (!logo.bytes.contains("<svg")) return QImage();
    QSvgRenderer renderer(logo.bytes);
    if (!renderer.isValid()) return QImage();
    // The SVG's own size gives only its proportions: 200x100 in a 56x56 target is drawn at 56x28.
    // Without a default size it fills the target.
    QSize drawn = renderer.defaultSize();
    drawn = drawn.isEmpty() ? target : drawn.scaled(target, Qt::KeepAspectRatio);
    QImage image(drawn, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it must be cleared before the SVG is drawn over
    // it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
  }
  // The reader keeps a pointer to this buffer, so the buffer is declared first and outlives it.
  QBuffer buffer;
  buffer.setData(logo.bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAllocationLimit(kDecodeLimitMegabytes);
  // A picture the sniffing did not take for SVG is never drawn by the SVG reader.
  const QByteArray format = reader.format().toLower();
  if (format.isEmpty() || format.startsWith("svg")) return QImage();
  const QSize natural = reader.size();
  // Scaling is asked for before read(), so an oversized picture comes out already small: 2048x1024
  // with a 56x56 target gives 56x28.
  if (natural.isValid() && (natural.width() > kMaxLogoSide || natural.height() > kMaxLogoSide))
    reader.setScaledSize(natural.scaled(target, Qt::KeepAspectRatio));
  return reader.read();
}

namespace {

// The fills are functions, not colours, so a Look can be built before any palette is known and
// follows the palette in force at each paint.
QColor secondaryFill(const AppPalette& p) { return p.secondary; }
QColor cardHighFill(const AppPalette& p) { return p.cardHigh; }

// A shipped picture, or a null image when the asset is missing or does not decode.
QImage assetImage(const std::optional<QString>& asset) {
  if (!asset) return QImage();
  return QImage(connectorLogoResource(*asset));
}

// The picture scaled to cover the box and clipped to its rounded corners.
void paintCover(QPainter& painter, const QRectF& box, const QImage& image, qreal radius) {
  painter.save();
  painter.setClipPath(roundedPath(box, radius));
  // Covering keeps the proportions and cuts the overflow: a 200x100 picture in a 28x28 box grows
  // to 56x28 and loses 14 on the left and right.
  const QSizeF covered = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
  const QRectF target(box.center() - QPointF(covered.width() / 2, covered.height() / 2), covered);
  painter.drawImage(target, image);
  painter.restore();
}

}  // namespace

AppLogoView::AppLogoView(ConnectedApp app, qreal size, Look look, QWidget* parent)
    : QWidget(parent), app_(std::move(app)), size_(size), look_(look) {
  setFixedSize(sizeHint());
  setToolTip(app_.name);
  if (const auto entry = catalogEntryForToolkit(app_.slug)) asset_ = assetImage(entry->logoAsset());
}

QString AppLogoView::letterOf(const QString& name) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return QStringLiteral("?");
  // One whole character, a surrogate pair included.
  const int length = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
  return trimmed.left(length).toUpper();
}

QSize AppLogoView::sizeHint() const { return QSizeF(size_, size_).toSize(); }

void AppLogoView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A shipped picture wins: the logo link is not fetched at all.
  if (!asked_ && asset_.isNull()) {
    // Set before fetching and never reset, so hiding and showing again does not repeat the
    // request, even after a failure or a rejected link.
    asked_ = true;
    fetch();
  }
}

void AppLogoView::fetch() {
  const QUrl url(app_.logo);
  ProviderContainer* container = ProviderScope::of(this);
  if (!container || url.scheme() != QLatin1String("https") || url.host().isEmpty()) return;
  const auto source = container->read(appLogoProvider);
  // Device pixels, so the logo stays sharp on dense screens: a 28-point tile at ratio 2 asks for
  // 56x56.
  const QSize pixels = (QSizeF(size_, size_) * devicePixelRatioF()).toSize();
  // The lambda captures nothing and takes its data as parameters, which are kept in the coroutine
  // frame; captures would die with the closure when fetch() returns while the request is still
  // pending. The QPointer turns null if the view is destroyed meanwhile.
  const auto run = [](QPointer<AppLogoView> self, std::shared_ptr<AppLogoSource> source,
                      QString address, QSize pixels) -> QCoro::Task<> {
    const auto fetchLogo = [&source, &address] { return (*source)(address); };
    const auto [logo, failure] = co_await settle(fetchLogo);
    // Without its logo the tile keeps the letter; nothing else needs to know.
    if (!self || failure) co_return;
    QImage image = decodeAppLogo(*logo, pixels);
    if (image.isNull()) co_return;
    self->logo_ = std::move(image);
    self->update();
  };
  detach(run(QPointer(this), source, url.toString(), pixels), "app logo");
}

void AppLogoView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  const AppPalette p = AppPalette::of(this);
  // Half a point in on each side, so the one-point outline, centred on its path, is not cut off at
  // the widget's edge.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // A shipped picture fills the whole widget, with no tile, padding or outline behind it, even in
  // the circle look.
  if (showsAsset()) {
    paintCover(painter, QRectF(rect()), asset_, size_ * look_.assetRadius);
    return;
  }
  QPainterPath shape;
  if (look_.circle)
    shape.addEllipse(box);
  else
    shape = roundedPath(box, size_ * look_.assetRadius);
  painter.fillPath(shape, showsLogo() ? p.logoTile : look_.fallbackFill(p));
  if (look_.outline) {
    painter.setPen(QPen(p.hairline, 1));
    painter.drawPath(shape);
  }
  if (showsLogo()) {
    // For a 28-point badge the inset is 5.04, so the 27-point box leaves 16.92 a side, in which
    // the logo is centred with its proportions kept.
    const qreal inset = size_ * look_.padding;
    const QSizeF fitted =
        QSizeF(logo_.size())
            .scaled(box.adjusted(inset, inset, -inset, -inset).size(), Qt::KeepAspectRatio);
    const QRectF target(box.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
    painter.drawImage(target, logo_);
    return;
  }
  painter.setPen(p.muted);
  painter.setFont(TextStyle{.size = size_ * look_.letter, .weight = look_.letterWeight}.font());
  painter.drawText(box, Qt::AlignCenter, letterOf(app_.name));
}

AppLogoBadge::AppLogoBadge(ConnectedApp app, qreal size, QWidget* parent)
    : AppLogoView(std::move(app), size,
                  Look{.assetRadius = kRadius,
                       .padding = kPadding,
                       .letter = kLetter,
                       .letterWeight = 700,
                       .circle = false,
                       .fallbackFill = &secondaryFill,
                       .outline = true},
                  parent) {
  setObjectName(QStringLiteral("app-logo-badge"));
}

AppLogoCircle::AppLogoCircle(ConnectedApp app, qreal diameter, QWidget* parent)
    : AppLogoView(std::move(app), diameter,
                  Look{.assetRadius = 0.24,
                       .padding = 0.24,
                       .letter = 0.4,
                       .letterWeight = 600,
                       .circle = true,
                       .fallbackFill = &cardHighFill,
                       .outline = false},
                  parent) {
  setObjectName(QStringLiteral("app-logo-circle"));
}

CatalogLogo::CatalogLogo(const CatalogApp& app, qreal size, QWidget* parent)
    : QWidget(parent), app_(app), size_(size) {
  setObjectName(QStringLiteral("catalog-logo"));
  setFixedSize(sizeHint());
  // The mark is a child widget that paints itself, so this kind returns before looking for a
  // picture and paintEvent draws nothing for it.
  if (app_.kind == CatalogKind::builtIn) {
    auto* mark = new BrivoMark(size_ * 0.8, QColor(Qt::black), this);
    mark->move((width() - mark->sizeHint().width()) / 2,
               (height() - mark->sizeHint().height()) / 2);
    mark->resize(mark->sizeHint());
    return;
  }
  asset_ = assetImage(app_.logoAsset());
}

QSize CatalogLogo::sizeHint() const { return QSizeF(size_, size_).toSize(); }

void CatalogLogo::paintEvent(QPaintEvent*) {
  if (app_.kind == CatalogKind::builtIn) return;
  QPainter painter(this);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  const QRectF box(rect());
  if (showsAsset()) {
    paintCover(painter, box, asset_, size_ * 0.24);
    return;
  }
  const AppPalette p = AppPalette::of(this);
  painter.fillPath(roundedPath(box, size_ * 0.24), p.secondary);
  painter.setPen(p.ink);
  painter.setFont(TextStyle{.size = size_ * 0.45}.font());
  painter.drawText(box, Qt::AlignCenter, app_.glyph);
}

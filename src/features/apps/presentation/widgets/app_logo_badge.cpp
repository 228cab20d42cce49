#include "features/apps/presentation/widgets/app_logo_badge.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QSvgRenderer>
#include <QUrl>

#include "core/design/app_palette.h"
#include "core/design/design_context.h"
#include "core/design/design_utils.h"
#include "core/design/text_style.h"
#include "core/di/provider_container.h"
#include "core/errors/detach.h"
#include "core/errors/settle.h"

namespace {

// Shares of the tile's side, as the tile is drawn at any size.
constexpr qreal kRadius = 0.28;
constexpr qreal kPadding = 0.18;
constexpr qreal kLetter = 0.42;
// A logo is a small picture: a reader that would allocate more is not reading one.
constexpr int kDecodeLimitMegabytes = 16;
constexpr int kMaxLogoSide = 1024;

}  // namespace

QImage decodeAppLogo(const AppLogo& logo, QSize size) {
  if (logo.bytes.isEmpty() || logo.bytes.size() > kAppLogoMaxBytes) return QImage();
  const QSize target = size.isValid() && !size.isEmpty()
                           ? size.boundedTo(QSize(kMaxLogoSide, kMaxLogoSide))
                           : QSize(kMaxLogoSide, kMaxLogoSide);
  if (logo.isSvg) {
    if (!looksLikeSvg(std::nullopt, logo.bytes)) return QImage();
    QSvgRenderer renderer(logo.bytes);
    if (!renderer.isValid()) return QImage();
    QSize drawn = renderer.defaultSize();
    drawn = drawn.isEmpty() ? target : drawn.scaled(target, Qt::KeepAspectRatio);
    QImage image(drawn, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
  }
  QBuffer buffer;
  buffer.setData(logo.bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAllocationLimit(kDecodeLimitMegabytes);
  // A picture the sniffing did not take for SVG is never drawn by the SVG reader.
  const QByteArray format = reader.format().toLower();
  if (format.isEmpty() || format.startsWith("svg")) return QImage();
  const QSize natural = reader.size();
  if (natural.isValid() && (natural.width() > kMaxLogoSide || natural.height() > kMaxLogoSide))
    reader.setScaledSize(natural.scaled(target, Qt::KeepAspectRatio));
  return reader.read();
}

AppLogoBadge::AppLogoBadge(ConnectedApp app, qreal size, QWidget* parent)
    : QWidget(parent), app_(std::move(app)), size_(size) {
  setObjectName(QStringLiteral("app-logo-badge"));
  setFixedSize(sizeHint());
  setToolTip(app_.name);
}

QString AppLogoBadge::letterOf(const QString& name) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return QStringLiteral("?");
  // One whole character, a surrogate pair included.
  const int length = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
  return trimmed.left(length).toUpper();
}

QSize AppLogoBadge::sizeHint() const { return QSizeF(size_, size_).toSize(); }

void AppLogoBadge::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!asked_) {
    asked_ = true;
    fetch();
  }
}

void AppLogoBadge::fetch() {
  const QUrl url(app_.logo);
  ProviderContainer* container = ProviderScope::of(this);
  if (!container || url.scheme() != QLatin1String("https") || url.host().isEmpty()) return;
  const auto source = container->read(appLogoProvider);
  const QSize pixels = (QSizeF(size_, size_) * devicePixelRatioF()).toSize();
  const auto run = [](QPointer<AppLogoBadge> self, std::shared_ptr<AppLogoSource> source,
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

void AppLogoBadge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  const AppPalette p = AppPalette::of(this);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const QPainterPath shape = roundedPath(box, size_ * kRadius);
  painter.fillPath(shape, showsLogo() ? p.logoTile : p.secondary);
  painter.setPen(QPen(p.hairline, 1));
  painter.drawPath(shape);
  if (showsLogo()) {
    const qreal inset = size_ * kPadding;
    const QSizeF fitted =
        QSizeF(logo_.size())
            .scaled(box.adjusted(inset, inset, -inset, -inset).size(), Qt::KeepAspectRatio);
    const QRectF target(box.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
    painter.drawImage(target, logo_);
    return;
  }
  painter.setPen(p.muted);
  painter.setFont(TextStyle{.size = size_ * kLetter, .weight = 700}.font());
  painter.drawText(box, Qt::AlignCenter, letterOf(app_.name));
}

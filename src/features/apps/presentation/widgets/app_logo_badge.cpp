#include "features/apps/presentation/widgets/app_logo_badge.h"

#include <QFile>
#include <QPainter>
#include <QPointer>
#include <QUrl>

#include "core/design/app_palette.h"
#include "core/design/design_context.h"
#include "core/design/design_utils.h"
#include "core/design/text_style.h"
#include "core/di/provider_container.h"
#include "core/errors/detach.h"
#include "core/errors/settle.h"
#include "core/network/image_stores.h"

namespace {

constexpr auto kStoreName = "brivo_app_logos";
constexpr FileStoreRules kStoreRules{std::chrono::days(30), 100};
// Shares of the tile's side, as the tile is drawn at any size.
constexpr qreal kRadius = 0.28;
constexpr qreal kPadding = 0.18;
constexpr qreal kLetter = 0.42;

QCoro::Task<QImage> fetchLogo(std::shared_ptr<FileStore> store, QString address) {
  const auto start = [store, address] { return store->getFile(address); };
  const auto [path, failure] = co_await settle(start);
  if (failure || !path) co_return QImage();
  QFile file(*path);
  if (!file.open(QIODevice::ReadOnly) || file.size() > AppLogoBadge::kMaxBytes) co_return QImage();
  QImage image = QImage::fromData(file.readAll());
  co_return image;
}

}  // namespace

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
  const QUrl url(app_.logoUrl);
  ProviderContainer* container = ProviderScope::of(this);
  if (!container || url.scheme() != QLatin1String("https") || url.host().isEmpty()) return;
  const auto store = container->read(imageStoresProvider)
                         ->store(QString::fromLatin1(kStoreName), kStoreRules, kMaxBytes);
  const auto run = [](QPointer<AppLogoBadge> self, std::shared_ptr<FileStore> store,
                      QString address) -> QCoro::Task<> {
    QImage image = co_await fetchLogo(std::move(store), std::move(address));
    if (!self || image.isNull()) co_return;
    self->logo_ = std::move(image);
    self->update();
  };
  detach(run(QPointer(this), store, url.toString()), "app logo");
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

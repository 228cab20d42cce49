/*
 * Chooses and paints one icon: an emoji, a picture fetched by address or a named glyph, with a
 * fallback widget showing while none of these is ready. The constructor settles the emoji and the
 * named glyph at once, while a picture arrives later through the load coroutine, which reads the
 * fetched file and has servedPicture turn its bytes into an image. The drawn_ flag ties this
 * together: painting does nothing until it is set, and the fallback shows for as long as it is
 * not. The free functions before the view map names, actions and colour pairs to glyphs and
 * colours.
 */
#include <QBuffer>
#include <QFile>
#include <QHBoxLayout>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/design/app_theme.h"
#include "core/design/brivo_icons.h"
#include "core/design/design_context.h"
#include "core/design/design_utils.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/di/core_providers.h"
#include "core/errors/detach.h"
#include "core/errors/error_text.h"
#include "core/utils/log.h"
#include "core/widgets/brivo_loader.h"
#include "core/widgets/wrap_row.h"
#include "features/for_you/presentation/widgets/for_you_buttons.h"
#include "features/sends/presentation/providers/send_countdown.h"

namespace {

// An SVG whose opening tag starts beyond this many bytes is not recognised.
constexpr int kSniffBytes = 512;

// The table below stores functions like these instead of colours, so an icon's colour comes from
// the palette in force when it is painted.
QColor violet(const AppPalette& p) { return p.violet; }
QColor lilac(const AppPalette& p) { return p.lilac; }
QColor terracotta(const AppPalette& p) { return p.terracotta; }
QColor green(const AppPalette& p) { return p.green; }
QColor blue(const AppPalette& p) { return p.blue; }
QColor danger(const AppPalette& p) { return p.danger; }
QColor coral(const AppPalette& p) { return p.coral; }

}  // namespace

std::optional<ForYouNamedIcon> forYouNamedIcon(const QString& name) {
  struct Entry {
    const char* name;
    char32_t glyph;
    QColor (*color)(const AppPalette&);
  };
  // Material Symbols code points.
  static constexpr Entry kTable[] = {
      {"travel", 0xE539, violet},        // flight
      {"money", 0xE84F, lilac},          // account_balance
      {"bill", 0xEF6E, terracotta},      // receipt_long
      {"person", 0xE158, green},         // mail
      {"work", 0xE8F9, blue},            // work
      {"security", 0xE9E0, danger},      // shield
      {"delivery", 0xE558, blue},        // local_shipping
      {"health", 0xE87D, coral},         // favorite
      {"event", 0xE878, blue},           // event
      {"your_post", 0xE8E5, green},      // trending_up
      {"friend", 0xE7FB, lilac},         // people
      {"topic", 0xE9EF, blue},           // tag
      {"bookmark", 0xE866, terracotta},  // bookmark
      {"chat", 0xE0CA, green},           // chat_bubble
      {"group", 0xF233, lilac},          // groups
      {"voice", 0xE029, green},          // mic
      {"cart", 0xE8CC, terracotta},      // shopping_cart
      {"check", 0xE8E8, lilac},          // verified_user
      {"veg", 0xEA35, green},            // eco
      {"dairy", 0xEACC, blue},           // egg
      {"fruit", 0xEB4C, terracotta},     // spa
      {"grains", 0xF1F5, terracotta},    // rice_bowl
      {"spices", 0xEF55, coral},         // local_fire_department
      {"grocery", 0xE547, muted},        // local_grocery_store
      {"home", 0xE88A, ink},             // home
      {"apps", 0xE9B0, ink},             // grid_view
  };
  // Names match exactly, case included; an unknown one gives nullopt, which leaves the view on its
  // fallback.
  for (const Entry& e : kTable)
    if (name == QLatin1String(e.name)) return ForYouNamedIcon{e.glyph, e.color};
  return std::nullopt;
}

std::optional<char32_t> forYouActionGlyph(const ForYouAction& action) {
  switch (action.style) {
    case ForYouActionStyle::answer: {
      // A missing value counts as empty and, like any value not named below, ends at the check
      // glyph.
      const QString value = action.value.value_or(QString());
      if (value == QLatin1String("declined") || value == QLatin1String("skip")) return 0xE5CD;
      if (value == QLatin1String("tentative")) return 0xE8FD;  // help_outline
      return 0xE5CA;                                           // check
    }
    case ForYouActionStyle::snooze:
      return 0xE8B5;  // schedule
    case ForYouActionStyle::link:
      return 0xF1E1;  // north_east
    default:
      return std::nullopt;
  }
}

std::optional<QColor> forYouPairInk(const std::optional<ForYouColorPair>& pair, bool dark) {
  if (!pair) return std::nullopt;
  // fromRgba keeps the alpha byte, which the QColor constructor taking a QRgb would ignore.
  return QColor::fromRgba(dark ? pair->dark : pair->light);
}

bool isSvgPath(const QString& path) {
  // The first test drops the query, so "/a/b.svg?v=2" counts as SVG. The second looks at the raw
  // string and also accepts "a#b.svg", whose path part is just "a".
  return QUrl(path).path().endsWith(QLatin1String(".svg"), Qt::CaseInsensitive) ||
         path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive);
}

bool looksLikeSvg(const QByteArray& bytes) {
  // Searches instead of comparing the start, because an XML declaration or a comment may come
  // before the tag.
  return QString::fromUtf8(bytes.left(kSniffBytes)).contains(QLatin1String("<svg"));
}

// Answers a null image whenever the bytes cannot be used, and load then keeps the fallback. The
// path decides how the bytes are read: as SVG by its ending, otherwise as a raster picture. SVG
// comes back on a square canvas, while a raster picture keeps its own proportions.
QImage servedPicture(const QString& path, const QByteArray& bytes, int pixels,
                     std::optional<QColor> tint) {
  if (pixels <= 0 || bytes.isEmpty()) return {};
  QImage image;
  if (isSvgPath(path)) {
    if (!looksLikeSvg(bytes)) return {};
    QSvgRenderer renderer(bytes);
    if (!renderer.isValid()) return {};
    image = QImage(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, which would show around and through the drawing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QSizeF size = renderer.defaultSize();
    if (size.isEmpty()) size = QSizeF(pixels, pixels);
    // Fits the drawing inside the square and centres it: a 40 by 20 drawing at 48 pixels becomes
    // 48 by 24, placed 12 pixels down.
    size.scale(pixels, pixels, Qt::KeepAspectRatio);
    renderer.render(
        &painter, QRectF(QPointF((pixels - size.width()) / 2, (pixels - size.height()) / 2), size));
  } else {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // A served file is decoded only as a raster picture, and only at the size it is shown.
    if (reader.format() == "svg" || reader.format() == "svgz") return {};
    // The limit is in megabytes; a picture that would need more memory than this fails to read and
    // gives a null image.
    reader.setAllocationLimit(64);
    QSize size = reader.size();
    if (size.isValid()) {
      size.scale(pixels, pixels, Qt::KeepAspectRatio);
      // Must be set before read, so that the reader delivers the small size: 1000 by 500 at 48
      // pixels arrives as 48 by 24.
      reader.setScaledSize(size);
    }
    image = reader.read();
    if (image.isNull()) return {};
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }
  if (tint) {
    QPainter painter(&image);
    // SourceIn keeps the picture's alpha and replaces its colour, so a half transparent pixel
    // becomes half transparent tint. The SVG painter has gone out of scope by now, as an image
    // takes one active painter at a time.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), *tint);
  }
  return image;
}

const Provider<ForYouArtSource> forYouArtSourceProvider([](Ref&) {
  return std::make_shared<ForYouArtSource>();
});

// ---- the icon view

ForYouIconView::ForYouIconView(ProviderContainer& container, std::optional<ForYouIcon> icon,
                               qreal size, QWidget* fallback, ForYouIconColor color,
                               QWidget* parent)
    : QWidget(parent),
      container_(container),
      icon_(std::move(icon)),
      size_(size),
      fallback_(fallback),
      color_(std::move(color)) {
  // Rounds up so that a fractional size is not cut: 22.5 gives a box of 23.
  setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
  if (fallback_) {
    fallback_->setParent(this);
    fallback_->setGeometry(rect());
  }
  // The order is the precedence: an emoji wins over a picture, and a picture over a name. With an
  // address given, the name is not looked up, even if loading fails.
  if (icon_ && icon_->emoji) {
    drawn_ = true;
  } else if (icon_ && icon_->url) {
    detach(load(*icon_->url), "For You icon picture");
  } else if (icon_ && icon_->name) {
    named_ = forYouNamedIcon(*icon_->name);
    drawn_ = named_.has_value();
  }
  // The fallback shows from the start while a picture is still on its way; load hides it later.
  showFallback(!drawn_);
}

void ForYouIconView::showFallback(bool on) {
  if (fallback_) fallback_->setVisible(on);
  update();
}

QColor ForYouIconView::ink() const { return color_ ? color_(this) : AppPalette::of(this).ink; }

// The path is taken by value because the coroutine may still need it after the caller's string is
// gone.
QCoro::Task<> ForYouIconView::load(QString path) {
  // The view can be destroyed while the file is being fetched. This pointer then turns null, and
  // it is checked after the wait before any member is used.
  QPointer self(this);
  const auto source = container_.read(forYouArtSourceProvider);
  if (!source->address || !source->file) co_return;
  const std::optional<QUrl> address = source->address(container_, path);
  if (!address) co_return;
  QString file;
  try {
    file = co_await source->file(container_, *address);
  } catch (const std::exception& e) {
    // The fallback stays; nothing else needs to know.
    logLine(QStringLiteral("[foryou] icon picture not loaded: ") + errorText(e));
    co_return;
  }
  if (!self) co_return;
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) co_return;
  const QByteArray bytes = in.readAll();
  const qreal ratio = devicePixelRatioF();
  // Renders in device pixels: a size of 24 on a screen with ratio 2 gives 48. Setting the ratio on
  // the picture below makes it draw at 24 again, but sharp.
  const int pixels = int(std::round(size_ * ratio));
  // The tint is worked into the pixels here, unlike a named glyph's colour, which is looked up at
  // each paint.
  QImage picture =
      servedPicture(path, bytes, pixels, icon_->tint ? std::optional(ink()) : std::nullopt);
  if (picture.isNull()) co_return;
  picture.setDevicePixelRatio(ratio);
  picture_ = picture;
  drawn_ = true;
  showFallback(false);
}

void ForYouIconView::paintEvent(QPaintEvent*) {
  if (!drawn_ || !icon_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box(rect());
  if (icon_->emoji) {
    QFont font = painter.font();
    // At least 1, because QFont accepts only pixel sizes above zero. A size of 24 gives 20.4,
    // rounded to 20.
    font.setPixelSize(std::max(1, int(std::round(size_ * 0.85))));
    painter.setFont(font);
    painter.drawText(box, Qt::AlignCenter, *icon_->emoji);
  } else if (!picture_.isNull()) {
    // The size in logical units, with the device ratio divided out: 48 by 24 pixels at ratio 2 is
    // 24 by 12, so in a box of 24 the picture starts 6 down.
    const QSizeF shown = picture_.deviceIndependentSize();
    painter.drawImage(
        QPointF((box.width() - shown.width()) / 2, (box.height() - shown.height()) / 2), picture_);
  } else if (named_) {
    // The caller's colour function, when given, overrides the colour from the table.
    const QColor color = color_ ? color_(this) : named_->color(AppPalette::of(this));
    paintIconGlyph(painter, box, named_->glyph, color, size_);
  }
}

#include "features/for_you/presentation/widgets/for_you_buttons.h"

#include <QBuffer>
#include <QFile>
#include <QHBoxLayout>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>
#include <QVBoxLayout>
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
#include "features/sends/presentation/providers/send_countdown.h"

namespace {

constexpr int kSniffBytes = 512;

QColor violet(const AppPalette& p) { return p.violet; }
QColor lilac(const AppPalette& p) { return p.lilac; }
QColor terracotta(const AppPalette& p) { return p.terracotta; }
QColor green(const AppPalette& p) { return p.green; }
QColor blue(const AppPalette& p) { return p.blue; }
QColor danger(const AppPalette& p) { return p.danger; }
QColor coral(const AppPalette& p) { return p.coral; }
QColor muted(const AppPalette& p) { return p.muted; }
QColor ink(const AppPalette& p) { return p.ink; }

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
  for (const Entry& e : kTable)
    if (name == QLatin1String(e.name)) return ForYouNamedIcon{e.glyph, e.color};
  return std::nullopt;
}

std::optional<char32_t> forYouActionGlyph(const ForYouAction& action) {
  switch (action.style) {
    case ForYouActionStyle::answer: {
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
  return QColor::fromRgba(dark ? pair->dark : pair->light);
}

bool isSvgPath(const QString& path) {
  return QUrl(path).path().endsWith(QLatin1String(".svg"), Qt::CaseInsensitive) ||
         path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive);
}

bool looksLikeSvg(const QByteArray& bytes) {
  return QString::fromUtf8(bytes.left(kSniffBytes)).contains(QLatin1String("<svg"));
}

QImage servedPicture(const QString& path, const QByteArray& bytes, int pixels,
                     std::optional<QColor> tint) {
  if (pixels <= 0 || bytes.isEmpty()) return {};
  QImage image;
  if (isSvgPath(path)) {
    if (!looksLikeSvg(bytes)) return {};
    QSvgRenderer renderer(bytes);
    if (!renderer.isValid()) return {};
    image = QImage(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QSizeF size = renderer.defaultSize();
    if (size.isEmpty()) size = QSizeF(pixels, pixels);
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
    reader.setAllocationLimit(64);
    QSize size = reader.size();
    if (size.isValid()) {
      size.scale(pixels, pixels, Qt::KeepAspectRatio);
      reader.setScaledSize(size);
    }
    image = reader.read();
    if (image.isNull()) return {};
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }
  if (tint) {
    QPainter painter(&image);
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
                               qreal size, QWidget* fallback, std::optional<QColor> color,
                               QWidget* parent)
    : QWidget(parent),
      container_(container),
      icon_(std::move(icon)),
      size_(size),
      fallback_(fallback),
      color_(color) {
  setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
  if (fallback_) {
    fallback_->setParent(this);
    fallback_->setGeometry(rect());
  }
  if (icon_ && icon_->emoji) {
    drawn_ = true;
  } else if (icon_ && icon_->url) {
    detach(load(*icon_->url), "For You icon picture");
  } else if (icon_ && icon_->name) {
    named_ = forYouNamedIcon(*icon_->name);
    drawn_ = named_.has_value();
  }
  showFallback(!drawn_);
}

void ForYouIconView::showFallback(bool on) {
  if (fallback_) fallback_->setVisible(on);
  update();
}

QColor ForYouIconView::ink() const { return color_.value_or(AppPalette::of(this).ink); }

QCoro::Task<> ForYouIconView::load(QString path) {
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
  const int pixels = int(std::round(size_ * ratio));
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
    font.setPixelSize(std::max(1, int(std::round(size_ * 0.85))));
    painter.setFont(font);
    painter.drawText(box, Qt::AlignCenter, *icon_->emoji);
  } else if (!picture_.isNull()) {
    const QSizeF shown = picture_.deviceIndependentSize();
    painter.drawImage(
        QPointF((box.width() - shown.width()) / 2, (box.height() - shown.height()) / 2), picture_);
  } else if (named_) {
    const QColor color = color_.value_or(named_->color(AppPalette::of(this)));
    paintIconGlyph(painter, box, named_->glyph, color, size_);
  }
}

namespace {

// A pill with a leading glyph painted in the pill's text colour.
class GlyphMark final : public QWidget {
 public:
  GlyphMark(char32_t glyph, qreal size, bool onPrimary)
      : glyph_(glyph), size_(size), onPrimary_(onPrimary) {
    setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
  }
  QSize sizeHint() const override { return {int(std::ceil(size_)), int(std::ceil(size_))}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const AppPalette& p = AppPalette::of(this);
    paintIconGlyph(painter, QRectF(rect()), glyph_, onPrimary_ ? p.onPrimary : p.ink, size_,
                   IconStyle::rounded);
  }

 private:
  char32_t glyph_;
  qreal size_;
  bool onPrimary_;
};

}  // namespace

// ---- the row button

ForYouAction forYouRowAction(const ForYouRowButton& button) {
  ForYouAction action;
  action.id = button.id;
  action.label = button.label;
  action.style = ForYouActionStyle::secondary;
  action.about = button.about;
  return action;
}

std::optional<QColor> forYouRowButtonInk(const ForYouRowButton& button, const AppPalette& palette,
                                         bool dark) {
  if (const auto ink = forYouPairInk(button.color, dark)) return ink;
  if (button.tone == QLatin1String("ready")) return palette.successStrong;
  if (button.tone == QLatin1String("pending")) return palette.warning;
  return std::nullopt;
}

ForYouRowButtonPill::ForYouRowButtonPill(ProviderContainer& container, ForYouRowButton button,
                                         bool disabled, bool running, bool large, QWidget* parent)
    : QWidget(parent), button_(std::move(button)), enabled_(!disabled && !running) {
  setObjectName(keyFor(button_.id));
  setAccessibleName(button_.label);
  if (button_.about) setToolTip(*button_.about);
  setCursor(enabled_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
  const qreal s = large ? 13 : 12;
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 0, 12, 0);
  row->setSpacing(4);
  QPointer<QWidget> self(this);
  const ForYouRowButton shown = button_;
  const bool disabledText = !enabled_;
  const auto ink = [self, shown, disabledText](const AppPalette& p) {
    if (disabledText) return p.muted;
    const AppTheme* theme = self ? AppTheme::of(self) : nullptr;
    return forYouRowButtonInk(shown, p, theme && theme->brightness == Brightness::dark)
        .value_or(p.ink);
  };
  if (running) {
    row->addWidget(new BrivoLoader(2 + s, std::nullopt));
  } else {
    if (button_.art) {
      auto* art = new ForYouIconView(container, button_.art, 2 + s, new QWidget);
      art->setObjectName(QStringLiteral("for-you-row-button-art"));
      row->addWidget(art);
    }
    auto* label = new StyledText(button_.label, TextStyle{.size = s, .weight = 600}, ink);
    label->setMaxLines(1);
    row->addWidget(label);
    if (!button_.art && button_.kind == QLatin1String("link")) {
      openMark_ = true;
      row->addWidget(new GlyphMark(0xE89E, s + 1, false));  // open_in_new
    }
  }
  setFixedHeight(large ? 32 : 28);
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void ForYouRowButtonPill::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppPalette& p = AppPalette::of(this);
  const AppTheme* theme = AppTheme::of(this);
  const auto ink = forYouRowButtonInk(button_, p, theme && theme->brightness == Brightness::dark);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.fillPath(stadiumPath(box), p.card);
  painter.setPen(QPen(ink.value_or(p.hairline), 1));
  painter.drawPath(stadiumPath(box));
}

void ForYouRowButtonPill::mouseReleaseEvent(QMouseEvent* event) {
  QWidget::mouseReleaseEvent(event);
  if (enabled_ && rect().contains(event->position().toPoint())) emit tapped();
}

// ---- the buttons

ForYouButtonsPlan forYouButtonsPlan(const ForYouCard& card, const ForYouButtonsOptions& options) {
  QList<ForYouAction> list;
  for (const ForYouAction& a : options.actions.value_or(card.actions))
    if (a.style != ForYouActionStyle::fill && a.style != ForYouActionStyle::toggle) list.append(a);
  if (options.limit && list.size() > *options.limit) list.resize(std::max(0, *options.limit));

  ForYouButtonsPlan plan;
  for (qsizetype i = 0; i < list.size(); ++i) {
    const ForYouAction& a = list[i];
    ForYouPlannedButton button;
    button.action = a;
    button.filled = options.highlightFirst
                        ? i == 0
                        : a.style == ForYouActionStyle::primary && !options.quietPrimary;
    button.running = options.runningId && *options.runningId == a.id;
    button.enabled = !options.busy && !button.running && !a.disabled;
    button.styleIcon = !button.filled && !options.compact && forYouActionGlyph(a).has_value();
    plan.buttons.append(button);
  }

  std::optional<ForYouAction> about;
  if (options.highlightFirst && !list.isEmpty()) about = list.front();
  for (const ForYouAction& a : list)
    if (!about && a.style == ForYouActionStyle::primary) about = a;
  for (const ForYouAction& a : list)
    if (!about && a.style == ForYouActionStyle::secondary) about = a;
  if (!options.compact && options.showAbout && about && about->about) plan.about = about->about;
  return plan;
}

ForYouActionButtons::ForYouActionButtons(ProviderContainer& container, ForYouCard card,
                                         ForYouButtonsOptions options, QWidget* parent)
    : QWidget(parent), container_(container), card_(std::move(card)), options_(std::move(options)) {
  setObjectName(QStringLiteral("for-you-actions-") + card_.id);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  sub_ = container_.listen(
      cardSendsProvider, [this](const QMap<QString, PendingSend>&) { render(); }, Fire::now);
}

void ForYouActionButtons::setOptions(ForYouButtonsOptions options) {
  options_ = std::move(options);
  render();
}

void ForYouActionButtons::render() {
  const QMap<QString, PendingSend> sends = container_.readState(cardSendsProvider);
  auto* column = static_cast<QVBoxLayout*>(layout());
  while (QLayoutItem* item = column->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  if (const auto found = sends.constFind(card_.id); found != sends.cend()) {
    if (!countdown_) {
      countdown_ = container_.read(sendCountdownsProvider)->make(*found, {}, this, true);
      connect(countdown_, &SendCountdown::changed, this, [this] { renderCountdown(); });
    } else {
      countdown_->setSend(*found);
    }
    renderCountdown();
    return;
  }
  if (countdown_) {
    delete countdown_.data();
    countdown_ = nullptr;
  }

  const ForYouButtonsPlan plan = forYouButtonsPlan(card_, options_);
  const bool full = options_.row;
  const qreal height = full ? 40 : options_.compact ? 34 : 44;
  const qreal fontSize = full ? 13 : options_.compact ? 12 : 14;
  const qreal padding = options_.compact ? 14 : 18;
  QList<QWidget*> buttons;
  for (const ForYouPlannedButton& planned : plan.buttons) {
    PillOptions pill{.expand = full,
                     .fitLabel = full,
                     .height = height,
                     .fontSize = fontSize,
                     .padding = padding};
    pill.key = options_.keyFor ? options_.keyFor(planned.action.id)
                               : QStringLiteral("for-you-action-") + planned.action.id;
    if (planned.running) {
      pill.leading = new BrivoLoader(14, std::nullopt);
    } else if (planned.styleIcon) {
      pill.leading = new GlyphMark(*forYouActionGlyph(planned.action), 18, false);
    } else if (!planned.filled && planned.action.art) {
      pill.leading = new ForYouIconView(container_, planned.action.art, options_.compact ? 16 : 18,
                                        new QWidget);
    }
    std::function<void()> tap;
    if (planned.enabled) tap = [this, action = planned.action] { emit actionTapped(action); };
    PillButton* button =
        planned.filled ? static_cast<PillButton*>(new InkPill(planned.action.label, tap, pill))
                       : new OutlinePill(planned.action.label, tap, pill);
    button->setAccessibleName(planned.action.label);
    if (planned.action.about) button->setToolTip(*planned.action.about);
    buttons.append(button);
  }
  if (!buttons.isEmpty()) {
    if (full) {
      auto* row = new QWidget;
      auto* line = new QHBoxLayout(row);
      line->setContentsMargins(0, 0, 0, 0);
      line->setSpacing(8);
      for (QWidget* b : buttons) line->addWidget(b, 1);
      column->addWidget(row);
    } else {
      auto* wrap = new WrapRow(options_.compact ? 6 : 8);
      for (QWidget* b : buttons) wrap->add(b);
      column->addWidget(wrap);
    }
  }
  if (plan.about) {
    auto* about = new StyledText(*plan.about, TextStyle{.size = 12, .lineHeight = 1.4},
                                 [](const AppPalette& p) { return p.muted; });
    about->setObjectName(QStringLiteral("foryou-about-") + card_.id);
    column->addWidget(about);
  }
}

void ForYouActionButtons::renderCountdown() {
  if (!countdown_) return;
  auto* column = static_cast<QVBoxLayout*>(layout());
  while (QLayoutItem* item = column->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("for-you-send-countdown"));
  auto* line = new QHBoxLayout(box);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(8);
  line->addWidget(new StyledText(countdown_->statusLine(), TextStyle{.size = 13, .weight = 600},
                                 [](const AppPalette& p) { return p.ink; }),
                  1);
  for (const SendButton& b : countdown_->buttons()) {
    if (b.key.isEmpty()) continue;  // editing belongs to the chat's card
    std::function<void()> tap;
    if (b.enabled)
      tap = [countdown = countdown_, action = b.action] {
        if (countdown) detach(countdown->run(action), "For You send countdown");
      };
    PillOptions pill{.expand = false, .height = 34, .fontSize = 12, .padding = 14};
    pill.key = b.key;
    line->addWidget(b.primary ? static_cast<QWidget*>(new InkPill(b.label, tap, pill))
                              : new OutlinePill(b.label, tap, pill));
  }
  column->addWidget(box);
}

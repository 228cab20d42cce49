/*
 * Makes the pieces a channel card is put together from: small helpers for text, gaps and point
 * lines, and three larger widgets, the example panel, the app tiles and the app points. Each
 * larger widget lays itself out in its constructor from the rows and the layout, where compact
 * picks the tighter sizes and the layout's text sizes go through sized(). Fills and borders are
 * painted by small local widgets that look up the palette at each paint, so no colour is stored at
 * construction.
 */
#include "features/for_you/deck/for_you_channel_parts.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

#include "core/design/app_palette.h"
#include "core/design/shadows.h"
#include "core/widgets/keep_in_vault.h"
#include "features/apps/domain/connector_catalog.h"
#include "features/apps/domain/home_shortcuts.h"
#include "features/for_you/domain/for_you_channel.h"
#include "features/for_you/presentation/widgets/for_you_buttons.h"
#include "features/for_you/presentation/widgets/for_you_card_parts.h"
#include "features/for_you/presentation/widgets/for_you_digest_rows.h"

namespace for_you_channel {

// One step either way: a base of 14 gives 13 for small, 15 for large and 14 for any other size.
qreal sized(qreal base, ForYouSize size) {
  return size == ForYouSize::small ? base - 1 : size == ForYouSize::large ? base + 1 : base;
}

StyledText* line(const QString& text, TextStyle style, StyledText::ColorFn color, int maxLines) {
  auto* label = new StyledText(text, style, std::move(color));
  // Zero or less leaves the label's own line limit alone.
  if (maxLines > 0) label->setMaxLines(maxLines);
  return label;
}

QWidget* gap(int height) {
  auto* box = new QWidget;
  box->setFixedHeight(height);
  return box;
}

QWidget* bare() {
  auto* box = new QWidget;
  box->setAttribute(Qt::WA_TranslucentBackground);
  return box;
}

QWidget* verifiedMark(qreal size) { return new ForYouGlyph(0xE8E8, size, forYouInk()); }

QWidget* pointLine(ProviderContainer& container, const QString& text,
                   std::optional<ForYouIcon> icon, QWidget* fallback, const ForYouLayout& layout) {
  const bool compact = layout.compact;
  auto* box = bare();
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, compact ? 3 : 5, 0, compact ? 3 : 5);
  row->setSpacing(compact ? 8 : 10);
  // Top alignment keeps the icon beside the first line when the text wraps.
  row->addWidget(new ForYouIconView(container, std::move(icon), compact ? 16 : 18, fallback), 0,
                 Qt::AlignTop);
  row->addWidget(
      line(text, TextStyle{.size = sized(14, layout.body), .lineHeight = 1.35}, forYouInk()), 1);
  return box;
}

}  // namespace for_you_channel

namespace {

constexpr qreal kPanelRadius = 18;
constexpr qreal kFadedOpacity = 0.45;
constexpr qreal kPanelFillOpacity = 0.5;
constexpr char32_t kShield = 0xE9E0;

// A stadium with a short text: plain (card colour, hairline, ink) or highlighted (primary).
class Pill final : public QWidget {
 public:
  Pill(const QString& text, const ForYouLayout& layout, bool highlighted)
      : highlighted_(highlighted) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, layout.compact ? 4 : 5, 10, layout.compact ? 4 : 5);
    row->addWidget(for_you_channel::line(
        text, TextStyle{.size = for_you_channel::sized(12, layout.caption), .weight = 500},
        highlighted ? StyledText::ColorFn([](const AppPalette& p) { return p.onPrimary; })
                    : forYouInk(),
        1));
    // Maximum keeps the pill from growing past its text when the row has spare width.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette p = AppPalette::of(this);
    // Inset by half a pixel so a 1 px border lies on whole pixels; the radius is half the inset
    // height, so a pill 24 high has a box of 23 and round ends of 11.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(path, highlighted_ ? p.primary : p.card);
    if (!highlighted_) {
      painter.setPen(QPen(p.hairline, 1));
      painter.drawPath(path);
    }
  }

 private:
  bool highlighted_;
};

// A round hairline-filled box with its content in the middle.
class Circle final : public QWidget {
 public:
  Circle(QWidget* content, int diameter) {
    setFixedSize(diameter, diameter);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content, 0, Qt::AlignCenter);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppPalette::of(this).hairline);
    painter.drawEllipse(QRectF(rect()));
  }
};

// A box in a fill, optionally bordered and raised; its children inside the inset.
class Panel final : public QWidget {
 public:
  // The fill is a function of the palette, not a colour, so it is worked out anew at each paint.
  Panel(ForYouColorFn fill, qreal radius, bool border, bool raised)
      : fill_(std::move(fill)), radius_(radius), border_(border), raised_(raised) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette p = AppPalette::of(this);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The shadow goes first so that the fill covers it inside the box.
    if (raised_) paintBoxShadows(painter, box, radius_, p.shadowSmall);
    QPainterPath path;
    path.addRoundedRect(box, radius_, radius_);
    painter.fillPath(path, fill_(p));
    if (border_) {
      painter.setPen(QPen(p.hairline, 1));
      painter.drawPath(path);
    }
  }

 private:
  ForYouColorFn fill_;
  qreal radius_;
  bool border_;
  bool raised_;
};

// A home shortcut's logo at a size, its corners rounded at 24 %; an empty box of the size when
// the picture is missing or cannot be read.
class ShortcutLogo final : public QWidget {
 public:
  ShortcutLogo(const std::optional<ShortcutApp>& app, int size) {
    setFixedSize(size, size);
    if (app && app->asset) image_.load(connectorLogoResource(*app->asset));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (image_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF r(rect());
    QPainterPath clip;
    // The corners scale with the logo: 32 wide gives a radius of 7.68, 28 gives 6.72. The clip
    // must be set before the image is drawn.
    clip.addRoundedRect(r, r.width() * 0.24, r.width() * 0.24);
    painter.setClipPath(clip);
    painter.drawImage(r, image_);
  }

 private:
  QImage image_;
};

QColor softFill(const AppPalette& p) {
  QColor fill = p.cardHigh;
  // Multiplies the palette colour's own alpha instead of replacing it: an alpha of 1 becomes 0.5,
  // and 0.8 becomes 0.4.
  fill.setAlphaF(fill.alphaF() * kPanelFillOpacity);
  return fill;
}

// The title stays on one line, and detailLines limits only the detail. A missing or empty detail
// adds no label, so the box is then just as high as the title.
QWidget* titleAndDetail(const ForYouRow& row, const ForYouLayout& layout, int detailLines) {
  auto* box = for_you_channel::bare();
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  column->addWidget(for_you_channel::line(
      row.title, TextStyle{.size = for_you_channel::sized(14, layout.body), .weight = 600},
      forYouInk(), 1));
  if (row.detail && !row.detail->isEmpty())
    column->addWidget(for_you_channel::line(
        *row.detail, TextStyle{.size = for_you_channel::sized(13, layout.body)}, forYouMuted(),
        detailLines));
  return box;
}

}  // namespace

// ---- the example panel

ForYouExamplePanel::ForYouExamplePanel(ProviderContainer& container, const QList<ForYouRow>& all,
                                       const ForYouLayout& layout,
                                       const std::optional<QString>& caption, QWidget* parent)
    : QWidget(parent), compact_(layout.compact) {
  using for_you_channel::bare;
  using for_you_channel::gap;
  using for_you_channel::line;
  using for_you_channel::sized;
  setObjectName(QStringLiteral("foryou-example"));
  // maxRows cuts the list before the marks are worked out, so that marks and rows share an index;
  // the loop needs one mark for each row. mid() allows a limit past the end: 5 of 3 rows gives all
  // 3.
  const QList<ForYouRow> rows = layout.maxRows ? all.mid(0, *layout.maxRows) : all;
  const QList<ForYouExampleMark> marks = forYouExampleMarks(rows);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  box_ = new Panel(softFill, kPanelRadius, true, false);
  auto* column = new QVBoxLayout(box_);
  column->setContentsMargins(compact_ ? 12 : 14, compact_ ? 4 : 6, compact_ ? 12 : 14,
                             compact_ ? 4 : 6);
  column->setSpacing(0);
  const int circle = compact_ ? 28 : 32;
  const auto hairline = [](const AppPalette& p) { return p.hairline; };
  for (int i = 0; i < rows.size(); ++i) {
    const ForYouRow& row = rows[i];
    const ForYouExampleMark& mark = marks[i];
    if (mark.dividerBefore) {
      auto* divider = new Panel(hairline, 0, false, false);
      divider->setFixedHeight(1);
      divider->setObjectName(QStringLiteral("foryou-example-divider"));
      column->addWidget(divider);
    }
    auto* rowBox = bare();
    auto* rowLayout = new QHBoxLayout(rowBox);
    rowLayout->setSpacing(10);
    // The form is chosen in order: "faded" and "avatar" by the icon name, then a number from the
    // marks, and the icon form for the rest. A faded or avatar row is therefore never drawn with
    // its number.
    if (row.icon == QLatin1String("faded")) {
      rowLayout->setContentsMargins(0, compact_ ? 5 : 9, 0, compact_ ? 5 : 9);
      auto* empty = new Panel(hairline, circle / 2.0, false, false);
      empty->setFixedSize(circle, circle);
      rowLayout->addWidget(empty);
      QString text = row.title;
      // Title and detail share one line here: "Report" with the detail "Monday" reads "Report ·
      // Monday".
      if (row.detail && !row.detail->isEmpty()) text += QStringLiteral(" · ") + *row.detail;
      rowLayout->addWidget(line(text, TextStyle{.size = sized(13, layout.body)}, forYouInk(), 1),
                           1);
      // The effect works on the whole row, disc and text together, so each part keeps its normal
      // colour and only the result is drawn at 45 %.
      auto* fade = new QGraphicsOpacityEffect(rowBox);
      fade->setOpacity(kFadedOpacity);
      rowBox->setGraphicsEffect(fade);
    } else if (row.icon == QLatin1String("avatar")) {
      auto* raised = new Panel([](const AppPalette& p) { return p.card; }, 14, false, true);
      auto* inner = new QHBoxLayout(raised);
      inner->setContentsMargins(10, compact_ ? 7 : 10, 10, compact_ ? 7 : 10);
      inner->setSpacing(10);
      // "  anna" gives "A"; a title of spaces only gives an empty initial, shown as "?".
      const QString initial = row.title.trimmed().left(1).toUpper();
      inner->addWidget(
          new Circle(line(initial.isEmpty() ? QStringLiteral("?") : initial,
                          TextStyle{.size = sized(14, layout.body), .weight = 600}, forYouInk()),
                     circle));
      inner->addWidget(titleAndDetail(row, layout, 1), 1);
      if (row.badge) inner->addWidget(new Pill(*row.badge, layout, true));
      // These margins are the space around the raised panel; the inset of its content is set on
      // inner.
      rowLayout->setContentsMargins(0, compact_ ? 4 : 8, 0, compact_ ? 4 : 8);
      rowLayout->addWidget(raised);
    } else if (mark.number) {
      rowLayout->setContentsMargins(0, compact_ ? 7 : 12, 0, compact_ ? 7 : 12);
      auto* number = line(*mark.number, TextStyle{.size = sized(13, layout.body), .weight = 600},
                          forYouMuted(), 1);
      number->setObjectName(QStringLiteral("foryou-example-number"));
      // A fixed width lines the titles up whether the number has one digit or two.
      number->setFixedWidth(compact_ ? 24 : 28);
      rowLayout->addWidget(number, 0, Qt::AlignTop);
      rowLayout->addWidget(titleAndDetail(row, layout, 1), 1);
      if (row.badge) rowLayout->addWidget(new Pill(*row.badge, layout, false));
    } else {
      rowLayout->setContentsMargins(0, compact_ ? 6 : 10, 0, compact_ ? 6 : 10);
      rowLayout->setSpacing(compact_ ? 10 : 14);
      // The row's own art, else the mark of its kind (the mail glyph for a kind without one).
      const qreal size = compact_ ? 16 : 18;
      // Only the glyph of forYouRowIcon() is used, so the light palette passed in does not set the
      // colour, which comes from forYouInk().
      auto* mark =
          new ForYouGlyph(forYouRowIcon(AppPalette::light(), row.icon).glyph, size, forYouInk());
      auto* icon = new ForYouIconView(container, row.art, size, mark);
      icon->setObjectName(QStringLiteral("foryou-example-icon"));
      rowLayout->addWidget(new Circle(icon, circle), 0, Qt::AlignTop);
      // The layout's rowLines decides how many lines the detail may take; without it a compact
      // panel allows one and a full one two.
      rowLayout->addWidget(titleAndDetail(row, layout, layout.rowLines.value_or(compact_ ? 1 : 2)),
                           1);
    }
    column->addWidget(rowBox);
  }
  outer->addWidget(box_);
  // The caption stands below the box, outside its fill, and brings its gaps along, so a panel
  // without a caption ends at the box.
  if (caption && !caption->isEmpty()) {
    outer->addWidget(gap(compact_ ? 2 : 4));
    outer->addWidget(line(*caption, TextStyle{.size = sized(12, layout.caption)}, forYouMuted()));
    outer->addWidget(gap(compact_ ? 6 : 8));
  }
}

// ---- app tiles and points

ForYouAppTiles::ForYouAppTiles(const ForYouCard& card, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("foryou-app-tiles"));
  const ForYouLayout& layout = card.layout;
  const bool compact = layout.compact;
  const int logo = compact ? 28 : 32;
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* box = new Panel(softFill, kPanelRadius, true, false);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(compact ? 8 : 10, compact ? 8 : 10, compact ? 8 : 10, compact ? 8 : 12);
  row->setSpacing(6);
  for (const ForYouRow& tileRow : forYouAppTileRows(card)) {
    auto* tile = new Panel([](const AppPalette& p) { return p.card; }, 16, false, false);
    tile->setObjectName(QStringLiteral("foryou-app-tile"));
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(4, compact ? 8 : 12, 4, compact ? 8 : 12);
    column->setSpacing(compact ? 6 : 8);
    QWidget* mark = nullptr;
    // The "more" row shows its badge, such as "+5", in a disc of the logo's size, so the names
    // below line up with those of the app tiles.
    if (tileRow.icon == QLatin1String("more")) {
      auto* circle =
          new Panel([](const AppPalette& p) { return p.cardHigh; }, logo / 2.0, false, false);
      circle->setFixedSize(logo, logo);
      auto* inner = new QHBoxLayout(circle);
      inner->setContentsMargins(0, 0, 0, 0);
      auto* count = for_you_channel::line(
          tileRow.badge.value_or(QString()),
          TextStyle{.size = for_you_channel::sized(13, layout.body), .weight = 600}, forYouInk(),
          1);
      count->setObjectName(QStringLiteral("foryou-app-more"));
      inner->addWidget(count, 0, Qt::AlignCenter);
      mark = circle;
    } else {
      // The row's detail carries the shortcut's id. When no app is found for it, the box still has
      // the full logo size.
      mark = new ShortcutLogo(ShortcutApp::byId(tileRow.detail.value_or(QString())), logo);
    }
    column->addWidget(mark, 0, Qt::AlignHCenter);
    auto* name = for_you_channel::line(
        tileRow.title, TextStyle{.size = for_you_channel::sized(12, layout.caption)}, forYouInk(),
        1);
    name->setAlignment(Qt::AlignHCenter);
    // Ignored width keeps a long name from widening its tile.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(name);
    // Every tile has the same stretch, so the tiles share the width of the panel evenly.
    row->addWidget(tile, 1);
  }
  outer->addWidget(box);
  if (card.subtitle && !card.subtitle->isEmpty()) {
    outer->addWidget(for_you_channel::gap(compact ? 6 : 10));
    auto* subtitle = for_you_channel::line(
        *card.subtitle, TextStyle{.size = for_you_channel::sized(12, layout.caption)},
        forYouMuted());
    subtitle->setContentsMargins(4, 0, 0, 0);
    outer->addWidget(subtitle);
  }
}

ForYouAppPoints::ForYouAppPoints(ProviderContainer& container, const ForYouCard& card,
                                 QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("foryou-app-points"));
  const bool compact = card.layout.compact;
  const qreal size = compact ? 16 : 18;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  for (const ForYouRow& row : card.rows) {
    // Skips the rows marked "app" or "more" and turns the others into points, in the card's order.
    if (row.icon == QLatin1String("app") || row.icon == QLatin1String("more")) continue;
    QWidget* fallback = nullptr;
    // The row's kind picks the mark that stands in when it has no art of its own; a kind without a
    // mark gets the verified one.
    if (row.icon == QLatin1String("onepassword"))
      fallback = new OnePasswordMark(size);
    else if (row.icon == QLatin1String("security"))
      fallback = new ForYouGlyph(kShield, size, forYouInk());
    else
      fallback = for_you_channel::verifiedMark(size);
    QWidget* point =
        for_you_channel::pointLine(container, row.title, row.art, fallback, card.layout);
    // The kind goes into the object name, so two points of the same kind share a name.
    point->setObjectName("foryou-app-point-" + row.icon);
    column->addWidget(point);
  }
}

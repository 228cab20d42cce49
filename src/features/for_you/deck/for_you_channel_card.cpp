#include "features/for_you/deck/for_you_channel_card.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/brivo_icons.h"
#include "core/design/shadows.h"
#include "core/design/styled_text.h"
#include "core/widgets/icon_action.h"
#include "core/widgets/keep_in_vault.h"
#include "core/widgets/text_action.h"
#include "core/widgets/thin_scroll_bar.h"
#include "core/widgets/wrap_row.h"
#include "features/apps/domain/connector_catalog.h"
#include "features/apps/domain/home_shortcuts.h"
#include "features/calls/parts/call_composer.h"
#include "features/calls/presentation/providers/call_views.h"
#include "features/for_you/domain/for_you_channel.h"
#include "features/for_you/presentation/widgets/for_you_buttons.h"
#include "features/for_you/presentation/widgets/for_you_card_view.h"
#include "features/for_you/presentation/widgets/for_you_fit.h"

namespace {

constexpr qreal kRadius = 22;
constexpr qreal kPanelRadius = 18;
constexpr qreal kFadedOpacity = 0.45;
constexpr qreal kPanelFillOpacity = 0.5;
constexpr char32_t kVerifiedUser = 0xE8E8;
constexpr char32_t kShield = 0xE9E0;

using ColorFn = StyledText::ColorFn;
QColor ink(const AppPalette& p) { return p.ink; }
QColor muted(const AppPalette& p) { return p.muted; }

// A text of base N drawn at N - 1, N or N + 1 for the small, medium and large sizes.
qreal sized(qreal base, ForYouSize size) {
  return size == ForYouSize::small ? base - 1 : size == ForYouSize::large ? base + 1 : base;
}

StyledText* line(const QString& text, TextStyle style, ColorFn color, int maxLines = 0) {
  auto* label = new StyledText(text, style, std::move(color));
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

// One glyph of the icon faces, in a palette colour.
class Glyph final : public QWidget {
 public:
  Glyph(char32_t codepoint, qreal size, ColorFn color)
      : codepoint_(codepoint), size_(size), color_(std::move(color)) {
    setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    paintIconGlyph(painter, QRectF(rect()), codepoint_, color_(AppPalette::of(this)), size_);
  }

 private:
  char32_t codepoint_;
  qreal size_;
  ColorFn color_;
};

// A stadium with a short text: plain (card colour, hairline, ink) or highlighted (primary).
class Pill final : public QWidget {
 public:
  Pill(const QString& text, const ForYouLayout& layout, bool highlighted)
      : highlighted_(highlighted) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, layout.compact ? 4 : 5, 10, layout.compact ? 4 : 5);
    row->addWidget(line(
        text, TextStyle{.size = sized(12, layout.caption), .weight = 500},
        highlighted ? ColorFn([](const AppPalette& p) { return p.onPrimary; }) : ColorFn(ink), 1));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette p = AppPalette::of(this);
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
  Panel(std::function<QColor(const AppPalette&)> fill, qreal radius, bool border, bool raised)
      : fill_(std::move(fill)), radius_(radius), border_(border), raised_(raised) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette p = AppPalette::of(this);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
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
  std::function<QColor(const AppPalette&)> fill_;
  qreal radius_;
  bool border_;
  bool raised_;
};

QColor softFill(const AppPalette& p) {
  QColor fill = p.cardHigh;
  fill.setAlphaF(fill.alphaF() * kPanelFillOpacity);
  return fill;
}

QWidget* titleAndDetail(const ForYouRow& row, const ForYouLayout& layout, int detailLines) {
  auto* box = bare();
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  column->addWidget(
      line(row.title, TextStyle{.size = sized(14, layout.body), .weight = 600}, ink, 1));
  if (row.detail && !row.detail->isEmpty())
    column->addWidget(
        line(*row.detail, TextStyle{.size = sized(13, layout.body)}, muted, detailLines));
  return box;
}

QWidget* pointLine(ProviderContainer& container, const QString& text,
                   std::optional<ForYouIcon> icon, QWidget* fallback, const ForYouLayout& layout) {
  const bool compact = layout.compact;
  auto* box = bare();
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, compact ? 3 : 5, 0, compact ? 3 : 5);
  row->setSpacing(compact ? 8 : 10);
  row->addWidget(new ForYouIconView(container, std::move(icon), compact ? 16 : 18, fallback), 0,
                 Qt::AlignTop);
  row->addWidget(line(text, TextStyle{.size = sized(14, layout.body), .lineHeight = 1.35}, ink), 1);
  return box;
}

// The chips of a card without rows, as small outlined tags.
QWidget* tagsLine(const QStringList& chips, const ForYouLayout& layout) {
  auto* tags = new WrapRow(6);
  tags->setObjectName(QStringLiteral("foryou-tags"));
  for (const QString& chip : chips) tags->add(new Pill(chip, layout, false));
  return tags;
}

}  // namespace

// ---- the card

ForYouChannelCard::ForYouChannelCard(ProviderContainer& container, ForYouCard card, bool busy,
                                     bool home, QWidget* parent)
    : QWidget(parent), container_(container), card_(std::move(card)), busy_(busy), home_(home) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  content_ = buildContent();
  if (home_) {
    outer->addWidget(content_);
    return;
  }
  scroll_ = new QScrollArea;
  scroll_->setObjectName(QStringLiteral("foryou-channel-scroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  styleThinScrollBar(scroll_->verticalScrollBar());
  scroll_->setWidget(content_);
  // The scroll area fills its widget with the window colour; the card's own fill shows through.
  content_->setAutoFillBackground(false);
  outer->addWidget(scroll_);
}

QWidget* ForYouChannelCard::buildContent() {
  const bool compact = card_.layout.compact;
  auto* content = bare();
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, compact ? 20 : 28, 24, compact ? 20 : 28);
  column->setSpacing(0);
  column->addWidget(header());
  column->addWidget(gap(compact ? 16 : 20));
  auto* title = line(card_.title, forYouTitleStyle(card_.layout.title), ink);
  title->setObjectName(QStringLiteral("foryou-channel-title"));
  column->addWidget(title);
  if (isForYouCallCard(card_))
    addCallSummary(column);
  else
    addSections(column);
  return content;
}

QWidget* ForYouChannelCard::header() {
  auto* box = bare();
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  QWidget* fallback = nullptr;
  if (card_.app)
    if (const auto named = forYouNamedIcon(*card_.app)) fallback = new Glyph(named->glyph, 18, ink);
  if (!fallback) fallback = new IconView(BrivoIcon::call, 18, ink);
  row->addWidget(new ForYouIconView(container_, card_.layout.icon, 18, fallback));
  row->addSpacing(8);
  const QString chip = card_.layout.chip.value_or(card_.label.value_or(QString()));
  auto* chipText = line(chip, TextStyle{.size = 13}, muted, 1);
  chipText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(chipText, 1);
  if (card_.badge) {
    row->addSpacing(8);
    row->addWidget(new Pill(*card_.badge, ForYouLayout{.caption = ForYouSize::small}, false));
  }
  auto* close = new IconAction(
      BrivoIcon::close, QStringLiteral("Dismiss"),
      busy_ ? std::function<void()>() : std::function<void()>([this] { emit dismissTapped(); }),
      IconActionStyle{.iconSize = 18, .box = 28});
  close->setObjectName("foryou-close-" + card_.id);
  row->addSpacing(4);
  row->addWidget(close);
  return box;
}

void ForYouChannelCard::addCallSummary(QVBoxLayout* column) {
  const ForYouCallSummary summary = forYouCallSummary(card_);
  if (card_.subtitle) {
    column->addWidget(gap(6));
    column->addWidget(line(*card_.subtitle, TextStyle{.size = 13}, muted));
  }
  if (!summary.lines.isEmpty()) {
    column->addWidget(gap(16));
    auto* first = line(summary.lines.first(), TextStyle{.size = 15, .lineHeight = 1.5}, ink);
    first->setObjectName(QStringLiteral("foryou-call-first-line"));
    column->addWidget(first);
  }
  if (summary.lines.size() > 1) {
    column->addWidget(gap(8));
    auto* rest = line(summary.lines.mid(1).join(QLatin1Char('\n')),
                      TextStyle{.size = 14, .weight = 500, .lineHeight = 1.4}, ink);
    rest->setObjectName(QStringLiteral("foryou-call-more-lines"));
    column->addWidget(rest);
  }
  if (summary.callId) {
    const auto views = container_.read(callViewsProvider);
    if (views->recordingPlayer) {
      if (QWidget* player = views->recordingPlayer(container_, *summary.callId, summary.seconds)) {
        column->addWidget(gap(18));
        player->setObjectName(QStringLiteral("foryou-call-player"));
        column->addWidget(player);
      }
    }
  }
  const auto keyFor = [id = card_.id](const QString& actionId) {
    return ForYouCardView::actionKey(id, actionId);
  };
  if (summary.details) {
    const ForYouAction details = *summary.details;
    auto* button = new TextAction(
        details.label, busy_ ? std::function<void()>() : std::function<void()>([this, details] {
          emit actionTapped(details);
        }),
        TextActionStyle{.fontSize = 14, .weight = 500});
    button->setObjectName(keyFor(details.id));
    button->setContentsMargins(0, 8, 0, 8);
    column->addWidget(button, 0, Qt::AlignLeft);
  }
  column->addStretch(1);
  if (!summary.others.isEmpty()) {
    column->addWidget(gap(20));
    auto* buttons = new ForYouActionButtons(container_, card_,
                                            ForYouButtonsOptions{.actions = summary.others,
                                                                 .busy = busy_,
                                                                 .compact = true,
                                                                 .quietPrimary = true,
                                                                 .row = true,
                                                                 .showAbout = true,
                                                                 .keyFor = keyFor});
    buttons->setObjectName(QStringLiteral("foryou-call-actions"));
    connect(buttons, &ForYouActionButtons::actionTapped, this, &ForYouChannelCard::actionTapped);
    column->addWidget(buttons);
  }
  if (summary.ask) {
    column->addWidget(gap(14));
    const ForYouAction ask = *summary.ask;
    auto* bar = new CallComposer(ask.label);
    bar->setObjectName(keyFor(ask.id));
    connect(bar, &QAbstractButton::clicked, this, [this, ask] {
      if (!busy_) emit actionTapped(ask);
    });
    column->addWidget(bar);
  }
}

void ForYouChannelCard::addSections(QVBoxLayout* column) {
  const ForYouLayout& layout = card_.layout;
  const bool compact = layout.compact;
  const bool tiles = forYouHasAppTiles(card_);
  const bool rows = forYouChannelHasRows(card_);
  const QList<ForYouSection> sections = forYouChannelSections(card_);
  for (const ForYouSection section : sections) {
    auto* piece = bare();
    auto* pieces = new QVBoxLayout(piece);
    pieces->setContentsMargins(0, 0, 0, 0);
    pieces->setSpacing(0);
    switch (section) {
      case ForYouSection::example:
        if (!rows) break;
        pieces->addWidget(gap(compact ? 12 : 20));
        if (tiles)
          pieces->addWidget(new ForYouAppTiles(card_));
        else
          pieces->addWidget(new ForYouExamplePanel(container_, card_.rows, layout, card_.subtitle));
        break;
      case ForYouSection::points:
        if (tiles) {
          pieces->addWidget(gap(compact ? 10 : 16));
          pieces->addWidget(new ForYouAppPoints(container_, card_));
        } else if (rows) {
          if (card_.chips.isEmpty()) break;
          pieces->addWidget(gap(compact ? 10 : 16));
          QWidget* points = nullptr;
          if (layout.inlinePoints) {
            auto* wrap = new WrapRow(compact ? 20 : 24);
            for (const QString& chip : card_.chips)
              wrap->add(pointLine(container_, chip, layout.pointIcon,
                                  new Glyph(kVerifiedUser, compact ? 16 : 18, ink), layout));
            points = wrap;
          } else {
            points = bare();
            auto* lines = new QVBoxLayout(points);
            lines->setContentsMargins(0, 0, 0, 0);
            lines->setSpacing(0);
            for (const QString& chip : card_.chips)
              lines->addWidget(pointLine(container_, chip, layout.pointIcon,
                                         new Glyph(kVerifiedUser, compact ? 16 : 18, ink), layout));
          }
          points->setObjectName(QStringLiteral("foryou-points"));
          pieces->addWidget(points);
        } else if (!card_.chips.isEmpty()) {
          pieces->addWidget(gap(compact ? 10 : 16));
          pieces->addWidget(tagsLine(card_.chips, layout));
        }
        break;
      case ForYouSection::body:
        if (card_.body.isEmpty()) break;
        pieces->addWidget(gap(compact ? 10 : 14));
        pieces->addWidget(line(
            card_.body,
            TextStyle{.size = sized(15, layout.body), .lineHeight = compact ? 1.45 : 1.6}, muted));
        break;
      case ForYouSection::actions: {
        delete piece;
        column->addStretch(1);
        if (card_.actions.isEmpty()) continue;
        column->addWidget(gap(compact ? 16 : 28));
        auto* buttons = new ForYouActionButtons(
            container_, card_,
            ForYouButtonsOptions{.busy = busy_,
                                 .compact = compact,
                                 .row = layout.fullButton,
                                 .showAbout = sections.contains(ForYouSection::about),
                                 .keyFor = [id = card_.id](const QString& actionId) {
                                   return ForYouCardView::actionKey(id, actionId);
                                 }});
        buttons->setObjectName(QStringLiteral("foryou-channel-actions"));
        connect(buttons, &ForYouActionButtons::actionTapped, this,
                &ForYouChannelCard::actionTapped);
        column->addWidget(buttons);
        continue;
      }
      case ForYouSection::about:
        break;
    }
    if (pieces->count() == 0) {
      delete piece;
      continue;
    }
    piece->setObjectName("foryou-section-" + wireName(section));
    column->addWidget(piece);
    if (home_) foldable_.append(piece);
  }
}

void ForYouChannelCard::fold() {
  if (!home_ || foldable_.isEmpty() || width() <= 0) return;
  const auto heightOf = [](QWidget* widget, int width) {
    QLayout* layout = widget->layout();
    if (!layout) return qreal(widget->sizeHint().height());
    return qreal(layout->hasHeightForWidth() ? layout->heightForWidth(width)
                                             : layout->sizeHint().height());
  };
  qreal hidden = 0;
  for (QWidget* piece : foldable_) hidden += heightOf(piece, width() - 48);
  const bool folded = foldable_.first()->isHidden();
  const qreal shown = heightOf(content_, width());
  const for_you_fit::ShortFit fit =
      for_you_fit::fitOrShort(folded ? shown + hidden : shown, hidden, height());
  for (QWidget* piece : foldable_) piece->setVisible(!fit.isShort);
}

void ForYouChannelCard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fold();
}

void ForYouChannelCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppPalette p = AppPalette::of(this);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath path;
  path.addRoundedRect(box, kRadius, kRadius);
  painter.fillPath(path, p.card);
  painter.setPen(QPen(p.hairline, 1));
  painter.drawPath(path);
}

// ---- the example panel

ForYouExamplePanel::ForYouExamplePanel(ProviderContainer& container, const QList<ForYouRow>& all,
                                       const ForYouLayout& layout,
                                       const std::optional<QString>& caption, QWidget* parent)
    : QWidget(parent), compact_(layout.compact) {
  setObjectName(QStringLiteral("foryou-example"));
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
  for (int i = 0; i < rows.size(); ++i) {
    const ForYouRow& row = rows[i];
    const ForYouExampleMark& mark = marks[i];
    if (mark.dividerBefore) {
      auto* divider = new Panel([](const AppPalette& p) { return p.hairline; }, 0, false, false);
      divider->setFixedHeight(1);
      divider->setObjectName(QStringLiteral("foryou-example-divider"));
      column->addWidget(divider);
    }
    auto* rowBox = bare();
    auto* rowLayout = new QHBoxLayout(rowBox);
    rowLayout->setSpacing(10);
    if (row.icon == QLatin1String("faded")) {
      rowLayout->setContentsMargins(0, compact_ ? 5 : 9, 0, compact_ ? 5 : 9);
      auto* empty =
          new Panel([](const AppPalette& p) { return p.hairline; }, circle / 2.0, false, false);
      empty->setFixedSize(circle, circle);
      rowLayout->addWidget(empty);
      QString text = row.title;
      if (row.detail && !row.detail->isEmpty()) text += QStringLiteral(" · ") + *row.detail;
      rowLayout->addWidget(line(text, TextStyle{.size = sized(13, layout.body)}, ink, 1), 1);
      auto* fade = new QGraphicsOpacityEffect(rowBox);
      fade->setOpacity(kFadedOpacity);
      rowBox->setGraphicsEffect(fade);
    } else if (row.icon == QLatin1String("avatar")) {
      auto* raised = new Panel([](const AppPalette& p) { return p.card; }, 14, false, true);
      auto* inner = new QHBoxLayout(raised);
      inner->setContentsMargins(10, compact_ ? 7 : 10, 10, compact_ ? 7 : 10);
      inner->setSpacing(10);
      const QString initial = row.title.trimmed().left(1).toUpper();
      inner->addWidget(
          new Circle(line(initial.isEmpty() ? QStringLiteral("?") : initial,
                          TextStyle{.size = sized(14, layout.body), .weight = 600}, ink),
                     circle));
      inner->addWidget(titleAndDetail(row, layout, 1), 1);
      if (row.badge) inner->addWidget(new Pill(*row.badge, layout, true));
      rowLayout->setContentsMargins(0, compact_ ? 4 : 8, 0, compact_ ? 4 : 8);
      rowLayout->addWidget(raised);
    } else if (mark.number) {
      rowLayout->setContentsMargins(0, compact_ ? 7 : 12, 0, compact_ ? 7 : 12);
      auto* number =
          line(*mark.number, TextStyle{.size = sized(13, layout.body), .weight = 600}, muted, 1);
      number->setObjectName(QStringLiteral("foryou-example-number"));
      number->setFixedWidth(compact_ ? 24 : 28);
      rowLayout->addWidget(number, 0, Qt::AlignTop);
      rowLayout->addWidget(titleAndDetail(row, layout, 1), 1);
      if (row.badge) rowLayout->addWidget(new Pill(*row.badge, layout, false));
    } else {
      rowLayout->setContentsMargins(0, compact_ ? 6 : 10, 0, compact_ ? 6 : 10);
      rowLayout->setSpacing(compact_ ? 10 : 14);
      auto* icon = new ForYouIconView(container, row.glyph(), compact_ ? 16 : 18,
                                      new Glyph(kVerifiedUser, compact_ ? 16 : 18, ink));
      rowLayout->addWidget(new Circle(icon, circle), 0, Qt::AlignTop);
      rowLayout->addWidget(titleAndDetail(row, layout, layout.rowLines.value_or(compact_ ? 1 : 2)),
                           1);
    }
    column->addWidget(rowBox);
  }
  outer->addWidget(box_);
  if (caption && !caption->isEmpty()) {
    outer->addWidget(gap(compact_ ? 2 : 4));
    outer->addWidget(line(*caption, TextStyle{.size = sized(12, layout.caption)}, muted));
    outer->addWidget(gap(compact_ ? 6 : 8));
  }
}

void ForYouExamplePanel::paintEvent(QPaintEvent*) {}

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
    if (tileRow.icon == QLatin1String("more")) {
      auto* circle =
          new Panel([](const AppPalette& p) { return p.cardHigh; }, logo / 2.0, false, false);
      circle->setFixedSize(logo, logo);
      auto* inner = new QHBoxLayout(circle);
      inner->setContentsMargins(0, 0, 0, 0);
      auto* count = line(tileRow.badge.value_or(QString()),
                         TextStyle{.size = sized(13, layout.body), .weight = 600}, ink, 1);
      count->setObjectName(QStringLiteral("foryou-app-more"));
      inner->addWidget(count, 0, Qt::AlignCenter);
      mark = circle;
    } else {
      const std::optional<ShortcutApp> app = ShortcutApp::byId(tileRow.detail.value_or(QString()));
      QImage image;
      if (app && app->asset) image.load(connectorLogoResource(*app->asset));
      auto* picture = new QWidget;
      picture->setFixedSize(logo, logo);
      if (!image.isNull()) {
        struct LogoPainter : QObject {
          QImage image;
          bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() != QEvent::Paint) return false;
            auto* widget = static_cast<QWidget*>(watched);
            QPainter painter(widget);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            const QRectF r(widget->rect());
            QPainterPath clip;
            clip.addRoundedRect(r, r.width() * 0.24, r.width() * 0.24);
            painter.setClipPath(clip);
            painter.drawImage(r, image);
            return true;
          }
        };
        auto* logoPainter = new LogoPainter;
        logoPainter->setParent(picture);
        logoPainter->image = image;
        picture->installEventFilter(logoPainter);
      }
      mark = picture;
    }
    column->addWidget(mark, 0, Qt::AlignHCenter);
    auto* name = line(tileRow.title, TextStyle{.size = sized(12, layout.caption)}, ink, 1);
    name->setAlignment(Qt::AlignHCenter);
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(name);
    row->addWidget(tile, 1);
  }
  outer->addWidget(box);
  if (card.subtitle && !card.subtitle->isEmpty()) {
    outer->addWidget(gap(compact ? 6 : 10));
    auto* subtitle = line(*card.subtitle, TextStyle{.size = sized(12, layout.caption)}, muted);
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
    if (row.icon == QLatin1String("app") || row.icon == QLatin1String("more")) continue;
    QWidget* fallback = row.icon == QLatin1String("onepassword") ? new OnePasswordMark(size)
                        : row.icon == QLatin1String("security")
                            ? static_cast<QWidget*>(new Glyph(kShield, size, ink))
                            : new Glyph(kVerifiedUser, size, ink);
    QWidget* point = pointLine(container, row.title, row.art, fallback, card.layout);
    point->setObjectName("foryou-app-point-" + row.icon);
    column->addWidget(point);
  }
}

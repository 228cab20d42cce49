/*
 * Builds the channel card once, in its constructor, as a column of header, title and either a
 * call's summary or the layout's sections, and paints the rounded card behind it. The column then
 * goes into a fitting box or a scroll area, depending on where the card is shown and whether it is
 * a call. Later only the busy state changes: parts that must follow it leave a callback in
 * busyParts_, and setBusy() runs these in place without rebuilding. Taps leave as the signals
 * actionTapped and dismissTapped; the card itself runs no action.
 */
#include "features/for_you/deck/for_you_channel_card.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/brivo_icons.h"
#include "core/widgets/text_action.h"
#include "core/widgets/thin_scroll_bar.h"
#include "core/widgets/wrap_row.h"
#include "features/calls/parts/call_composer.h"
#include "features/calls/presentation/providers/call_views.h"
#include "features/for_you/deck/for_you_channel_parts.h"
#include "features/for_you/domain/for_you_channel.h"
#include "features/for_you/presentation/widgets/for_you_buttons.h"
#include "features/for_you/presentation/widgets/for_you_card_parts.h"
#include "features/for_you/presentation/widgets/for_you_card_view.h"
#include "features/for_you/presentation/widgets/for_you_digest_rows.h"
#include "features/for_you/presentation/widgets/for_you_fit.h"
#include "features/for_you/presentation/widgets/for_you_fit_widgets.h"

namespace {

constexpr qreal kRadius = 22;

}  // namespace

// ---- the card

ForYouChannelCard::ForYouChannelCard(ProviderContainer& container, ForYouCard card, bool busy,
                                     bool home, QWidget* parent)
    : QWidget(parent), container_(container), card_(std::move(card)), busy_(busy), home_(home) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // Built before the container is chosen, since both branches take it; the initializer list must
  // have set card_, busy_ and home_ by now, as the builders read them.
  content_ = buildContent();
  // A call card takes the scrolling path even at home, and addCallSummary() makes no foldable
  // sections, so foldable() is then empty.
  if (home_ && !isForYouCallCard(card_)) {
    // Clipped to the card's shape; on a short slide the foldable sections give way together.
    fit_ = new ForYouFitOrShort(content_);
    fit_->setObjectName(QStringLiteral("foryou-channel-fit"));
    outer->addWidget(fit_);
    return;
  }
  scroll_ = new QScrollArea;
  scroll_->setObjectName(QStringLiteral("foryou-channel-scroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  styleThinScrollBar(scroll_->verticalScrollBar());
  // setWidget() turns the widget's autoFillBackground on, so it has to be turned off after this
  // call, not before.
  scroll_->setWidget(content_);
  // The scroll area fills its widget with the window colour; the card's own fill shows through.
  content_->setAutoFillBackground(false);
  outer->addWidget(scroll_);
}

void ForYouChannelCard::setBusy(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  // busy_ is already updated, because the callbacks take no argument and read it from the card.
  for (const std::function<void()>& part : busyParts_) part();
}

QWidget* ForYouChannelCard::buildContent() {
  const bool compact = card_.layout.compact;
  auto* content = for_you_channel::bare();
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, compact ? 20 : 28, 24, compact ? 20 : 28);
  column->setSpacing(0);
  column->addWidget(header());
  column->addWidget(for_you_channel::gap(compact ? 16 : 20));
  auto* title =
      for_you_channel::line(card_.title, forYouTitleStyle(card_.layout.title), forYouInk());
  title->setObjectName(QStringLiteral("foryou-channel-title"));
  column->addWidget(title);
  if (isForYouCallCard(card_))
    addCallSummary(column);
  else
    addSections(column);
  return content;
}

QWidget* ForYouChannelCard::header() {
  auto* box = for_you_channel::bare();
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // Without an icon of its own: the app's logo, else its named glyph, else a phone.
  QWidget* fallback = nullptr;
  if (forYouHasLogo(card_.app))
    fallback = new ForYouAppLogo(card_.app, 18);
  else if (const auto named = card_.app ? forYouNamedIcon(*card_.app) : std::nullopt)
    fallback = new ForYouGlyph(named->glyph, 18, forYouInk());
  else
    fallback = new IconView(BrivoIcon::call, 18, forYouInk());
  auto* icon = new ForYouIconView(container_, card_.layout.icon, 18, fallback);
  icon->setObjectName(QStringLiteral("foryou-channel-icon"));
  row->addWidget(icon);
  row->addSpacing(8);
  // The layout's chip wins over the card's label. With neither the text is empty, but its stretch
  // still keeps the badge and the close button at the right edge.
  const QString chip = card_.layout.chip.value_or(card_.label.value_or(QString()));
  auto* chipText = for_you_channel::line(chip, TextStyle{.size = 13}, forYouMuted(), 1);
  // Ignored width lets a long chip shrink to what is left instead of widening the card.
  chipText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(chipText, 1);
  if (card_.badge) {
    row->addSpacing(8);
    auto* badge = new ForYouStatusPill(*card_.badge, false, true);
    badge->setObjectName(QStringLiteral("foryou-channel-badge"));
    row->addWidget(badge);
  }
  auto* close = new ForYouCloseButton;
  close->setObjectName("foryou-close-" + card_.id);
  close->setEnabled(!busy_);
  // The QPointer turns null when the button is deleted, so a callback left in busyParts_ then does
  // nothing.
  busyParts_.append([this, close = QPointer(close)] {
    if (close) close->setEnabled(!busy_);
  });
  connect(close, &ForYouCloseButton::tapped, this, &ForYouChannelCard::dismissTapped);
  row->addSpacing(4);
  row->addWidget(close);
  return box;
}

void ForYouChannelCard::addCallSummary(QVBoxLayout* column) {
  const ForYouCallSummary summary = forYouCallSummary(card_);
  if (card_.subtitle) {
    column->addWidget(for_you_channel::gap(6));
    column->addWidget(for_you_channel::line(*card_.subtitle, TextStyle{.size = 13}, forYouMuted()));
  }
  // The first line is set larger than the rest: of lines a, b and c, "a" stands alone at 15, while
  // "b" and "c" share one text at 14, joined by a line break.
  if (!summary.lines.isEmpty()) {
    column->addWidget(for_you_channel::gap(16));
    auto* first = for_you_channel::line(summary.lines.first(),
                                        TextStyle{.size = 15, .lineHeight = 1.5}, forYouInk());
    first->setObjectName(QStringLiteral("foryou-call-first-line"));
    column->addWidget(first);
  }
  if (summary.lines.size() > 1) {
    column->addWidget(for_you_channel::gap(8));
    auto* rest =
        for_you_channel::line(summary.lines.mid(1).join(QLatin1Char('\n')),
                              TextStyle{.size = 14, .weight = 500, .lineHeight = 1.4}, forYouInk());
    rest->setObjectName(QStringLiteral("foryou-call-more-lines"));
    column->addWidget(rest);
  }
  if (summary.callId) {
    const auto views = container_.read(callViewsProvider);
    // The player comes from a hook that may be unset or may return null; the gap is added only
    // once there is a player, so no blank space is left behind.
    if (views->recordingPlayer) {
      if (QWidget* player = views->recordingPlayer(container_, *summary.callId, summary.seconds)) {
        column->addWidget(for_you_channel::gap(18));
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
    // Gives an empty function while busy and the real tap otherwise. It is called at build time
    // and again at each busy change, so a card built busy has a button without a tap until
    // setBusy(false).
    const auto tap = [this, details] {
      return busy_ ? std::function<void()>()
                   : std::function<void()>([this, details] { emit actionTapped(details); });
    };
    auto* button =
        new TextAction(details.label, tap(), TextActionStyle{.fontSize = 14, .weight = 500});
    busyParts_.append([button = QPointer(button), tap] {
      if (button) button->setOnTap(tap());
    });
    button->setObjectName(keyFor(details.id));
    button->setContentsMargins(0, 8, 0, 8);
    column->addWidget(button, 0, Qt::AlignLeft);
  }
  // Takes up the spare height, so the other actions and the ask bar sit at the bottom while the
  // details link stays with the text.
  column->addStretch(1);
  if (!summary.others.isEmpty()) {
    column->addWidget(for_you_channel::gap(20));
    auto* buttons = new ForYouActionButtons(container_, card_,
                                            ForYouButtonsOptions{.actions = summary.others,
                                                                 .busy = busy_,
                                                                 .compact = true,
                                                                 .quietPrimary = true,
                                                                 .row = true,
                                                                 .showAbout = true,
                                                                 .keyFor = keyFor});
    buttons->setObjectName(QStringLiteral("foryou-call-actions"));
    busyParts_.append([this, buttons = QPointer(buttons)] {
      if (buttons) buttons->setBusy(busy_);
    });
    connect(buttons, &ForYouActionButtons::actionTapped, this, &ForYouChannelCard::actionTapped);
    column->addWidget(buttons);
  }
  if (summary.ask) {
    column->addWidget(for_you_channel::gap(14));
    const ForYouAction ask = *summary.ask;
    auto* bar = new CallComposer(ask.label);
    bar->setObjectName(keyFor(ask.id));
    // Checks busy_ at the click, so the bar needs no entry in busyParts_.
    connect(bar, &QAbstractButton::clicked, this, [this, ask] {
      if (!busy_) emit actionTapped(ask);
    });
    column->addWidget(bar);
  }
}

// Goes through the sections in the order forYouChannelSections() gives, collecting each in a box
// of its own with its gap on top. A section with nothing to show leaves the box empty and is
// dropped with its gap; at home the box is wrapped so it can give way. The actions bypass the box.
void ForYouChannelCard::addSections(QVBoxLayout* column) {
  const ForYouLayout& layout = card_.layout;
  const bool compact = layout.compact;
  const bool tiles = forYouHasAppTiles(card_);
  const bool rows = forYouChannelHasRows(card_);
  const QList<ForYouSection> sections = forYouChannelSections(card_);
  for (const ForYouSection section : sections) {
    auto* piece = for_you_channel::bare();
    auto* pieces = new QVBoxLayout(piece);
    pieces->setContentsMargins(0, 0, 0, 0);
    pieces->setSpacing(0);
    switch (section) {
      case ForYouSection::example:
        if (!rows) break;
        pieces->addWidget(for_you_channel::gap(compact ? 12 : 20));
        if (tiles)
          pieces->addWidget(new ForYouAppTiles(card_));
        else
          pieces->addWidget(new ForYouExamplePanel(container_, card_.rows, layout, card_.subtitle));
        break;
      case ForYouSection::points:
        // Three forms: app points for a card with tiles, icon lines for a card with rows, and
        // plain tags for chips without rows.
        if (tiles) {
          pieces->addWidget(for_you_channel::gap(compact ? 10 : 16));
          pieces->addWidget(new ForYouAppPoints(container_, card_));
        } else if (rows) {
          if (card_.chips.isEmpty()) break;
          pieces->addWidget(for_you_channel::gap(compact ? 10 : 16));
          QWidget* points = nullptr;
          if (layout.inlinePoints) {
            // Inline points run side by side and wrap; otherwise each takes a line of its own.
            auto* wrap = new WrapRow(compact ? 20 : 24);
            // Each point gets a new mark, because a widget can have only one parent.
            for (const QString& chip : card_.chips)
              wrap->add(for_you_channel::pointLine(container_, chip, layout.pointIcon,
                                                   for_you_channel::verifiedMark(compact ? 16 : 18),
                                                   layout));
            points = wrap;
          } else {
            points = for_you_channel::bare();
            auto* lines = new QVBoxLayout(points);
            lines->setContentsMargins(0, 0, 0, 0);
            lines->setSpacing(0);
            for (const QString& chip : card_.chips)
              lines->addWidget(for_you_channel::pointLine(
                  container_, chip, layout.pointIcon,
                  for_you_channel::verifiedMark(compact ? 16 : 18), layout));
          }
          points->setObjectName(QStringLiteral("foryou-points"));
          pieces->addWidget(points);
        } else if (!card_.chips.isEmpty()) {
          pieces->addWidget(for_you_channel::gap(compact ? 10 : 16));
          pieces->addWidget(new ForYouTags(card_.chips));
        }
        break;
      case ForYouSection::body:
        if (card_.body.isEmpty()) break;
        pieces->addWidget(for_you_channel::gap(compact ? 10 : 14));
        pieces->addWidget(
            for_you_channel::line(card_.body,
                                  TextStyle{.size = for_you_channel::sized(15, layout.body),
                                            .lineHeight = compact ? 1.45 : 1.6},
                                  forYouMuted()));
        break;
      case ForYouSection::actions: {
        // The action row goes straight into the column, so it is never wrapped as foldable.
        // Deleting the unused piece also deletes its layout.
        delete piece;
        // The stretch is added even without actions, so the sections before it keep to the top
        // rather than spreading over the spare height.
        column->addStretch(1);
        // This continue moves on to the next section and skips the checks on the piece just
        // deleted.
        if (card_.actions.isEmpty()) continue;
        column->addWidget(for_you_channel::gap(compact ? 16 : 28));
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
        busyParts_.append([this, buttons = QPointer(buttons)] {
          if (buttons) buttons->setBusy(busy_);
        });
        connect(buttons, &ForYouActionButtons::actionTapped, this,
                &ForYouChannelCard::actionTapped);
        column->addWidget(buttons);
        continue;
      }
      // The about section has no widget of its own; its presence in the list only switches on the
      // buttons' showAbout.
      case ForYouSection::about:
        break;
    }
    if (pieces->count() == 0) {
      delete piece;
      continue;
    }
    piece->setObjectName("foryou-section-" + wireName(section));
    // Only the wrapped pieces go into foldable_; in the pager the list stays empty.
    if (home_) {
      auto* folding = new ForYouHideWhenShort(piece);
      foldable_.append(folding);
      column->addWidget(folding);
    } else {
      column->addWidget(piece);
    }
  }
}

void ForYouChannelCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppPalette p = AppPalette::of(this);
  // Half a pixel in on each side, so the 1 px pen centred on the path falls on whole pixels: a
  // card 300 wide gets its path from 0.5 to 299.5, and the stroke covers 0 to 1 and 299 to 300.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath path;
  path.addRoundedRect(box, kRadius, kRadius);
  painter.fillPath(path, p.card);
  painter.setPen(QPen(p.hairline, 1));
  painter.drawPath(path);
}

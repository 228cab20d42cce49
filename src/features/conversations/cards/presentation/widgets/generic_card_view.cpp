/*
 * Draws the cards that no special view takes. `render` asks `cardLookOf` for everything to show as
 * values, then builds the box from top to bottom: header, title, details, media, rows, buttons and
 * the closing lines. Presses go to the host or to `answer`. The state of the "don't ask again" box
 * lives in `approval_`, outside the widgets, so it outlasts a rebuild.
 */
#include "features/conversations/cards/presentation/widgets/generic_card_view.h"

#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include "card_kit/card_parts.h"
#include "core/design/pills.h"
#include "core/text/readable_text.h"
#include "core/widgets/brivo_loader.h"
#include "core/widgets/draft_scroll.h"
#include "core/widgets/mail_signature.h"
#include "features/conversations/cards/domain/generic_card_look.h"
#include "features/media/presentation/widgets/media_thumbnails.h"

namespace {

constexpr int kTileSize = 88;

// Both check icons share one glyph here; the filled one is drawn by `FilledCheckMark` instead and
// does not come through this function in `render`.
BrivoIcon cardIconGlyph(CardIcon icon) {
  switch (icon) {
    case CardIcon::checkFilled:
    case CardIcon::checkOutlined:
      return BrivoIcon::checkCircle;
    case CardIcon::cancel:
      return BrivoIcon::close;
    case CardIcon::history:
      return BrivoIcon::schedule;
    case CardIcon::edit:
      return BrivoIcon::edit;
    case CardIcon::link:
      return BrivoIcon::link;
  }
  return BrivoIcon::checkCircle;
}

// The mark of a card whose answer went through: the check circle filled, a disc in the mark's
// colour with the tick cut out of it, so the card's own fill shows through the tick in either
// theme. The faces hold only the outlined circle, which marks a card still waiting.
class FilledCheckMark final : public IconView {
 public:
  FilledCheckMark(qreal size, ColorFn color) : IconView(BrivoIcon::checkCircle, size, color) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    const qreal ratio = devicePixelRatioF();
    // The layer is sized in device pixels to stay sharp: a mark of 20 at a ratio of 1.5 gets 30 by
    // 30. With the ratio set on the image, the drawing below still uses the widget's own units.
    QImage layer(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    // A new `QImage` holds uninitialised pixels, so it has to be cleared before painting.
    layer.fill(Qt::transparent);
    QPainter painter(&layer);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The outlined mark's circle spans 20 of the face's 24 units.
    const qreal disc = iconSize() * 20 / 24;
    // For a mark of size 20 the disc is 20 * 20 / 24, about 16.7 across, which matches the
    // outlined circle.
    const QPointF centre = QRectF(rect()).center();
    painter.setPen(Qt::NoPen);
    painter.setBrush(currentColor());
    painter.drawEllipse(centre, disc / 2, disc / 2);
    // From here painting removes what is already there, so black counts only for its opacity. Done
    // straight on the widget this would cut into the card's fill as well, hence the separate
    // layer.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    paintIcon(painter, QRectF(rect()), BrivoIcon::check, Qt::black, iconSize() * 0.75);
    // The painter must let go of the layer before the layer is drawn as an image.
    painter.end();
    QPainter(this).drawImage(QPointF(0, 0), layer);
  }
};

}  // namespace

GenericCardView::GenericCardView(CardInputs inputs, std::shared_ptr<CardHost> host, QWidget* parent)
    : CardView(std::move(inputs), std::move(host), parent) {
  redraw();
}

void GenericCardView::render(const MessageCard& card) {
  const bool pending = card.status == CardStatus::pending;
  // Made only once, for the first pending state of an approval, so that a later render does not
  // reset a box the user has ticked.
  if (card.kind == CardKind::approval && pending && !approval_)
    approval_.emplace(readableTitle(card.alwaysAllows.value_or(QString())));
  const CardLook look = cardLookOf(
      card, {.busy = busy(),
             .canHandBack = host().canHandBack() && !card.taskId.value_or(QString()).isEmpty(),
             .approval = approval_ ? &*approval_ : nullptr});
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("action-card"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(kCardPadding);
  column->setSpacing(10);

  // Header: the kind and, once resolved, the outcome.
  auto* kind =
      cardText(look.kindLabel, TextStyle{.size = 11.5, .weight = 600, .letterSpacing = 0.8},
               cardMuted(), QStringLiteral("card-kind"));
  kind->setMaxLines(1);
  QList<QWidget*> header{kind, nullptr};
  if (look.chip) header.append(new CardStatusChip(*look.chip));
  column->addWidget(cardHBox(header));

  // Title with the header icon.
  const CardTone tone = look.iconTone;
  // The tone is copied because `look` ends with this method, while the icon asks for its colour
  // later. Taking the palette as an argument lets the colour follow the theme.
  const IconView::ColorFn toneColor = [tone](const AppPalette& p) {
    return cardToneColor(tone, p);
  };
  auto* icon = look.icon == CardIcon::checkFilled
                   ? new FilledCheckMark(20, toneColor)
                   : new IconView(cardIconGlyph(look.icon), 20, toneColor);
  icon->setObjectName(QStringLiteral("card-icon"));
  auto* title = cardText(look.title, TextStyle{.size = 16.5, .weight = 600}, cardInk(),
                         QStringLiteral("card-title"), kCardTitleLines);
  auto* titleRow = new QWidget;
  auto* titleLayout = new QHBoxLayout(titleRow);
  titleLayout->setContentsMargins(0, 0, 0, 0);
  titleLayout->setSpacing(10);
  // Aligned to the top, the icon stays beside the first line when the title wraps.
  titleLayout->addWidget(icon, 0, Qt::AlignTop);
  titleLayout->addWidget(title, 1);
  column->addWidget(titleRow);

  if (!look.lines.isEmpty()) {
    auto* lines = cardText(
        look.lines.join(u'\n'), TextStyle{.size = 14.5},
        [](const AppPalette& p) { return ColorFade::fade(p.ink, 0.85); },
        QStringLiteral("card-lines"));
    column->addWidget(new DraftScroll(lines));
  }
  if (card.signature) column->addWidget(new MailSignature(*card.signature, card.signatureImage));
  if (!card.media.isEmpty())
    column->addWidget(new MediaThumbnails(card.media, kTileSize, Qt::AlignLeft, false));
  for (const CardRow& row : look.rows) column->addWidget(makeCardRow(row));

  // The action area.
  QList<QWidget*> buttons;
  for (const CardButtonLook& b : look.buttons) {
    const bool fullWidth = card.kind == CardKind::takeover;
    std::optional<BrivoIcon> glyph;
    if (b.run == CardButtonRun::connect)
      glyph = card.opensInApp() ? BrivoIcon::link : BrivoIcon::chevronRight;
    if (b.run == CardButtonRun::openBrowser) glyph = BrivoIcon::backHand;
    if (b.run == CardButtonRun::handBack) glyph = BrivoIcon::arrowBack;
    std::function<void()> run;
    switch (b.run) {
      case CardButtonRun::answer:
        // An answering button must come with `sends`, as it is read here without a check. It is
        // copied into the handler, which runs after `look` is gone.
        run = [this, sends = *b.sends, approve = b.primary && card.kind == CardKind::approval] {
          // The approve button reads the box as it is at the press.
          answer(approve && approval_ ? approval_->approveChoice() : sends.choice, sends.answer);
        };
        break;
      case CardButtonRun::connect:
        // The card is read again at the press, so the host gets its present state; the link is the
        // one this button was drawn with.
        run = [this, link = b.link.value_or(QString())] {
          if (inputs().message.card) host().connect(*inputs().message.card, link);
        };
        break;
      case CardButtonRun::openBrowser:
        run = [this] { host().openBrowser(); };
        break;
      case CardButtonRun::handBack:
        // Busy is asked at the press, not when the button was built, so a hand-back does not start
        // over work under way.
        run = [this] {
          if (!busy()) host().handBack(inputs().message);
        };
        break;
      case CardButtonRun::edit:
        run = [this] { host().edit(); };
        break;
    }
    // Takeover buttons span the card at a height of 48; the others are 40 high and as wide as they
    // need.
    const PillOptions options =
        cardPill(QStringLiteral("card-button-") + b.label, glyph, fullWidth, fullWidth ? 48 : 40);
    PillButton* button = b.primary ? static_cast<PillButton*>(new InkPill(b.label, run, options))
                                   : new OutlinePill(b.label, run, options);
    button->setEnabled(b.enabled);
    buttons.append(button);
  }
  // Takeover buttons are stacked straight in the column. Other cards put theirs in a wrapping row,
  // which is also made when there is only a spinner to show.
  if (card.kind == CardKind::takeover) {
    for (QWidget* b : buttons) column->addWidget(b);
  } else if (!buttons.isEmpty() || look.showsSpinner) {
    auto* row = new WrapRow(8);
    row->setObjectName(QStringLiteral("card-actions"));
    for (QWidget* b : buttons) row->add(b);
    if (look.showsSpinner) {
      auto* spinner = new BrivoLoader(16, AppPalette::of(this).muted);
      spinner->setObjectName(QStringLiteral("card-busy"));
      // As tall as the 40-high buttons, so that the spinner lines up with them in the row.
      spinner->setFixedSize(16, 40);
      row->add(spinner);
    }
    column->addWidget(row);
  }
  if (look.dontAskAgain) {
    auto* dontAsk = new DontAskAgainRow(*look.dontAskAgain);
    // The flip only updates `approval_`; the approve button's handler reads it from there. Whether
    // the card is busy is passed along as it stands at the flip.
    connect(dontAsk, &DontAskAgainRow::flipped, this, [this](bool value) {
      if (approval_) approval_->setDontAsk(value, busy());
    });
    column->addWidget(dontAsk);
  }
  if (look.hintLine)
    column->addWidget(
        cardText(*look.hintLine, TextStyle{.size = 13}, cardMuted(), QStringLiteral("card-hint")));
  // The box is handed over once complete, with the look deciding whether it stands out by the
  // large shadow.
  addBox(box, look.raised);
}

/*
 * Draws one message's card and turns taps on it into calls on the host's callbacks. rebuild()
 * clears the widgets, picks a view kind from the card and runs its builder; paintEvent then draws
 * the frame around box_ if there is one. New inputs, an input error or a toggled option lead to a
 * full rebuild, so what must outlive one is held in members such as selected_, save_, accountText_
 * and approval_. The send countdown also redraws on its own signal, through renderCountdown, which
 * skips the rebuilding when only the bar has moved.
 */
#include "features/conversations/presentation/widgets/card_view.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include "core/design/pills.h"
#include "core/design/shadows.h"
#include "core/design/styled_text.h"
#include "core/errors/detach.h"
#include "core/text/readable_text.h"
#include "core/widgets/brivo_loader.h"
#include "core/widgets/draft_scroll.h"
#include "core/widgets/keep_in_vault.h"
#include "core/widgets/mail_signature.h"
#include "features/apps/presentation/widgets/app_logo_badge.h"
#include "features/browser/domain/browser_approval.h"
#include "features/calls/parts/contact_step_field.h"
#include "features/conversations/domain/task_question.h"
#include "features/conversations/presentation/widgets/card_parts.h"
#include "features/for_you/presentation/widgets/for_you_digest_rows.h"
#include "features/media/presentation/widgets/media_image.h"
#include "features/media/presentation/widgets/media_thumbnails.h"
#include "features/media/presentation/widgets/media_viewer.h"
#include "features/sends/presentation/providers/send_countdown.h"

namespace {

constexpr int kRadius = 20;
constexpr int kShadowRoom = 10;  // the card's shadow is painted inside the row
constexpr QMargins kPadding{16, 14, 16, 16};
constexpr int kTileSize = 88;
constexpr int kPhotoSize = 128;
constexpr int kInfoDetailLines = 4;

// The key becomes the object name, by which a widget can be found again; an empty key leaves it
// unnamed.
StyledText* text(const QString& value, TextStyle style, StyledText::ColorFn color,
                 const QString& key = {}) {
  auto* t = new StyledText(value, style, std::move(color));
  if (!key.isEmpty()) t->setObjectName(key);
  return t;
}

// Colours are passed as functions of the palette, so none is fixed while the card is being built.
StyledText::ColorFn ink() {
  return [](const AppPalette& p) { return p.ink; };
}
StyledText::ColorFn muted() {
  return [](const AppPalette& p) { return p.muted; };
}

// A null item stands for a stretch: {label, nullptr, chip} puts the label at the left end and the
// chip at the right.
QWidget* hbox(QList<QWidget*> items, int spacing = 8) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  for (QWidget* item : items) {
    if (item)
      layout->addWidget(item, 0, Qt::AlignVCenter);
    else
      layout->addStretch(1);
  }
  return row;
}

// The measures the card's pills share. A caller that needs others changes the returned options, as
// buildInvite does with the font size and padding.
PillOptions pill(const QString& key = {}, std::optional<BrivoIcon> icon = std::nullopt,
                 bool expand = false, qreal height = 40) {
  return PillOptions{.icon = icon,
                     .expand = expand,
                     .fitLabel = true,
                     .height = height,
                     .fontSize = 14,
                     .padding = 18,
                     .key = key};
}

// The header mark of a question card: a pause sign, or a sparkle for a step.
IconView* mark(BrivoIcon icon, IconView::ColorFn color) {
  return new IconView(icon, 16, std::move(color));
}

// A photo option: the whole tile answers.
class PhotoTile final : public Tappable {
 protected:
  // Paints only the ink of a press; the photo and its label are child widgets laid over the tile.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintInk(painter, roundedPath(QRectF(rect()), 12), AppPalette::of(this).ink);
  }
};

// The zoom button in a photo tile's corner: an open-full mark in a dark translucent circle.
class ZoomButton final : public Tappable {
 public:
  explicit ZoomButton(QWidget* parent) : Tappable(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 140));
    painter.drawEllipse(QRectF(rect()));
    paintIcon(painter, QRectF(rect()), BrivoIcon::add, Qt::white, 16);
  }
};

}  // namespace

// The first rebuild comes last, as it needs the host, the payment painter and the column in place.
CardView::CardView(CardInputs inputs, CardHost host, PaymentCardPainter payments, QWidget* parent)
    : QWidget(parent),
      inputs_(std::move(inputs)),
      host_(std::move(host)),
      payments_(std::move(payments)),
      column_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("message-card"));
  column_->setContentsMargins(kShadowRoom, 2, kShadowRoom, kShadowRoom + 2);
  column_->setSpacing(8);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // A card's height depends on how its text wraps, so layouts must ask heightForWidth instead of
  // relying on one fixed hint.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  rebuild();
}

CardView::~CardView() = default;

// Equal inputs return early, so a repeated update does not replace the fields while the user types
// in them.
void CardView::setInputs(const CardInputs& inputs) {
  if (inputs == inputs_) return;
  inputs_ = inputs;
  rebuild();
}

int CardView::heightForWidth(int width) const { return column_->totalHeightForWidth(width); }

QSize CardView::sizeHint() const {
  // Before the first layout the width is 0, and a height for that would be meaningless; 420 stands
  // in until a real width is known.
  const int w = width() > 0 ? width() : 420;
  return {w, heightForWidth(w)};
}

void CardView::paintEvent(QPaintEvent*) {
  // A payment drawn by the painter sits in the column without a box_, so no frame is painted
  // around it.
  if (!box_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppPalette p = AppPalette::of(this);
  // Half a pixel inwards on each side puts the centre of a 1 pixel pen on the middle of the
  // pixels, which keeps the border sharp and inside the box.
  const QRectF r = QRectF(box_->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
  paintBoxShadows(painter, r, kRadius, raised_ ? p.shadowLarge : p.shadowSmall);
  painter.setBrush(p.card);
  painter.setPen(QPen(accent_ ? p.terracotta : p.hairline, accent_ ? 1.5 : 1));
  painter.drawRoundedRect(r, kRadius, kRadius);
}

// Empties the column for the next builder. countdown_ is not in the layout, so it survives this
// and keeps its state.
void CardView::clear() {
  while (QLayoutItem* item = column_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // A button may be running its own tap: it goes once that is over.
      w->hide();
      // The widget leaves the card at once although its deletion waits for the event loop, so old
      // and new contents are never shown together.
      w->setParent(nullptr);
      w->deleteLater();
    }
    // takeAt hands over the layout item, which does not own its widget; both have to be disposed
    // of.
    delete item;
  }
  box_ = nullptr;
  // buildInfo and renderCountdown do not set these flags, so without the reset a card that was a
  // pending question would hand its raised, accented look on to them.
  raised_ = accent_ = false;
}

void CardView::rebuild() {
  clear();
  const std::optional<MessageCard>& card = inputs_.message.card;
  if (!card) return;
  std::optional<BrowserApproval> approval;
  // Only an approval without rows is tried as a browser approval. The card's own url goes before
  // the page the host reports, and browserApproval may still give nothing, which cardViewKindOf is
  // told.
  if (card->kind == CardKind::approval && card->rows.empty()) {
    const std::optional<QString> page =
        card->url ? card->url : (host_.pageUrl ? host_.pageUrl() : std::nullopt);
    approval = browserApproval(card->action, page, card->detail, card->taskId, card->title);
  }
  viewKind_ = cardViewKindOf(*card, approval.has_value());
  // A countdown left over from an earlier state would go on sending its signal and draw itself
  // over the new view.
  if (viewKind_ != CardViewKind::countdown && countdown_) {
    countdown_->deleteLater();
    countdown_ = nullptr;
  }
  switch (viewKind_) {
    case CardViewKind::info:
      buildInfo(*card);
      break;
    case CardViewKind::question:
      if (card->look == QStringLiteral("invite"))
        buildInvite(*card);
      else
        buildQuestion(*card);
      break;
    case CardViewKind::countdown:
      buildCountdown(*card);
      break;
    case CardViewKind::payment:
      // Both an unset painter and one that returns null fall through to the generic card, so a
      // payment is drawn either way.
      if (payments_) {
        // The local name hides the member function, hence the explicit this->.
        const auto answer = [this](const QString& text) { this->answer(CardChoice::answer, text); };
        if (QWidget* drawn = payments_(inputs_.message, inputs_.busy, answer, this)) {
          column_->addWidget(drawn);
          break;
        }
      }
      buildGeneric(*card);
      break;
    case CardViewKind::browserApproval:
      buildBrowserApproval(*card, *approval);
      break;
    case CardViewKind::generic:
      buildGeneric(*card);
      break;
  }
  // The new contents can need another height, so the parent layout has to ask again; update()
  // repaints the frame.
  updateGeometry();
  update();
}

// The gate for plain answers: while the card is busy nothing is sent, whichever button was tapped.
// The message is the one held at the tap, not the one from when the button was made.
void CardView::answer(CardChoice choice, std::optional<QString> answerText) {
  if (inputs_.busy || !host_.choose) return;
  host_.choose(inputs_.message, choice, std::move(answerText));
}

// --- the digest card --------------------------------------------------------------------------

void CardView::buildInfo(const MessageCard& card) {
  box_ = new QWidget;
  box_->setObjectName(QStringLiteral("info-card"));
  auto* column = new QVBoxLayout(box_);
  column->setContentsMargins(kPadding);
  column->setSpacing(8);
  column->addWidget(text(cardTitle(card), TextStyle{.size = 17, .weight = 600}, ink()));
  // Rows that cannot be read are left out; the rest are drawn as a digest, without actions.
  QList<ForYouRow> rows;
  for (const Json& value : card.rows)
    if (auto row = ForYouRow::tryParse(value)) rows.append(std::move(*row));
  // With no readable row the card is just its title.
  if (!rows.isEmpty()) column->addWidget(new ForYouDigestRows(std::move(rows), kInfoDetailLines));
  column_->addWidget(box_);
}

// --- the generic card -------------------------------------------------------------------------

void CardView::buildGeneric(const MessageCard& card) {
  const bool pending = card.status == CardStatus::pending;
  // Made once and kept over rebuilds, so a tick in the "don't ask again" box is not lost when the
  // card turns busy and is drawn anew.
  if (card.kind == CardKind::approval && pending && !approval_)
    approval_.emplace(readableTitle(card.alwaysAllows.value_or(QString())));
  // Handing back needs both a host that can do it and a task id that is not empty; otherwise
  // cardLookOf is told it is not possible.
  const CardLook look = cardLookOf(
      card, {.busy = inputs_.busy,
             .canHandBack = bool(host_.handBack) && !card.taskId.value_or(QString()).isEmpty(),
             .approval = approval_ ? &*approval_ : nullptr});
  raised_ = look.raised;
  box_ = new QWidget;
  box_->setObjectName(QStringLiteral("action-card"));
  auto* column = new QVBoxLayout(box_);
  column->setContentsMargins(kPadding);
  column->setSpacing(10);

  // Header: the kind and, once resolved, the outcome.
  auto* kind = text(look.kindLabel, TextStyle{.size = 11.5, .weight = 600, .letterSpacing = 0.8},
                    muted(), QStringLiteral("card-kind"));
  kind->setMaxLines(1);
  QList<QWidget*> header{kind, nullptr};
  if (look.chip) header.append(new CardStatusChip(*look.chip));
  column->addWidget(hbox(header));

  // Title with the header icon.
  const CardTone tone = look.iconTone;
  auto* icon = new IconView(cardIconGlyph(look.icon), 20,
                            [tone](const AppPalette& p) { return cardToneColor(tone, p); });
  icon->setObjectName(QStringLiteral("card-icon"));
  auto* title =
      text(look.title, TextStyle{.size = 16.5, .weight = 600}, ink(), QStringLiteral("card-title"));
  auto* titleRow = new QWidget;
  auto* titleLayout = new QHBoxLayout(titleRow);
  titleLayout->setContentsMargins(0, 0, 0, 0);
  titleLayout->setSpacing(10);
  titleLayout->addWidget(icon, 0, Qt::AlignTop);
  titleLayout->addWidget(title, 1);
  column->addWidget(titleRow);

  if (!look.lines.isEmpty()) {
    auto* lines = text(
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
  // Each button's action is a closure kept by the button, so it copies what it needs from look and
  // card and reads the message, the busy flag and the host through this when it is tapped.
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
        // A button that answers must carry sends, as it is dereferenced without a test. Whether
        // this is the approve button is settled now, its choice only at the tap.
        run = [this, sends = *b.sends, approve = b.primary && card.kind == CardKind::approval] {
          // The approve button reads the box as it is at the press.
          answer(approve && approval_ ? approval_->approveChoice() : sends.choice, sends.answer);
        };
        break;
      case CardButtonRun::connect:
        run = [this, link = b.link.value_or(QString())] {
          if (host_.connect && inputs_.message.card) host_.connect(*inputs_.message.card, link);
        };
        break;
      case CardButtonRun::openBrowser:
        run = [this] {
          if (host_.openBrowser) host_.openBrowser();
        };
        break;
      case CardButtonRun::handBack:
        run = [this] {
          // This does not pass through answer(), so it has to test busy itself.
          if (host_.handBack && !inputs_.busy) host_.handBack(inputs_.message);
        };
        break;
      case CardButtonRun::edit:
        run = [this] {
          if (host_.edit) host_.edit();
        };
        break;
    }
    const PillOptions options =
        pill(QStringLiteral("card-button-") + b.label, glyph, fullWidth, fullWidth ? 48 : 40);
    // Both arms of the conditional need one common type, so the first is cast to the base class.
    PillButton* button = b.primary ? static_cast<PillButton*>(new InkPill(b.label, run, options))
                                   : new OutlinePill(b.label, run, options);
    button->setEnabled(b.enabled);
    buttons.append(button);
  }
  // Takeover buttons fill the width and stand one under the other; others wrap in a row, which is
  // also made without buttons when there is a spinner to show.
  if (card.kind == CardKind::takeover) {
    for (QWidget* b : buttons) column->addWidget(b);
  } else if (!buttons.isEmpty() || look.showsSpinner) {
    auto* row = new WrapRow(8);
    row->setObjectName(QStringLiteral("card-actions"));
    for (QWidget* b : buttons) row->add(b);
    if (look.showsSpinner) {
      auto* spinner = new BrivoLoader(16, AppPalette::of(this).muted);
      spinner->setObjectName(QStringLiteral("card-busy"));
      // As tall as a 40 pixel pill, so the 16 pixel loader lines up with the buttons beside it.
      spinner->setFixedSize(16, 40);
      row->add(spinner);
    }
    column->addWidget(row);
  }
  if (look.dontAskAgain)
    column->addWidget(new DontAskAgainRow(*look.dontAskAgain, [this](bool value) {
      // The busy flag is read at the toggle, not when the row was built.
      if (approval_) approval_->setDontAsk(value, inputs_.busy);
    }));
  if (look.hintLine)
    column->addWidget(
        text(*look.hintLine, TextStyle{.size = 13}, muted(), QStringLiteral("card-hint")));
  column_->addWidget(box_);
}

// --- the browser approval ---------------------------------------------------------------------

void CardView::buildBrowserApproval(const MessageCard& card, const BrowserApproval& approval) {
  const bool pending = card.status == CardStatus::pending;
  // Every pending card has approval_ set from here on, which is why the box is asked for further
  // down without a test.
  if (pending && !approval_)
    approval_.emplace(readableTitle(card.alwaysAllows.value_or(QString())));
  raised_ = pending;
  accent_ = pending;
  box_ = new QWidget;
  box_->setObjectName(QStringLiteral("browser-approval"));
  auto* column = new QVBoxLayout(box_);
  column->setContentsMargins(kPadding);
  column->setSpacing(10);
  // The mark and the label share this colour: ink while the card waits, muted once it is settled.
  const auto headColor = [pending](const AppPalette& p) { return pending ? p.ink : p.muted; };
  QList<QWidget*> header{
      pending ? static_cast<QWidget*>(new PauseMark(headColor))
              : new IconView(BrivoIcon::search, 16, headColor),
      text(pending ? QStringLiteral("WAITING FOR YOU") : QStringLiteral("BRIVO · BROWSING"),
           TextStyle{.size = 11.5, .weight = 600, .letterSpacing = 0.8}, headColor),
      nullptr};
  if (!pending) header.append(new CardStatusChip(cardStatusChip(card)));
  column->addWidget(hbox(header, 6));
  // A question that is empty after cleaning would leave the card without a title, so a general one
  // takes its place.
  const QString question = readableTitle(approval.question).trimmed();
  column->addWidget(text(question.isEmpty() ? QStringLiteral("Go ahead?") : question,
                         TextStyle{.size = 17, .weight = 600}, ink(),
                         QStringLiteral("card-title")));
  const QString detail = readableText(approval.detail).trimmed();
  // The detail helps to decide, so it is left out once the decision is made; the task and the site
  // stay.
  if (pending && !detail.isEmpty()) column->addWidget(text(detail, TextStyle{.size = 14.5}, ink()));
  const QString task = readableTitle(approval.task.value_or(QString())).trimmed();
  if (!task.isEmpty()) column->addWidget(makeCardRow(CardRow::of(QStringLiteral("Task"), task)));
  if (approval.site)
    column->addWidget(makeCardRow(CardRow::of(QStringLiteral("Site"), *approval.site)));
  // Only the lines that begin with "Your rule:" are picked: "Buy milk" and "Your rule: ask first"
  // on two lines add the second alone. They are shown after the decision too.
  for (const QString& line : card.detail.value_or(QString()).split(u'\n')) {
    if (!line.trimmed().startsWith(QStringLiteral("Your rule:"))) continue;
    const QString rule = readableTitle(line.trimmed());
    if (!rule.isEmpty()) column->addWidget(text(rule, TextStyle{.size = 12.5}, muted()));
  }
  if (pending) {
    auto* row = new WrapRow(8);
    row->setObjectName(QStringLiteral("card-actions"));
    auto* approve = new InkPill(
        QStringLiteral("Yes, go ahead"),
        [this] { answer(approval_ ? approval_->approveChoice() : CardChoice::approve); },
        pill(QStringLiteral("card-button-Yes, go ahead")));
    approve->setEnabled(!inputs_.busy);
    auto* edit = new OutlinePill(
        QStringLiteral("Edit"),
        [this] {
          if (host_.edit && !inputs_.busy) host_.edit();
        },
        pill(QStringLiteral("card-button-Edit"), BrivoIcon::edit));
    edit->setEnabled(!inputs_.busy);
    row->add(approve);
    row->add(edit);
    if (inputs_.busy) row->add(new BrivoLoader(16, AppPalette::of(this).muted));
    column->addWidget(row);
    // box() can give nothing, and then the card offers no "don't ask again" row.
    if (const auto box = approval_->box(inputs_.busy))
      column->addWidget(new DontAskAgainRow(*box, [this](bool value) {
        if (approval_) approval_->setDontAsk(value, inputs_.busy);
      }));
  }
  column_->addWidget(box_);
}

// --- the task question ------------------------------------------------------------------------

void CardView::answerQuestion(const QString& answerText) {
  // Chips, photos, actions and typed text all end here, so the check for a missing account name
  // and the choice of the sign-in route are made in one place.
  if (inputs_.busy || !inputs_.message.card) return;
  const TaskQuestion q = TaskQuestion::fromCard(*inputs_.message.card);
  const bool save = save_.value_or(false);
  const QuestionAnswerOrError result = questionAnswer(q, answerText, save, accountText_);
  // An error sends nothing: the flag is set and the rebuild draws the message under the account
  // field, if that field is shown.
  if (result.error) {
    accountError_ = true;
    rebuild();
    return;
  }
  const QuestionAnswer& a = *result.answer;
  // A sign-in answer carries the save choice and the username. With a host that has no callback
  // for it, only the text goes out as a plain answer.
  if (a.signIn && host_.signInAnswer)
    host_.signInAnswer(inputs_.message, a.text, a.save, a.username);
  else
    answer(CardChoice::answer, a.text);
}

void CardView::buildQuestion(const MessageCard& card) {
  const TaskQuestion q = TaskQuestion::fromCard(card);
  // Saving starts switched on when the question names a vault site. It is set only once, so a user
  // who turned it off does not find it on again after a rebuild.
  if (!save_) save_ = q.vaultSite.has_value();
  const bool busy = inputs_.busy;
  box_ = new QWidget;
  box_->setObjectName(QStringLiteral("task-question"));
  auto* column = new QVBoxLayout(box_);
  column->setContentsMargins(kPadding);
  column->setSpacing(10);

  // A question that no longer waits shows what was asked and, below the box and outside its frame,
  // the reply if there is one. No field or button is built.
  if (!q.pending) {
    raised_ = false;
    auto* asked = new QWidget;
    auto* row = new QHBoxLayout(asked);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(mark(q.expired ? BrivoIcon::schedule : BrivoIcon::infoI,
                        [](const AppPalette& p) { return p.muted; }),
                   0, Qt::AlignTop);
    auto* line = new CardMarkdown(q.askedLine(), TextStyle{.size = 15},
                                  [](const AppPalette& p) { return p.ink; });
    line->setObjectName(QStringLiteral("task-question-asked"));
    row->addWidget(line, 1);
    column->addWidget(asked);
    column_->addWidget(box_);
    if (const auto reply = q.replyText()) column_->addWidget(makeTaskReplyTile(*reply));
    return;
  }

  raised_ = true;
  accent_ = true;
  const bool step = q.stepLabel && !q.stepLabel->isEmpty();
  const auto accent = [](const AppPalette& p) { return p.terracotta; };
  column->addWidget(
      hbox({step ? static_cast<QWidget*>(mark(BrivoIcon::sparkles, accent)) : new PauseMark(accent),
            text(step ? *q.stepLabel : QStringLiteral("WAITING FOR YOU"),
                 TextStyle{.size = 11.5, .weight = 600, .letterSpacing = 0.8}, ink()),
            nullptr},
           6));
  auto* question = new CardMarkdown(q.question, TextStyle{.size = 15.5},
                                    [](const AppPalette& p) { return p.ink; });
  question->setObjectName(QStringLiteral("task-question-text"));
  column->addWidget(question);
  if (const auto reassurance = q.reassurance())
    column->addWidget(text(*reassurance, TextStyle{.size = 13}, muted()));

  // A copy, because the Done button's closure needs the options after q has gone.
  const QList<QuestionOption> options = q.chips;
  if (q.multi && !options.isEmpty()) {
    auto* chips = new WrapRow(8);
    for (const QuestionOption& option : options) {
      const bool on = selected_.contains(option.value);
      auto* chip = new ChipPill(option.label, on, [this, value = option.value] {
        if (inputs_.busy) return;
        // A tap toggles the value, and selected_ keeps the order of the taps: a, b, a leaves only
        // b. The rebuild redraws the chips and switches Done on or off.
        if (selected_.contains(value))
          selected_.removeAll(value);
        else
          selected_.append(value);
        rebuild();
      });
      chip->setObjectName(QStringLiteral("multi-option-") + option.value);
      chip->setEnabled(!busy);
      chips->add(chip);
    }
    column->addWidget(chips);
    auto* done = new InkPill(
        q.doneLabel,
        [this, options] {
          if (inputs_.busy || selected_.isEmpty()) return;
          const QString joined = multiChoiceAnswer(options, selected_);
          answerQuestion(joined);
        },
        pill(QStringLiteral("multi-done")));
    // An empty selection is no answer, so Done is off until something is chosen; its closure tests
    // the same again.
    done->setEnabled(!busy && !selected_.isEmpty());
    column->addWidget(done, 0, Qt::AlignLeft);
  } else {
    // Single choice: one tap on a photo or a chip answers at once, without a Done button.
    if (!q.photos.isEmpty()) {
      auto* tiles = new QWidget;
      auto* row = new QHBoxLayout(tiles);
      row->setContentsMargins(0, 0, 0, 0);
      row->setSpacing(10);
      const int count = int(q.photos.size());
      for (int i = 0; i < count; ++i) {
        const PhotoOption& option = q.photos[i];
        auto* tile = new PhotoTile;
        tile->setObjectName(QStringLiteral("choice-photo-") + option.value);
        tile->setAccessibleName(option.label);
        tile->setEnabled(!busy);
        tile->setFixedWidth(kPhotoSize);
        auto* inner = new QVBoxLayout(tile);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->setSpacing(6);
        auto* image = new MediaImage(option.photo, MediaFit::contain, kPhotoSize);
        image->setFixedSize(kPhotoSize, kPhotoSize);
        image->setCornerRadius(12);
        // The photo and the label let the mouse through, so a press anywhere on them reaches the
        // tile.
        image->setAttribute(Qt::WA_TransparentForMouseEvents);
        inner->addWidget(image);
        auto* label = text(option.label, TextStyle{.size = 13.5}, ink());
        label->setMaxLines(2);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        inner->addWidget(label);
        auto* zoom = new ZoomButton(tile);
        zoom->setObjectName(QStringLiteral("choice-photo-zoom-") + option.value);
        zoom->setAccessibleName(QStringLiteral("Open photo"));
        // Placed by hand above the tile's layout: 128 - 34 = 94, and 94 + 28 = 122, which leaves 6
        // pixels to the right edge, the same as at the top.
        zoom->setGeometry(kPhotoSize - 34, 6, 28, 28);
        // The button takes the click for itself, so looking at a photo does not answer the
        // question. The option is copied, since q is gone by then.
        connect(zoom, &QAbstractButton::clicked, this, [this, option, i, count] {
          if (host_.track)
            host_.track(QStringLiteral("task_choice_photo_opened"),
                        choicePhotoEventProperties(i, count));
          openMediaViewer(this, option.photo);
        });
        connect(tile, &QAbstractButton::clicked, this, [this, option, i, count] {
          if (inputs_.busy) return;
          if (host_.track)
            host_.track(QStringLiteral("task_choice_photo_tapped"),
                        choicePhotoEventProperties(i, count));
          answerQuestion(option.value);
        });
        row->addWidget(tile);
      }
      row->addStretch(1);
      column->addWidget(tiles);
    }
    if (!options.isEmpty()) {
      auto* chips = new WrapRow(8);
      for (const QuestionOption& option : options) {
        auto* chip = new ChipPill(option.label, false, [this, value = option.value] {
          if (!inputs_.busy) answerQuestion(value);
        });
        chip->setObjectName(QStringLiteral("question-option-") + option.value);
        chip->setEnabled(!busy);
        chips->add(chip);
      }
      column->addWidget(chips);
    }
  }
  if (!q.actions.isEmpty()) {
    auto* actions = new WrapRow(8);
    for (const CardButton& action : q.actions) {
      // An action has no value of its own; its label is sent as the answer.
      const auto run = [this, label = action.label] {
        if (!inputs_.busy) answerQuestion(label);
      };
      const PillOptions options = pill(QStringLiteral("question-action-") + action.label);
      PillButton* button = action.style == QStringLiteral("primary")
                               ? static_cast<PillButton*>(new InkPill(action.label, run, options))
                               : new OutlinePill(action.label, run, options);
      button->setEnabled(!busy);
      actions->add(button);
    }
    column->addWidget(actions);
  }
  // Whether the account field is needed depends on the save choice, so the vault switch below
  // rebuilds the card.
  if (q.asksUser(save_.value_or(false))) {
    auto* account = new CardField(accountText_, QStringLiteral("Email, phone or username"));
    account->setObjectName(QStringLiteral("login-username"));
    account->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoPredictiveText |
                                 Qt::ImhNoAutoUppercase);
    account->setEnabled(!busy);
    // Each keystroke is stored, so the name survives a rebuild. The card is not rebuilt here, as
    // that would replace the field being typed in; an error line stays until the next rebuild.
    connect(account, &QLineEdit::textChanged, this, [this](const QString& value) {
      accountText_ = value;
      accountError_ = false;
    });
    column->addWidget(account);
    if (accountError_)
      column->addWidget(text(
          QString::fromUtf8(TaskQuestion::kAccountMissing), TextStyle{.size = 13},
          [](const AppPalette& p) { return p.danger; }, QStringLiteral("login-username-error")));
  }
  const auto answerWith = [this](const QString& typed) { answerQuestion(typed); };
  // A contact step has its own field in place of the general one; both hand their text to
  // answerQuestion.
  if (q.contactStep) {
    auto* step = new ContactStepField(busy, host_.container);
    connect(step, &ContactStepField::answered, this, answerWith);
    column->addWidget(step);
  } else {
    column->addWidget(new AnswerField(q.kind, busy, answerWith, host_.container));
  }
  // The switch is offered only for a password with a known site. save_ was set at the start of
  // this builder, so it can be read directly.
  if (q.vaultSite && q.kind == AnswerKind::password) {
    auto* vault = new KeepInVault(*q.vaultSite, *save_, [this](bool value) {
      if (inputs_.busy) return;
      save_ = value;
      rebuild();
    });
    vault->setObjectName(QStringLiteral("save-to-vault"));
    vault->setEnabled(!busy);
    column->addWidget(vault);
  }
  column_->addWidget(box_);
}

// --- the meeting invite -----------------------------------------------------------------------

void CardView::buildInvite(const MessageCard& card) {
  // Three looks: pending is accented and has buttons, expired says that no answer came, and any
  // other status is just muted.
  const bool pending = card.status == CardStatus::pending;
  const bool noAnswer = card.status == CardStatus::expired;
  raised_ = pending;
  accent_ = pending;
  box_ = new QWidget;
  box_->setObjectName(QStringLiteral("meeting-invite"));
  auto* column = new QVBoxLayout(box_);
  column->setContentsMargins(kPadding);
  column->setSpacing(12);
  column->addWidget(hbox(
      {new IconView(noAnswer ? BrivoIcon::schedule : BrivoIcon::calendar, 18,
                    [pending](const AppPalette& p) { return pending ? p.terracotta : p.muted; }),
       text(
           noAnswer ? QStringLiteral("MEETING INVITE · NO ANSWER")
                    : QStringLiteral("MEETING INVITE"),
           TextStyle{.size = 11.5, .weight = 600, .letterSpacing = 0.8},
           [pending](const AppPalette& p) { return pending ? p.ink : p.muted; },
           QStringLiteral("meeting-invite-label")),
       nullptr},
      6));
  auto* body = new CardMarkdown(
      readableMarkdown(card.title), TextStyle{.size = 15, .lineHeight = 1.45},
      [pending](const AppPalette& p) { return pending ? p.ink : ColorFade::fade(p.ink, 0.8); });
  body->setObjectName(QStringLiteral("meeting-invite-text"));
  column->addWidget(body);
  const QStringList options = card.options.value_or(QStringList());
  if (pending && !options.isEmpty()) {
    auto* buttons = new QWidget;
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The first option is the filled button and the rest are outlined. Equal stretch gives them
    // the same width, and the smaller font and padding leave more of it for the label.
    for (qsizetype i = 0; i < options.size(); ++i) {
      const QString option = options[i];
      const auto run = [this, option] { answer(CardChoice::answer, option); };
      PillOptions look = pill(QStringLiteral("meeting-invite-") + option, std::nullopt, true, 38);
      look.fontSize = 13.5;
      look.padding = 10;
      PillButton* button = i == 0 ? static_cast<PillButton*>(new InkPill(option, run, look))
                                  : new OutlinePill(option, run, look);
      button->setEnabled(!inputs_.busy);
      row->addWidget(button, 1);
    }
    column->addWidget(buttons);
  }
  column_->addWidget(box_);
  // The answer given goes below the box; a blank one adds no empty tile.
  const QString answered = card.answer.value_or(QString()).trimmed();
  if (!pending && !answered.isEmpty()) column_->addWidget(makeTaskReplyTile(answered));
}

// --- the send countdown -----------------------------------------------------------------------

namespace {

// The drain bar: ink on the hairline colour, with rounded ends.
class DrainBar final : public QWidget {
 public:
  // The bar holds a function, not a number, and asks it at each paint, so moving the bar takes no
  // more than update().
  explicit DrainBar(std::function<double()> value) : value_(std::move(value)) {
    setObjectName(QStringLiteral("send-countdown-bar"));
    setFixedHeight(8);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette p = AppPalette::of(this);
    const QRectF r(rect());
    painter.fillPath(stadiumPath(r), p.hairline);
    // Keeps the fill inside the bar whatever the function gives: at 0.25 a bar 300 wide is filled
    // for 75 pixels, and at 0 no fill is drawn at all.
    const double v = std::clamp(value_(), 0.0, 1.0);
    if (v > 0)
      painter.fillPath(stadiumPath(QRectF(r.left(), r.top(), r.width() * v, r.height())), p.ink);
  }

 private:
  std::function<double()> value_;
};

}  // namespace

void CardView::buildCountdown(const MessageCard& card) {
  // The countdown is kept when new inputs arrive, so a rebuild hands it the send instead of
  // starting another. card.send is read without a test: this builder is only for cards that have
  // one.
  if (!countdown_) {
    countdown_ = new SendCountdown(host_.clock, host_.sends, *card.send, false, [this] {
      if (host_.edit) host_.edit();
    });
    countdown_->setParent(this);
    // Later changes come by this signal and go straight to renderCountdown, without a rebuild of
    // the card.
    connect(countdown_, &SendCountdown::changed, this, [this] { renderCountdown(); });
  } else {
    countdown_->setSend(*card.send);
  }
  // rebuild() has cleared box_ by now, so the card is drawn for the new send even if its status
  // line and buttons are the same.
  renderCountdown();
}

void CardView::renderCountdown() {
  if (!countdown_) return;
  // A tick only moves the bar; anything else that shows draws the card afresh.
  QString shape = countdown_->statusLine() + u'|' + QString::number(int(countdown_->showsBar())) +
                  u'|' + countdown_->notice().value_or(QString());
  // The buttons belong to the shape as well: the status "Sending" with a bar, no notice and an
  // enabled "Undo" gives "Sending|1||Undo1". Once Undo is disabled it ends in 0, and the card is
  // redrawn.
  for (const SendButton& b : countdown_->buttons())
    shape += u'|' + b.label + QString::number(int(b.enabled));
  // Returning early keeps the buttons in place during ticks, so a press that is under way is not
  // cut off.
  if (box_ && box_->property("shape").toString() == shape) {
    if (auto* bar = box_->findChild<QWidget*>(QStringLiteral("send-countdown-bar"))) bar->update();
    return;
  }
  clear();
  const PendingSend& send = countdown_->send();
  box_ = new QWidget;
  box_->setObjectName(QStringLiteral("send-countdown"));
  // Stored on the box itself, so the shape disappears with it in clear() and cannot be matched
  // against an empty card.
  box_->setProperty("shape", shape);
  auto* column = new QVBoxLayout(box_);
  column->setContentsMargins(kPadding);
  column->setSpacing(10);
  auto* status = text(countdown_->statusLine(), TextStyle{.size = 15, .weight = 600}, ink(),
                      QStringLiteral("send-countdown-status"));
  if (!send.toolkit.isEmpty()) {
    auto* badge =
        new AppLogoBadge(ConnectedApp{.slug = send.toolkit, .name = send.app, .connected = true});
    column->addWidget(hbox({badge, status, nullptr}, 10));
  } else {
    column->addWidget(status);
  }
  if (!send.text.isEmpty())
    column->addWidget(new DraftScroll(
        text(send.text, TextStyle{.size = 14.5}, muted(), QStringLiteral("send-countdown-text"))));
  if (countdown_->showsBar()) {
    // The bar can still be painted after the countdown was dropped, as both are deleted later; the
    // guarded pointer then gives an empty bar.
    QPointer<SendCountdown> countdown = countdown_;
    column->addWidget(new DrainBar([countdown] { return countdown ? countdown->drained() : 0.0; }));
  }
  const QList<SendButton> buttons = countdown_->buttons();
  if (!buttons.isEmpty()) {
    auto* row = new WrapRow(8);
    for (const SendButton& b : buttons) {
      // The countdown is looked up at the tap, because a rebuild may have dropped it since the
      // button was made.
      const auto run = [this, action = b.action] {
        if (countdown_) detach(countdown_->run(action), "send countdown");
      };
      const PillOptions options =
          pill(b.key, b.action == SendAction::edit ? std::optional(BrivoIcon::edit) : std::nullopt);
      PillButton* button = b.primary ? static_cast<PillButton*>(new InkPill(b.label, run, options))
                                     : new OutlinePill(b.label, run, options);
      button->setEnabled(b.enabled);
      row->add(button);
    }
    column->addWidget(row);
  }
  if (const auto notice = countdown_->notice())
    column->addWidget(text(
        *notice, TextStyle{.size = 13}, [](const AppPalette& p) { return p.danger; },
        QStringLiteral("send-countdown-notice")));
  column_->addWidget(box_);
  // A redraw by the signal does not pass through rebuild(), so the new height and the frame must
  // be asked for here.
  updateGeometry();
  update();
}

// --- the rows of the thread list --------------------------------------------------------------

QWidget* CardRowWidgets::make(const ThreadRow& row, QWidget* parent) {
  // Each row gets a copy of the same host and payment painter; only the message and the busy flag
  // differ.
  return new CardView({row.message, row.busy}, host_, payments_, parent);
}

void CardRowWidgets::update(QWidget* widget, const ThreadRow& row) {
  // A widget that is not a card is left alone. setInputs drops equal inputs, so updating an
  // unchanged row costs only the comparison.
  if (auto* card = qobject_cast<CardView*>(widget)) card->setInputs({row.message, row.busy});
}

/*
 * Draws a task's question and turns whatever the user does with it into one answer. Chips, photo
 * tiles, action buttons and the typed fields all end in answerQuestion(), which checks the answer
 * against the card and sends it either as a sign-in or as a plain choice. What must outlive a
 * redraw, namely the multiple choice, the account text, its error flag and the vault switch, is
 * held in members, because render() builds new widgets each time. A question that is no longer
 * pending takes a short path with no input at all.
 */
#include "features/conversations/cards/presentation/widgets/question_card_view.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include "card_kit/card_parts.h"
#include "core/design/contrast.h"
#include "core/widgets/keep_in_vault.h"
#include "features/calls/parts/contact_step_field.h"
#include "features/calls/parts/glyphs.h"
#include "features/conversations/cards/domain/task_question.h"
#include "features/conversations/cards/presentation/widgets/question_parts.h"
#include "features/media/presentation/widgets/media_image.h"
#include "features/media/presentation/widgets/media_viewer.h"

namespace {

// The side of the square image and also the width of its tile; the zoom button's place is worked
// out from it too.
constexpr int kPhotoSize = 128;

// The header mark of a question card: a pause sign, or a sparkle for a step.
IconView* mark(BrivoIcon icon, IconView::ColorFn color) {
  return new IconView(icon, 16, std::move(color));
}

// A photo option: the whole tile answers.
class PhotoTile final : public Tappable {
 protected:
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

// The first redraw() comes from this body and not from the base class, since render() is virtual
// and uses members that are set by now.
QuestionCardView::QuestionCardView(CardInputs inputs, std::shared_ptr<CardHost> host,
                                   ProviderContainer* container, QWidget* parent)
    : CardView(std::move(inputs), std::move(host), parent), container_(container) {
  redraw();
}

// The question is read again from the current card at the moment of answering, not kept from the
// last draw. An error from questionAnswer() sends nothing: it sets the flag and redraws, so the
// message shows under the account field if that field is drawn. A sign-in goes to the host with
// its vault choice and user name, while any other answer goes out as text alone.
void QuestionCardView::answerQuestion(const QString& answerText) {
  if (this->busy() || !inputs().message.card) return;
  const TaskQuestion q = TaskQuestion::fromCard(*inputs().message.card);
  const bool save = save_.value_or(false);
  const QuestionAnswerOrError result = questionAnswer(q, answerText, save, accountText_);
  if (result.error) {
    accountError_ = true;
    redraw();
    return;
  }
  const QuestionAnswer& a = *result.answer;
  if (a.signIn)
    host().signInAnswer(inputs().message, a.text, a.save, a.username);
  else
    answer(CardChoice::answer, a.text);
}

void QuestionCardView::render(const MessageCard& card) {
  const TaskQuestion q = TaskQuestion::fromCard(card);
  // The vault switch gets its starting value once, on the first draw: on when the question names a
  // vault site, otherwise off. Later draws find a value and keep it, so a user who turns it off
  // does not see it come back on at the next redraw.
  if (!save_) save_ = q.vaultSite.has_value();
  const bool busy = this->busy();
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("task-question"));
  auto* column = new QVBoxLayout(box);
  // This value is the state at drawing time and sets which controls are enabled. The handlers ask
  // this->busy() again, since the state may have changed between the draw and the click.
  column->setContentsMargins(kCardPadding);
  column->setSpacing(10);

  // A question that is over ends here, before any control is built. An expired one is marked with
  // a clock and any other with the question mark glyph; the reply tile appears only if there is a
  // reply text.
  if (!q.pending) {
    auto* asked = new QWidget;
    auto* row = new QHBoxLayout(asked);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const auto muted = [](const AppPalette& p) { return p.muted; };
    QWidget* askedMark = q.expired ? static_cast<QWidget*>(mark(BrivoIcon::schedule, muted))
                                   : new GlyphView(kQuestionMarkGlyph, 16, muted);
    askedMark->setObjectName(QStringLiteral("task-question-asked-mark"));
    row->addWidget(askedMark, 0, Qt::AlignTop);
    auto* line = new CardMarkdown(q.askedLine(), TextStyle{.size = 15},
                                  [](const AppPalette& p) { return p.ink; });
    line->setObjectName(QStringLiteral("task-question-asked"));
    row->addWidget(line, 1);
    column->addWidget(asked);
    addBox(box, false);
    if (const auto reply = q.replyText()) this->column()->addWidget(makeTaskReplyTile(*reply));
    return;
  }

  // A step label that is present but empty counts as no step, so the header falls back to the
  // pause mark and the waiting text.
  const bool step = q.stepLabel && !q.stepLabel->isEmpty();
  const auto accent = [](const AppPalette& p) { return terracottaMark(p); };
  column->addWidget(cardHBox(
      {step ? static_cast<QWidget*>(mark(BrivoIcon::sparkles, accent)) : new PauseMark(accent),
       cardText(step ? *q.stepLabel : QStringLiteral("WAITING FOR YOU"),
                TextStyle{.size = 11.5, .weight = 600, .letterSpacing = 0.8}, cardInk()),
       nullptr},
      6));
  auto* question = new CardMarkdown(q.question, TextStyle{.size = 15.5},
                                    [](const AppPalette& p) { return p.ink; });
  question->setObjectName(QStringLiteral("task-question-text"));
  column->addWidget(question);
  if (const auto reassurance = q.reassurance())
    column->addWidget(cardText(*reassurance, TextStyle{.size = 13}, cardMuted()));

  const QList<QuestionOption> options = q.chips;
  // A multiple choice collects values and needs the done button to send them. In the other branch
  // a single tap answers at once. A multiple choice without options also lands there, where its
  // photos, if it has some, are still drawn.
  if (q.multi && !options.isEmpty()) {
    auto* chips = new WrapRow(8);
    for (const QuestionOption& option : options) {
      const bool on = selected_.contains(option.value);
      // A click toggles the value in selected_ and redraws, and the new chips read their on state
      // from that list. With A and B selected, clicking A leaves B alone, and clicking A again
      // gives B, A: the list keeps the order of the clicks. The options are passed along with it
      // when the answer is joined.
      auto* chip = new ChipPill(option.label, on, [this, value = option.value] {
        if (this->busy()) return;
        if (selected_.contains(value))
          selected_.removeAll(value);
        else
          selected_.append(value);
        redraw();
      });
      chip->setObjectName(QStringLiteral("multi-option-") + option.value);
      chip->setEnabled(!busy);
      chips->add(chip);
    }
    column->addWidget(chips);
    auto* done = new InkPill(
        q.doneLabel,
        [this, options] {
          if (this->busy() || selected_.isEmpty()) return;
          const QString joined = multiChoiceAnswer(options, selected_);
          answerQuestion(joined);
        },
        cardPill(QStringLiteral("multi-done")));
    // An empty selection cannot be sent: the button is disabled here, and its handler checks
    // again.
    done->setEnabled(!busy && !selected_.isEmpty());
    column->addWidget(done, 0, Qt::AlignLeft);
  } else {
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
        // The image and the label let mouse events through, so that a click on either one reaches
        // the tile beneath and answers.
        image->setAttribute(Qt::WA_TransparentForMouseEvents);
        inner->addWidget(image);
        auto* label = cardText(option.label, TextStyle{.size = 13.5}, cardInk());
        label->setMaxLines(2);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        inner->addWidget(label);
        // The zoom button is a child of the tile but not part of its layout, so it lies over the
        // image and takes its own clicks: it opens the photo without answering.
        auto* zoom = new ZoomButton(tile);
        zoom->setObjectName(QStringLiteral("choice-photo-zoom-") + option.value);
        zoom->setAccessibleName(QStringLiteral("Open photo"));
        // The left edge is 128 - 34 = 94 and the right edge 94 + 28 = 122, which leaves 6 pixels
        // to the tile's side, the same as at the top.
        zoom->setGeometry(kPhotoSize - 34, 6, 28, 28);
        connect(zoom, &QAbstractButton::clicked, this, [this, option, i, count] {
          host().track(QStringLiteral("task_choice_photo_opened"),
                       choicePhotoEventProperties(i, count));
          openMediaViewer(this, option.photo);
        });
        // The option, its index and the count are copied, because the handler outlives the loop.
        // The tap is reported before the answer goes out, and not at all while the card is busy.
        connect(tile, &QAbstractButton::clicked, this, [this, option, i, count] {
          if (this->busy()) return;
          host().track(QStringLiteral("task_choice_photo_tapped"),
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
          if (!this->busy()) answerQuestion(value);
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
      // An action answers with its label, whereas chips and photos answer with their value.
      const auto run = [this, label = action.label] {
        if (!this->busy()) answerQuestion(label);
      };
      const PillOptions options = cardPill(QStringLiteral("question-action-") + action.label);
      PillButton* button = action.style == QStringLiteral("primary")
                               ? static_cast<PillButton*>(new InkPill(action.label, run, options))
                               : new OutlinePill(action.label, run, options);
      button->setEnabled(!busy);
      actions->add(button);
    }
    column->addWidget(actions);
  }
  // Whether the account is asked for depends on the vault switch, so the switch's handler has to
  // redraw.
  if (q.asksUser(save_.value_or(false))) {
    // The field starts with the kept text, and the signal is connected only afterwards. Filling it
    // therefore cannot clear accountError_ before the check below draws the message.
    auto* account = new CardField(accountText_, QStringLiteral("Email, phone or username"));
    account->setObjectName(QStringLiteral("login-username"));
    account->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoPredictiveText |
                                 Qt::ImhNoAutoUppercase);
    account->setEnabled(!busy);
    // Typing clears the flag without a redraw, which would replace the field in mid-word; a
    // message already shown goes at the next redraw.
    connect(account, &QLineEdit::textChanged, this, [this](const QString& value) {
      accountText_ = value;
      accountError_ = false;
    });
    column->addWidget(account);
    if (accountError_)
      column->addWidget(cardText(
          QString::fromUtf8(TaskQuestion::kAccountMissing), TextStyle{.size = 13},
          [](const AppPalette& p) { return p.danger; }, QStringLiteral("login-username-error")));
  }
  // Exactly one of the two answer fields is built, and both report through the same answered
  // signal to answerQuestion().
  if (q.contactStep) {
    auto* step = new ContactStepField(busy, container_);
    connect(step, &ContactStepField::answered, this, &QuestionCardView::answerQuestion);
    column->addWidget(step);
  } else {
    auto* field = new AnswerField(q.kind, busy, container_);
    connect(field, &AnswerField::answered, this, &QuestionCardView::answerQuestion);
    column->addWidget(field);
  }
  // The switch is offered only for a password with a known vault site. Reading *save_ relies on
  // the value given at the top of render().
  if (q.vaultSite && q.kind == AnswerKind::password) {
    auto* vault = new KeepInVault(*q.vaultSite, *save_, [this](bool value) {
      if (this->busy()) return;
      save_ = value;
      redraw();
    });
    vault->setObjectName(QStringLiteral("save-to-vault"));
    vault->setEnabled(!busy);
    column->addWidget(vault);
  }
  addBox(box, true, true);
}

/*
 * Draws a call's unanswered questions as tappable boxes, each with its answer chips, and puts one
 * text composer under a question that has no choices. A new call, a tap or a change to the set of
 * answered ids is stored first and then goes through render, which works out what to show and
 * rebuilds the content only when that differs from what is drawn. Chips and composer both end in
 * answer, which hands the text to answerCallQuestion; once the id is in the answered set, the
 * listener redraws without that question.
 */
#include "features/calls/questions/call_needs_answer.h"

#include <QPainter>
#include <QVBoxLayout>

#include "core/design/bits.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/errors/detach.h"
#include "core/widgets/wrap_row.h"
#include "features/calls/questions/call_questions.h"
#include "features/conversations/composer/thread_composer.h"

namespace {

// A question in a tappable box on the secondary colour.
class QuestionBox final : public Tappable {
 public:
  explicit QuestionBox(const QString& text, QWidget* parent = nullptr) : Tappable(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    auto* label = new StyledText(text, TextStyle{.size = 15, .lineHeight = 1.4},
                                 [](const AppPalette& p) { return p.ink; });
    // Mouse events pass through the label, so a click on the words still reaches the box as a
    // click on the button.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(label);
    setAccessibleName(text);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppPalette palette = AppPalette::of(this);
    const QPainterPath shape = roundedPath(QRectF(rect()), 18);
    p.fillPath(shape, palette.secondary);
    paintInk(p, shape, palette.ink);
  }
};

}  // namespace

CallNeedsAnswer::CallNeedsAnswer(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("call-needs-answer"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 22, 0, 0);
  column_->setSpacing(0);
  hide();
  // Listening starts last because the listener calls render, which needs column_ to exist.
  hiddenSub_ = container_.listen(
      answeredCallQuestionsProvider,
      [this](const QSet<QString>& hidden) {
        hidden_ = hidden;
        render();
      },
      Fire::now);
}

void CallNeedsAnswer::setCall(const PhoneCall& call) {
  // The conversation id is compared on its own, so a call that differs only there is still stored;
  // answer reads the id from call_ at the moment the user replies.
  if (call_ && *call_ == call && call_->conversationId == call.conversationId) return;
  call_ = call;
  render();
}

ThreadComposer* CallNeedsAnswer::composer() const { return composer_; }

// The id is remembered even when its question has choices or is no longer open; render then falls
// back to the first question without choices.
void CallNeedsAnswer::tap(const QString& questionId) {
  tapped_ = questionId;
  render();
}

void CallNeedsAnswer::render() {
  QList<PostCallQuestion> open;
  if (call_)
    for (const PostCallQuestion& q : call_->questions)
      if (q.open && !hidden_.contains(q.id)) open.append(q);
  const bool finished = call_ && call_->isFinished();
  std::optional<QString> composerFor;
  if (finished && !open.isEmpty()) {
    // With A (choices), B and C (no choices) open, tapping C puts the composer under C, while
    // tapping A or nothing leaves it under B.
    for (const PostCallQuestion& q : open)
      if (q.options.isEmpty() && q.id == tapped_) composerFor = q.id;
    if (!composerFor)
      for (const PostCallQuestion& q : open)
        if (q.options.isEmpty()) {
          composerFor = q.id;
          break;
        }
  }
  if (!finished) open.clear();
  // Stopping here when nothing changed leaves the composer in place with its focus and cursor,
  // which a rebuild would lose.
  if (open == shown_ && composerFor == composerFor_ && content_) return;
  // A composer that stays with its question keeps what was typed.
  QString typed = composer_ && composerFor == composerFor_ ? composer_->text() : QString();
  shown_ = open;
  composerFor_ = composerFor;
  if (content_) {
    // The old content may hold the very box or chip whose click led here, so it is deleted only
    // once control is back in the event loop, and hidden until then.
    content_->hide();
    content_->deleteLater();
    content_ = nullptr;
  }
  setVisible(!open.isEmpty());
  if (open.isEmpty()) return;
  content_ = new QWidget;
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  // In line with the call page's other captions, 4 in from the side.
  column->addWidget(new SectionCaps(QStringLiteral("Needs your answer"), QMargins(4, 0, 0, 0)));
  // Object names count positions, not questions: when the first question goes, the second becomes
  // "call-needs-0".
  for (int i = 0; i < open.size(); ++i) {
    const PostCallQuestion q = open[i];
    auto* box = new QuestionBox(q.question);
    box->setObjectName(QStringLiteral("call-needs-") + QString::number(i));
    // The id is captured by value because q ends with this loop pass, long before the click.
    connect(box, &QAbstractButton::clicked, this, [this, id = q.id] { tap(id); });
    column->addWidget(box);
    if (!q.options.isEmpty()) {
      auto* chips = new WrapRow(8);
      chips->setObjectName(QStringLiteral("call-options-") + QString::number(i));
      for (const QString& option : q.options)
        chips->add(new ChipPill(
            option, false, [this, id = q.id, option] { answer(id, option); }, nullptr, 13));
      column->addWidget(chips);
    }
    if (composerFor == q.id) {
      composer_ =
          new ThreadComposer(container_, ComposerOptions{.hint = QStringLiteral("Your answer…")});
      composer_->setObjectName(q.id);
      if (!typed.isEmpty()) composer_->setText(typed);
      connect(composer_, &ThreadComposer::sent, this,
              [this, id = q.id](const QString& text, const QList<MediaRef>&) { answer(id, text); });
      column->addWidget(composer_);
    }
  }
  column_->addWidget(content_);
}

void CallNeedsAnswer::answer(const QString& questionId, const QString& text) {
  if (!call_) return;
  // The question is not taken off here: it leaves when its id joins the answered set, at once for
  // a skip and after the service's reply otherwise.
  detach(answerCallQuestion(this, container_, text, questionId, call_->conversationId),
         "answer a call's question");
}

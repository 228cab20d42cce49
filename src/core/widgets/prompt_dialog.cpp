/*
 * Asks for a piece of text in a modal dialog and answers with the trimmed text or nothing. The
 * constructor creates either a single-line or a multi-line field, so exactly one of line_ and
 * multi_ is set, and the other methods branch on that. The multi-line field is resized by
 * growField whenever its text or size changes. The Save button and the Enter key both end in
 * submit, which hands the answer to the base dialog.
 */
#include "core/widgets/prompt_dialog.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

#include "core/design/app_theme.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/widgets/dialog_parts.h"

// A maxLines below 1 counts as 1 and gives the single-line field.
PromptDialog::PromptDialog(QWidget* window, const QString& initialText, const QString& title,
                           int maxLines, Done done)
    : AnswerDialog(window, std::move(done)), maxLines_(std::max(1, maxLines)) {
  setObjectName(QStringLiteral("prompt-dialog"));
  auto* column = dialogColumn(panel_, title);
  column->addSpacing(16);
  auto* frame = new FieldFrame(panel_);
  fieldBox_ = frame;
  auto* inside = new QVBoxLayout(frame);
  inside->setContentsMargins(int(ThemeMetrics::fieldPaddingH), int(ThemeMetrics::fieldPaddingV),
                             int(ThemeMetrics::fieldPaddingH), int(ThemeMetrics::fieldPaddingV));
  if (maxLines_ == 1) {
    line_ = new QLineEdit(initialText, frame);
    bareInputDecoration(line_, QString(), 16);
    line_->setObjectName(QStringLiteral("prompt-field"));
    line_->setInputMethodHints(Qt::ImhNone);
    connect(line_, &QLineEdit::returnPressed, this, &PromptDialog::submit);
    inside->addWidget(line_);
    frame->setField(line_);
    line_->installEventFilter(this);
  } else {
    multi_ = new QPlainTextEdit(initialText, frame);
    bareInputDecoration(multi_, QString(), 16);
    multi_->setObjectName(QStringLiteral("prompt-field"));
    multi_->setInputMethodHints(Qt::ImhMultiLine);
    multi_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    multi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on to the buttons instead of inserting a tab character.
    multi_->setTabChangesFocus(true);
    multi_->installEventFilter(this);
    connect(multi_, &QPlainTextEdit::textChanged, this, &PromptDialog::growField);
    inside->addWidget(multi_);
    frame->setField(multi_);
  }
  column->addWidget(frame);
  column->addSpacing(24);
  save_ = addActions(column, QStringLiteral("Save"), QStringLiteral("dialog-save"));
  connect(save_, &QAbstractButton::clicked, this, &PromptDialog::submit);
  // The dialog is still hidden here, so this sets only the field's height and leaves the panel's
  // layout alone.
  growField();
  show();
  // The field takes the focus at once, with its text ready to be replaced or extended.
  if (line_) {
    line_->setFocus(Qt::PopupFocusReason);
    line_->end(false);
  } else {
    multi_->setFocus(Qt::PopupFocusReason);
    multi_->moveCursor(QTextCursor::End);
  }
}

QString PromptDialog::fieldText() const { return line_ ? line_->text() : multi_->toPlainText(); }

// Reverses the height computed in growField; rounding absorbs the pixel added by qCeil. With a
// line spacing of 19.5, three lines give 59 pixels, and 59 / 19.5 = 3.03 rounds back to 3.
int PromptDialog::visibleLines() const {
  if (line_) return 1;
  const QFontMetricsF fm(multi_->font());
  return qRound((multi_->height() - 2 * multi_->frameWidth()) / fm.lineSpacing());
}

void PromptDialog::growField() {
  if (!multi_) return;
  // Count wrapped lines of the current text at the field's width.
  int lines = 0;
  // A block that is not laid out yet can report no lines, so each counts as at least one. Three
  // paragraphs, one of them wrapped onto two lines, make 4, which a maxLines of 3 cuts to 3.
  for (QTextBlock b = multi_->document()->begin(); b.isValid(); b = b.next())
    lines += std::max(1, b.layout() ? b.layout()->lineCount() : 1);
  lines = std::clamp(lines, 1, maxLines_);
  const QFontMetricsF fm(multi_->font());
  multi_->setFixedHeight(qCeil(lines * fm.lineSpacing()) + 2 * multi_->frameWidth());
  if (isVisible()) layoutPanel();
}

void PromptDialog::submit() {
  const QString text = fieldText().trimmed();
  // "  a b " is answered as "a b", while a field of spaces gives nullopt.
  answer(text.isEmpty() ? std::nullopt : std::optional<QString>(text));
}

bool PromptDialog::eventFilter(QObject* watched, QEvent* event) {
  // Focus changes reach the inner field and not the frame around it, so the frame is repainted
  // from here.
  if ((watched == multi_ || watched == line_) &&
      (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
    fieldBox_->update();
  if (watched == multi_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // The keyboard's action is "done": Enter saves; Shift+Enter still breaks the line.
    if (enter && !(key->modifiers() & Qt::ShiftModifier)) {
      submit();
      // Swallows the key; otherwise the editor would also insert a line break.
      return true;
    }
  }
  // A new width wraps the text differently. Setting the height causes another resize, but with the
  // width unchanged that pass finds the same height and the loop ends.
  if (watched == multi_ && event->type() == QEvent::Resize) growField();
  return ModalOverlay::eventFilter(watched, event);
}

PromptDialog* openPrompt(QWidget* context, const QString& initialText, const QString& title,
                         int maxLines, std::function<void(std::optional<QString>)> done) {
  return openAnswerDialog<PromptDialog>(context, std::move(done), initialText, title, maxLines);
}

QCoro::Task<std::optional<QString>> promptText(QWidget* context, QString initialText, QString title,
                                               int maxLines) {
  return awaitAnswerDialog<PromptDialog>(context, std::move(initialText), std::move(title),
                                         maxLines);
}

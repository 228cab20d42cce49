#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>
#include <optional>

#include "core/widgets/answer_dialog.h"

class QAbstractButton;
class QLineEdit;
class QPlainTextEdit;

// A modal text question with "Cancel" and "Save". The answer is trimmed; blank is no answer.
class PromptDialog : public AnswerDialog<QString> {
  Q_OBJECT
 public:
  PromptDialog(QWidget* window, const QString& initialText, const QString& title, int maxLines,
               Done done);

  QLineEdit* lineField() const { return line_; }        // one line
  QPlainTextEdit* textField() const { return multi_; }  // several lines
  QAbstractButton* saveButton() const { return save_; }
  int maxLines() const { return maxLines_; }
  QString fieldText() const;
  // The field's height in lines now (it grows with its text up to maxLines).
  int visibleLines() const;

  // Saves what the field holds (the "Save" button and the keyboard's done action).
  void submit();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void growField();

  QWidget* fieldBox_;
  QLineEdit* line_ = nullptr;
  QPlainTextEdit* multi_ = nullptr;
  QAbstractButton* save_;
  int maxLines_;
};

// Opens the dialog over the context's window and reports the answer through done. Without a
// window the answer is no at once.
PromptDialog* openPrompt(QWidget* context, const QString& initialText, const QString& title,
                         int maxLines, std::function<void(std::optional<QString>)> done);
// The same as a coroutine: the trimmed text, or nothing.
QCoro::Task<std::optional<QString>> promptText(QWidget* context, QString initialText, QString title,
                                               int maxLines = 1);

#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>
#include <functional>
#include <memory>

#include "core/design/app_palette.h"
#include "core/design/text_style.h"
#include "records/answer_kind.h"

class ProviderContainer;
class SafeMarkdownDocument;

// Markdown from the assistant (no HTML, nothing fetched), in one colour and size.
class CardMarkdown final : public QWidget {
  Q_OBJECT
 public:
  CardMarkdown(QString markdown, TextStyle style, std::function<QColor(const AppPalette&)> color,
               QWidget* parent = nullptr);
  ~CardMarkdown() override;
  QString plainText() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  bool event(QEvent* event) override;

 private:
  SafeMarkdownDocument& doc(int width) const;
  QString markdown_;
  TextStyle style_;
  std::function<QColor(const AppPalette&)> color_;
  mutable std::unique_ptr<SafeMarkdownDocument> doc_;
  mutable int docWidth_ = -1;
};

// The answer input of a question, shaped for the kind of answer: hint, lines, masking, allowed
// characters and what Enter does. It hands the trimmed text up and empties itself; nothing typed
// is kept elsewhere, and a masked field takes no input-method prediction. A free-text answer
// has the microphone beside it (given the container of the application's dictation): what is
// said goes into the field and is sent.
class AnswerField final : public QWidget {
  Q_OBJECT
 public:
  AnswerField(AnswerKind kind, bool busy, ProviderContainer* container = nullptr,
              QWidget* parent = nullptr);
  AnswerKind kind() const { return kind_; }
  // The field typed into: a password field for a masked kind, else a text editor.
  QWidget* input() const;
  QString text() const;
  // The send box, or the microphone-or-send button of a free-text answer.
  QWidget* sendButton() const { return send_; }
  // Sends what the field holds (nothing when blank or busy).
  void submit();

 signals:
  void answered(const QString& text);

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fitHeight();
  AnswerKind kind_;
  AnswerFieldSpec spec_;
  bool busy_;
  QPlainTextEdit* editor_ = nullptr;
  QLineEdit* secret_ = nullptr;
  QWidget* send_;
  bool filtering_ = false;
};

// The filled, rounded look of a card's text fields in the current theme.
void styleCardField(QWidget* field);

// A one-line text field of a card, restyled with the theme.
class CardField final : public QLineEdit {
  Q_OBJECT
 public:
  CardField(const QString& text, const QString& hint, QWidget* parent = nullptr);

 protected:
  bool event(QEvent* event) override;
};

// "YOU" and the user's reply in an accent bubble at the end of the row.
QWidget* makeTaskReplyTile(const QString& reply);

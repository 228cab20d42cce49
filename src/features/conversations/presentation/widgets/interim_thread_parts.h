#pragma once

// TEMPORARY: a plain header and composer so the thread screen works end to end until the thread
// header, the call-mode composer and the delivery bar take their places in the frame.

#include <qcoro/qcorotask.h>

#include <QWidget>
#include <functional>
#include <optional>

class QPlainTextEdit;
class StyledText;
class OutlinePill;
class InkPill;

// The title with its caption under it, a back button, and "End" while an end action is given.
class InterimThreadHeader final : public QWidget {
  Q_OBJECT
 public:
  InterimThreadHeader(std::function<void()> onBack, QWidget* parent = nullptr);

  void setTitle(const QString& title, const std::optional<QString>& caption);
  // With an action the End button shows; a tap does nothing while the last one runs.
  void setEnd(std::function<QCoro::Task<>()> onEnd);

  StyledText* titleText() const { return title_; }
  StyledText* captionText() const { return caption_; }
  OutlinePill* endButton() const { return end_; }
  bool endBusy() const { return busy_; }

 private:
  QCoro::Task<> runEnd();

  StyledText* title_;
  StyledText* caption_;
  OutlinePill* end_;
  std::function<QCoro::Task<>()> onEnd_;
  bool busy_ = false;
};

// A text field and a send button; Enter sends, Shift+Enter breaks the line.
class InterimComposer final : public QWidget {
  Q_OBJECT
 public:
  explicit InterimComposer(std::function<void(const QString&)> onSend, QWidget* parent = nullptr);

  void setHint(const QString& hint);
  // A muted line above the field, or none.
  void setLine(const std::optional<QString>& line);
  QPlainTextEdit* field() const { return field_; }
  StyledText* lineText() const { return line_; }
  InkPill* sendButton() const { return send_; }
  void send();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  StyledText* line_;
  QPlainTextEdit* field_;
  InkPill* send_;
  std::function<void(const QString&)> onSend_;
};

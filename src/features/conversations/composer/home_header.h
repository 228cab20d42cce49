#pragma once

#include <qcoro/qcorotask.h>

#include <QWidget>
#include <functional>

#include "core/design/design_utils.h"

class BackCircle;
class BrivoLoader;
class QHBoxLayout;
class StyledText;

// Stops what the conversation is doing (key "end-button"). While the end action runs the button
// is busy: a second tap does nothing, so one double tap sends one stop.
class EndButton final : public Tappable {
  Q_OBJECT
 public:
  // Completes when the stop is settled; a failure is passed on after the button is idle again.
  using EndAction = std::function<QCoro::Task<>()>;

  explicit EndButton(EndAction onEnd, QWidget* parent = nullptr);

  void setEndAction(EndAction onEnd) { onEnd_ = std::move(onEnd); }
  bool isBusy() const { return busy_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QCoro::Task<> end();
  void setBusy(bool busy);

  EndAction onEnd_;
  bool busy_ = false;
  BrivoLoader* loader_;
};

// The top of a conversation: back, the title with its caption, and End while the conversation
// runs. Beside the shell's floating menu button it keeps clear of it.
class ThreadHeader final : public QWidget {
  Q_OBJECT
 public:
  // The same place as every page's header: the page margin, and a row as high as the shell's menu
  // button level with it (12 under the top safe inset), then 8 of space.
  static constexpr int kPageMargin = 20;
  static constexpr int kHeight = 12 + 44 + 8;

  // onEnd, when given, shows the End button. A tap on back is `backTapped`.
  ThreadHeader(const QString& title, const QString& caption, EndButton::EndAction onEnd = {},
               QWidget* parent = nullptr);

  void setTitle(const QString& title);
  void setCaption(const QString& caption);
  // None takes the End button away.
  void setEndAction(EndButton::EndAction onEnd);

  QAbstractButton* backButton() const;
  StyledText* titleText() const { return title_; }
  StyledText* captionText() const { return caption_; }
  EndButton* endButton() const { return end_; }
  bool clearsMenu() const { return clearsMenu_; }

 signals:
  void backTapped();

 protected:
  bool event(QEvent* event) override;

 private:
  void syncMenuRoom();

  QHBoxLayout* row_;
  BackCircle* back_;
  StyledText* title_;
  StyledText* caption_;
  EndButton* end_ = nullptr;
  bool clearsMenu_ = false;
};

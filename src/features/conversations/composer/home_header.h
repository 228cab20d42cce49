#pragma once

#include <qcoro/qcorotask.h>

#include <QWidget>
#include <functional>

#include "core/design/design_utils.h"
#include "core/design/page_margin.h"

class PageHeader;
class BrivoLoader;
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

// The top of a conversation: the page header (back, the title with its caption, and End while
// the conversation runs) at the page's margin and level with the shell's menu button.
class ThreadHeader final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kPageMargin = ::kPageMargin;
  // Above the header row, as on every page (the menu button's clearance), and below it.
  static constexpr int kTop = 12;
  static constexpr int kBottom = 8;

  // onEnd, when given, shows the End button. A tap on back is `backTapped`.
  ThreadHeader(const QString& title, const QString& caption, EndButton::EndAction onEnd = {},
               QWidget* parent = nullptr);

  void setTitle(const QString& title);
  void setCaption(const QString& caption);
  // None takes the End button away.
  void setEndAction(EndButton::EndAction onEnd);

  PageHeader* pageHeader() const { return header_; }
  QAbstractButton* backButton() const;
  StyledText* titleText() const;
  StyledText* captionText() const;
  EndButton* endButton() const { return end_; }
  bool clearsMenu() const;

 signals:
  void backTapped();

 protected:
  bool event(QEvent* event) override;

 private:
  void syncTop();

  PageHeader* header_;
  QWidget* trailing_;
  EndButton* end_ = nullptr;
};

#pragma once

#include <QWidget>

class StyledText;

// The assistant's question while call mode is on (key "call-mode-question"): a bubble at the
// start edge, at most 78 % of the width it is given.
class CallQuestion final : public QWidget {
  Q_OBJECT
 public:
  static constexpr auto kText = "Who would you like me to call, and what should I say?";
  static constexpr qreal kMaxShare = 0.78;

  explicit CallQuestion(QWidget* parent = nullptr);

  QRect bubbleRect() const { return bubble_; }
  StyledText* textView() const { return text_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  QSize bubbleSize(int width) const;

  StyledText* text_;
  QRect bubble_;
};

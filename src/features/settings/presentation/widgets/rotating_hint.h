#pragma once

#include <QWidget>

#include "core/design/motion.h"
#include "core/design/styled_text.h"

// An example inside an empty field: a fixed prefix, then a text that changes now and then. When
// it changes, the new text rises into place from below while fading in, and the old one rises
// out while fading away.
class RotatingHint : public QWidget {
  Q_OBJECT
 public:
  static constexpr Clock::Duration kChange{420};
  static constexpr int kMaxLines = 2;

  RotatingHint(const QString& text, const TextStyle& style, StyledText::ColorFn color,
               const QString& prefix = {}, QWidget* parent = nullptr);

  void setText(const QString& text);
  QString text() const { return text_; }
  QString prefix() const { return prefix_; }
  void setTextStyle(const TextStyle& style);
  // The change under way: 0 as it starts, 1 once the new text rests.
  qreal progress() const;
  bool isChanging() const { return change_->isAnimating(); }
  // The lines the rotating part shows at the current width.
  QStringList visibleLines() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QStringList linesOf(const QString& text, qreal width) const;
  qreal prefixWidth() const;

  QString text_;
  QString old_;
  TextStyle style_;
  StyledText::ColorFn color_;
  QString prefix_;
  ClockAnimation* change_;
};

#pragma once

#include <QWidget>
#include <functional>

#include "core/design/app_palette.h"
#include "core/design/text_style.h"

// Plain text in one TextStyle: never rich text, whatever the string holds. It wraps, cuts after
// a number of lines with an ellipsis, or shrinks to fit one line, and reads its colour from the
// palette on every paint so that it follows the theme.
class StyledText : public QWidget {
  Q_OBJECT
 public:
  using ColorFn = std::function<QColor(const AppPalette&)>;

  explicit StyledText(const QString& text = {}, const TextStyle& style = {}, ColorFn color = {},
                      QWidget* parent = nullptr);

  void setText(const QString& text);
  QString text() const { return text_; }
  void setTextStyle(const TextStyle& style);
  const TextStyle& textStyle() const { return style_; }
  void setColorFn(ColorFn color);
  QColor currentColor() const;

  // At most n lines (0: no limit), the last one cut with an ellipsis.
  void setMaxLines(int n);
  int maxLines() const { return maxLines_; }
  // One line scaled down to fit the width instead of being cut.
  void setScaleDown(bool on);
  void setAlignment(Qt::Alignment alignment);

  // What the lines show at the given width (elided where cut); for tests and accessibility.
  QStringList visibleLines(int width) const;
  bool isCut(int width) const;
  // The scale applied at the given width when scaling down (1 when the text fits).
  qreal scaleAt(int width) const;
  // The baseline of the first line from the top.
  qreal firstBaseline() const;
  qreal naturalWidth() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  struct Line {
    QString text;
    qreal width = 0;
  };
  QList<Line> layoutLines(qreal width, bool* cut = nullptr) const;
  qreal lineBox() const;
  qreal baselineInBox() const;

  QString text_;
  TextStyle style_;
  ColorFn color_;
  int maxLines_ = 0;
  bool scaleDown_ = false;
  Qt::Alignment alignment_ = Qt::AlignLeft;
};

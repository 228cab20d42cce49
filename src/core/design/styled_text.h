#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "core/design/app_palette.h"
#include "core/design/text_style.h"

struct ShapedLines;

// One laid-out line of plain text and its drawn width.
struct TextLine {
  QString text;
  qreal width = 0;
};

// Lays plain text out at a width: wrapped at word boundaries (anywhere for a long word), at most
// maxLines lines (0: no limit) with the last one cut by an ellipsis; one line reads newlines as
// spaces. cut, when given, tells whether anything was left out. For painters that draw text
// without a widget of their own. Only what the lines can show is laid out (textForLines,
// core/text/bounded_markdown.h), so the cost does not grow with the text.
QList<TextLine> layoutTextLines(const QString& text, const QFont& font, qreal width, int maxLines,
                                bool* cut = nullptr);
// The text on one line at the width, cut with an ellipsis where it does not fit.
QString elidedLine(const QString& text, const QFont& font, qreal width);
// The height of one line of the style: its line height, else the font's ascent and descent.
qreal textLineBox(const TextStyle& style);
// Where the baseline sits in that line box, from its top.
qreal textBaselineInBox(const TextStyle& style);

// Plain text in one TextStyle: never rich text, whatever the string holds. It wraps, cuts after
// a number of lines with an ellipsis, or shrinks to fit one line, and reads its colour from the
// palette on every paint so that it follows the theme. It keeps no more than kMaxMessageLength
// (textForLines, core/text/bounded_markdown.h) and lays out no more than its lines show.
class StyledText : public QWidget {
  Q_OBJECT
 public:
  using ColorFn = std::function<QColor(const AppPalette&)>;

  explicit StyledText(const QString& text = {}, const TextStyle& style = {}, ColorFn color = {},
                      QWidget* parent = nullptr);
  ~StyledText() override;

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
  using Line = TextLine;
  QList<Line> layoutLines(qreal width, bool* cut = nullptr) const;
  qreal lineBox() const;
  qreal baselineInBox() const;

  // A layout asks for a few widths over and over while it settles (the natural width, the one it
  // gives, the one before): the natural width, the text shaped once and the lines at the last
  // few widths are kept until the text, its style or its line budget changes.
  void forgetLayout();

  struct Laid {
    qreal width = -1;
    QList<Line> lines;
    bool cut = false;
  };
  static constexpr qsizetype kKeptLayouts = 3;

  QString text_;
  bool textCut_ = false;  // text_ is the start of a longer text
  TextStyle style_;
  ColorFn color_;
  int maxLines_ = 0;
  bool scaleDown_ = false;
  Qt::Alignment alignment_ = Qt::AlignLeft;
  mutable qreal naturalWidth_ = -1;
  mutable QList<Laid> laid_;  // the latest first
  mutable std::unique_ptr<ShapedLines> shaped_;
};

#pragma once

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "core/design/styled_text.h"
#include "core/design/text_style.h"
#include "features/for_you/presentation/widgets/for_you_fit.h"

class ForYouMessageLines;

// The line budget the message blocks of one list of rows share: each block registers under its
// row's index; the fit budget caps them, last row first.
class ForYouLineBudget {
 public:
  // A later block under the same index takes the place of the earlier one.
  void add(int index, ForYouMessageLines* lines);
  // Forgets the entry only while it is still this block.
  void remove(int index, const ForYouMessageLines* lines);
  // The registered blocks by ascending row index.
  QList<ForYouMessageLines*> ordered() const;

 private:
  QMap<int, QPointer<ForYouMessageLines>> blocks_;
};

// A detail whose lines are messages (the last messages of a chat): only the last three are
// considered; the oldest shown one is cut with an ellipsis when lines run short and carries the
// unread prefix ("3 unread · ") of the first line. Under no cap it shows the considered messages
// in full.
class ForYouMessageLines final : public QWidget {
  Q_OBJECT
 public:
  ForYouMessageLines(const QString& text, const TextStyle& style, StyledText::ColorFn color,
                     int index, ForYouLineBudget* budget, QWidget* parent = nullptr);
  ~ForYouMessageLines() override;

  int count() const { return int(messages_.size()); }
  bool led() const { return !prefix_.isEmpty(); }
  std::optional<int> lineCap() const { return cap_; }
  // Set by the fit budget; the block redraws at once.
  void setLineCap(std::optional<int> cap);
  // What the block needs to show its considered messages in full, at the width it was last
  // measured or laid out at.
  int naturalLines() const;
  // The lines the block shows at its width, as drawn (the first one cut where it is).
  QStringList shownTexts() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  for_you_fit::LinesFit fitAt(int width) const;
  int linesOf(const QString& text, int width) const;
  QString leadText(int message) const;
  void rebuild();

  QStringList messages_;
  QString prefix_;
  TextStyle style_;
  StyledText::ColorFn color_;
  int index_;
  ForYouLineBudget* budget_;
  std::optional<int> cap_;
  mutable int measuredWidth_ = 0;
  QList<StyledText*> shown_;
};

// Rows whose message blocks share a line budget, fitted to the box: when the rows do not all show,
// the blocks are cut to one line from the last row backwards, and the block whose cut made every
// row show gets back as many lines as still fit. Only when every block is down to one line do
// trailing rows give way to the more line.
class ForYouFitBudget final : public QWidget {
  Q_OBJECT
 public:
  ForYouFitBudget(ForYouLineBudget* budget, ForYouFitRows* rows, QWidget* parent = nullptr);

  ForYouFitRows* rows() const { return rows_; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return rows_->heightForWidth(width); }
  QSize sizeHint() const override { return rows_->sizeHint(); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void fit();

  ForYouLineBudget* budget_;
  ForYouFitRows* rows_;
};

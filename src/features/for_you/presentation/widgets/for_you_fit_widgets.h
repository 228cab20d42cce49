#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "core/design/styled_text.h"
#include "core/design/text_style.h"

// ---- sections that hide when the card is short

// A section that gives way when its card is short: hidden, it takes no room and its child is
// neither painted, hit nor announced. Only the enclosing ForYouFitOrShort hides it.
class ForYouHideWhenShort final : public QWidget {
  Q_OBJECT
 public:
  explicit ForYouHideWhenShort(QWidget* child, QWidget* parent = nullptr);

  bool isHiddenForShort() const { return hidden_; }
  void setHiddenForShort(bool hidden);
  QWidget* child() const { return child_; }
  // The child's height at the width, hidden or not.
  int naturalHeight(int width) const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* child_;
  bool hidden_ = false;
};

// Content drawn in the height its box gives: when it is taller, every hide-when-short section
// inside it disappears at once. The content fills the box exactly, or stays as tall as what is
// left of it needs. It checks again when the box changes and when the content's height does (a
// countdown in place of buttons, a picture that came).
class ForYouFitOrShort final : public QWidget {
  Q_OBJECT
 public:
  explicit ForYouFitOrShort(QWidget* child, QWidget* parent = nullptr);

  bool isShort() const { return short_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  QList<ForYouHideWhenShort*> sections() const;
  // Measures with every layout below asked afresh (on a resize), or with what the layouts hold
  // (when the content asked for a new layout: measuring afresh would ask for one again).
  void fit(bool afresh);
  int naturalAt(int width, bool afresh) const;

  QWidget* child_;
  bool short_ = false;
  // What the last fit measured at its width: a new layout of the content refits only when it
  // changed the height.
  int fittedWidth_ = -1;
  int fittedNatural_ = -1;
};

// ---- text that fills a height

// A text that shows as many whole lines as fit its height (three when the height is not bound),
// the last one cut with an ellipsis; nothing when not one line fits.
class ForYouFillText final : public QWidget {
  Q_OBJECT
 public:
  ForYouFillText(const QString& text, const TextStyle& style, StyledText::ColorFn color,
                 QWidget* parent = nullptr);

  // The lines shown at the present height.
  int shownLines() const;
  StyledText* text() const { return text_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, 0}; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  StyledText* text_;
};

// A head at its natural height (cut at the bottom when longer than the box) and a fill element
// that gets the rest of the box under it.
class ForYouHeadThenFill final : public QWidget {
  Q_OBJECT
 public:
  ForYouHeadThenFill(QWidget* head, QWidget* fill, QWidget* parent = nullptr);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* head_;
  QWidget* fill_;
};

// ---- bullet rows from text

// A bullet list from text with a line per row: a dot (none to see for a line beginning with "+",
// which is muted), the line in the font size cut after maxLines, at most maxRows rows.
class ForYouListRows final : public QWidget {
  Q_OBJECT
 public:
  ForYouListRows(const QString& text, qreal fontSize, int maxLines,
                 std::optional<int> maxRows = std::nullopt, QWidget* parent = nullptr);
};

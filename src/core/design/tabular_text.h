#pragma once

#include "core/design/styled_text.h"

// One line of text whose figures stand in cells of one width, the widest figure's advance, so a
// count keeps its place as it changes ("1 of 12", "8 of 12"). The widest text the line will show
// can be reserved: the widget keeps that width whatever it shows and draws its text at the end,
// so a count that gains a figure ("9 of 12", "10 of 12") moves nothing beside it either.
class TabularText final : public StyledText {
  Q_OBJECT
 public:
  explicit TabularText(const TextStyle& style = {}, ColorFn color = {}, QWidget* parent = nullptr);

  // The text whose width the widget keeps (empty: the shown text's own).
  void setReserved(const QString& widest);
  // The width a text takes with its figures in equal cells.
  qreal tabularWidth(const QString& text) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  bool hasHeightForWidth() const override { return false; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  qreal figureCell() const;

  QString reserved_;
};

#pragma once

#include <QList>
#include <QWidget>

// Children side by side, wrapping onto new lines when the width runs out: `gap` between the
// children of a line, `runGap` between lines.
class WrapRow final : public QWidget {
  Q_OBJECT
 public:
  explicit WrapRow(int gap = 8, QWidget* parent = nullptr);
  WrapRow(int gap, int runGap, QWidget* parent = nullptr);
  void add(QWidget* child);
  // Puts `with` in the place of the child `old`, which goes (later: it may be what asked).
  void replace(QWidget* old, QWidget* with);
  const QList<QWidget*>& children() const { return items_; }
  // The children of a line centred on it, rather than at its top.
  void setCentred(bool centred);
  int gap() const { return gap_; }
  int runGap() const { return runGap_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  int place(int width, bool move) const;
  int gap_;
  int runGap_;
  bool centred_ = false;
  QList<QWidget*> items_;
};

#pragma once

#include <QList>
#include <QWidget>

// Children side by side, wrapping onto new lines when the width runs out.
class WrapRow final : public QWidget {
  Q_OBJECT
 public:
  explicit WrapRow(int gap = 8, QWidget* parent = nullptr);
  void add(QWidget* child);
  const QList<QWidget*>& children() const { return items_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  int place(int width, bool move) const;
  int gap_;
  QList<QWidget*> items_;
};

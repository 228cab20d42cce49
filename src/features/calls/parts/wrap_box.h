#pragma once

#include <QList>
#include <QWidget>

// Children side by side at their preferred sizes, wrapping to a new line when the width runs out,
// `gap` apart both ways.
class WrapBox final : public QWidget {
  Q_OBJECT
 public:
  explicit WrapBox(int gap, QWidget* parent = nullptr);

  void add(QWidget* child);
  const QList<QWidget*>& items() const { return items_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent*) override;
  bool event(QEvent* event) override;

 private:
  QList<QRect> placeAt(int width) const;

  int gap_;
  QList<QWidget*> items_;
};

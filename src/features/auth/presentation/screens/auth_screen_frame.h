#pragma once

#include <QWidget>

class QScrollArea;
class QVBoxLayout;

// The frame both sign-in screens share: the background colour, and one column at most 420
// wide, centred vertically, with 28 at the sides, 16 above and 20 below, scrolling when the
// window is too short. Items stretch to the column's width.
class AuthScreenFrame : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxWidth = 420;

  explicit AuthScreenFrame(QWidget* parent = nullptr);

  QVBoxLayout* column() const { return column_; }
  QWidget* columnWidget() const { return columnWidget_; }
  QScrollArea* scrollArea() const { return scroll_; }
  void addSpace(int height);

 protected:
  void paintEvent(QPaintEvent*) override;
  bool event(QEvent* event) override;

 private:
  QScrollArea* scroll_;
  QWidget* columnWidget_;
  QVBoxLayout* column_;
};

#pragma once

#include <QScrollArea>

class QScrollBar;

// A long draft inside a box at most maxHeight high (240 at every use); below that it is as tall
// as its content. Its thin scroll bar shows whenever there is something to scroll.
class DraftScroll : public QScrollArea {
  Q_OBJECT
 public:
  explicit DraftScroll(QWidget* child, int maxHeight = 240, QWidget* parent = nullptr);

  QWidget* child() const { return child_; }
  QScrollBar* thumb() const { return thumb_; }
  int maxHeight() const { return maxHeight_; }
  int contentHeight() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void restyle();
  void placeThumb();

  QWidget* child_;
  QWidget* holder_;
  QScrollBar* thumb_;
  int maxHeight_;
};

#pragma once

#include <QWidget>

class BrivoMark;

// The app's tile: black in the dark theme, white in the light one, with the mark in the middle.
class AppLogo : public QWidget {
  Q_OBJECT
 public:
  explicit AppLogo(qreal size, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  bool event(QEvent* event) override;

 private:
  void restyle();
  qreal size_;
  BrivoMark* mark_;
};

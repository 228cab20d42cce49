#pragma once

#include <QColor>

#include "core/design/design_utils.h"

// An on/off switch: a stadium track with a round thumb, the thumb at the end when on. It turns
// itself when clicked and reports the new position through clicked(bool); setChecked moves it
// without reporting, so an owner can put it back.
class BrivoSwitch : public Tappable {
  Q_OBJECT
 public:
  static constexpr int kWidth = 52;
  static constexpr int kHeight = 32;

  explicit BrivoSwitch(bool on = false, QWidget* parent = nullptr);

  // Colours as painted now.
  QColor trackColor() const;
  QColor thumbColor() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

#pragma once

#include <functional>

#include "core/design/design_utils.h"

// The round "Refresh" button beside a screen's title: the desktop's way to reload a list that a
// touch screen would pull down.
class RefreshButton : public Tappable {
  Q_OBJECT
 public:
  static constexpr qreal kDiameter = 36;

  explicit RefreshButton(std::function<void()> onRefresh, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
};

// Has F5 reload the screen while it is shown in the active window.
void addRefreshShortcut(QWidget* screen, std::function<void()> onRefresh);

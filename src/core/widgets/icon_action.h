#pragma once

#include <functional>

#include "core/design/app_palette.h"
#include "core/design/brivo_icons.h"
#include "core/design/design_utils.h"

struct IconActionStyle {
  std::function<QColor(const AppPalette&)> color;  // none: muted
  qreal iconSize = 18;
  int box = 36;  // the square the button takes
};

// A compact icon button: the mark in its colour on a round state layer, with a tooltip that
// screen readers read as its name. Without a tap action it is disabled and faded.
class IconAction : public Tappable {
  Q_OBJECT
 public:
  IconAction(BrivoIcon icon, const QString& tooltip, std::function<void()> onTap,
             IconActionStyle style = {}, QWidget* parent = nullptr);

  void setIcon(BrivoIcon icon);
  BrivoIcon icon() const { return icon_; }
  // The tooltip and the accessible name together.
  void setTip(const QString& tooltip);
  void setOnTap(std::function<void()> onTap);
  QColor currentColor() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  BrivoIcon icon_;
  std::function<void()> onTap_;
  IconActionStyle style_;
};

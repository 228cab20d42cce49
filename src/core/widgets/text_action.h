#pragma once

#include <QColor>
#include <functional>
#include <optional>

#include "core/design/app_palette.h"
#include "core/design/brivo_icons.h"
#include "core/design/design_utils.h"

struct TextActionStyle {
  std::function<QColor(const AppPalette&)> color;  // none: ink
  bool underlined = false;
  qreal fontSize = 14;
  int weight = 500;
  std::optional<BrivoIcon> icon;  // drawn before the label, in its colour
};

// A text button: the label alone in its colour, with the shared hover and press ink. Without a
// tap action it is disabled and faded.
class TextAction : public Tappable {
  Q_OBJECT
 public:
  TextAction(const QString& label, std::function<void()> onTap, TextActionStyle style = {},
             QWidget* parent = nullptr);

  void setOnTap(std::function<void()> onTap);
  QColor currentColor() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QFont labelFont() const;
  qreal iconSize() const;
  qreal iconRoom() const;

  std::function<void()> onTap_;
  TextActionStyle style_;
};

#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "core/design/app_palette.h"
#include "core/design/design_utils.h"

// The marks of the icon face that only the calls draw, by code point.
namespace call_glyphs {
inline constexpr char32_t kSettings = 0xE8B8;
inline constexpr char32_t kAddCall = 0xE0E8;
inline constexpr char32_t kPhoneInTalk = 0xE61D;
inline constexpr char32_t kPlay = 0xE037;
inline constexpr char32_t kPause = 0xE034;
inline constexpr char32_t kPhoneForwarded = 0xE61C;
}  // namespace call_glyphs

// One mark of the icon face as a widget, in a palette colour read on every paint.
class GlyphView final : public QWidget {
  Q_OBJECT
 public:
  using ColorFn = std::function<QColor(const AppPalette&)>;
  GlyphView(char32_t codepoint, qreal size, ColorFn color, QWidget* parent = nullptr);
  void setCodepoint(char32_t codepoint);
  char32_t codepoint() const { return codepoint_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  char32_t codepoint_;
  qreal size_;
  ColorFn color_;
};

// A round button of one mark, 40 across, with a tooltip.
class GlyphButton final : public Tappable {
  Q_OBJECT
 public:
  GlyphButton(char32_t codepoint, const QString& tooltip, std::function<void()> onTap,
              QWidget* parent = nullptr);
  QSize sizeHint() const override { return {40, 40}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  char32_t codepoint_;
};

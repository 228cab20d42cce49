/*
 * Builds the two fixed palettes and blends between palettes. Each is filled in on the first call
 * of dark() or light() and shared from then on. A new colour role has to be added to both
 * builders, to the table in lerp and to colors(), because nothing ties these lists together.
 */
#include "core/design/app_palette.h"

#include <QWidget>

#include "core/design/design_utils.h"

namespace {

// Keeps the alpha held in the top byte, which QColor's own QRgb constructor ignores: 0x1AEEEBE4
// stays at alpha 26 of 255, about 10%.
QColor argb(QRgb value) { return QColor::fromRgba(value); }

AppPalette makeDark() {
  AppPalette p;
  p.background = argb(0xFF100D0A);
  p.ink = argb(0xFFF8F3E8);
  p.card = argb(0xFF1B1814);
  p.primary = argb(0xFFF8F3E8);
  p.onPrimary = argb(0xFF14110E);
  p.secondary = argb(0xFF25211D);
  p.onSecondary = argb(0xFFF8F3E8);
  p.cardHigh = argb(0xFF201C18);
  p.muted = argb(0xFFA39E94);
  p.accent = argb(0xFF876655);
  p.danger = argb(0xFFE24947);
  p.success = argb(0xFF8DBB8E);
  p.hairline = argb(0x1AEEEBE4);
  p.inputBorder = argb(0x24EEEBE4);
  p.glass = argb(0x9E13110F);
  p.focusBorder = argb(0x59F8F3E8);
  p.userBubble = argb(0xFFF8F3E8);
  p.logoTile = argb(0xFFFCF8F5);
  p.terracotta = argb(0xFFC08A6A);
  p.blue = argb(0xFF6799B7);
  p.green = argb(0xFF7BA57C);
  p.lilac = argb(0xFFA28EBB);
  p.coral = argb(0xFFFBA290);
  p.violet = argb(0xFF9C86FF);
  // Same value as success here; the light palette is where the two differ.
  p.successStrong = argb(0xFF8DBB8E);
  p.warning = argb(0xFFE59A62);
  p.shadowSmall = {{argb(0x66000000), {0, 1}, 2, 0}};
  p.shadowLarge = {{argb(0xE6000000), {0, 18}, 45, -24}};
  p.glow = {{argb(0x66000000), {0, 18}, 20, 0}};
  return p;
}

AppPalette makeLight() {
  AppPalette p;
  p.background = argb(0xFFF8F3E6);
  p.ink = argb(0xFF14110E);
  p.card = argb(0xFFFFFCF3);
  p.primary = argb(0xFF181512);
  p.onPrimary = argb(0xFFFBF6EB);
  p.secondary = argb(0xFFEAE4D7);
  p.onSecondary = argb(0xFF181512);
  p.cardHigh = argb(0xFFEEE9DE);
  p.muted = argb(0xFF645C53);
  p.accent = argb(0xFFF8D2B9);
  p.danger = argb(0xFFD73337);
  p.success = argb(0xFF5E8F5F);
  p.hairline = argb(0x1A221E1A);
  p.inputBorder = argb(0x24221E1A);
  p.glass = argb(0xD1FFFCF3);
  p.focusBorder = argb(0x47181512);
  p.userBubble = argb(0xFF181512);
  p.logoTile = argb(0xFFFCF8F5);
  p.terracotta = argb(0xFFFFCAAA);
  p.blue = argb(0xFFA5D2ED);
  p.green = argb(0xFFADD8AD);
  p.lilac = argb(0xFFD7C4EE);
  p.coral = argb(0xFFF7907C);
  p.violet = argb(0xFF7D62FF);
  p.successStrong = argb(0xFF3F7A43);
  p.warning = argb(0xFFA9521A);
  // Two layers against one in the dark palette, so lerp passes lists of unequal length to
  // BoxShadow::lerpList. The first layer also supplies the shadow colour in AppTheme::qtPalette,
  // so their order matters.
  p.shadowSmall = {{argb(0x42181512), {0, 10}, 30, -24}, {argb(0x0A181512), {0, 1}, 1, 0}};
  p.shadowLarge = {{argb(0x61181512), {0, 24}, 60, -30}};
  p.glow = {{argb(0x29181512), {0, 18}, 20, 0}};
  return p;
}

}  // namespace

const AppPalette& AppPalette::dark() {
  // Built once, even with several threads calling, and kept until the program ends, so callers may
  // hold on to the reference.
  static const AppPalette palette = makeDark();
  return palette;
}

const AppPalette& AppPalette::light() {
  static const AppPalette palette = makeLight();
  return palette;
}

AppPalette AppPalette::lerp(const ThemeExtension* other, qreal t) const {
  // The cast gives null both for a null other and for another kind of extension, so either yields
  // a plain copy.
  const auto* b = dynamic_cast<const AppPalette*>(other);
  if (!b) return *this;
  AppPalette out;
  // Pointers to members let one loop blend every colour. A role left out of this table would come
  // out as a default, invalid QColor.
  QColor AppPalette::*roles[] = {
      &AppPalette::background,    &AppPalette::ink,         &AppPalette::card,
      &AppPalette::primary,       &AppPalette::onPrimary,   &AppPalette::secondary,
      &AppPalette::onSecondary,   &AppPalette::cardHigh,    &AppPalette::muted,
      &AppPalette::accent,        &AppPalette::danger,      &AppPalette::success,
      &AppPalette::hairline,      &AppPalette::inputBorder, &AppPalette::glass,
      &AppPalette::focusBorder,   &AppPalette::userBubble,  &AppPalette::logoTile,
      &AppPalette::terracotta,    &AppPalette::blue,        &AppPalette::green,
      &AppPalette::lilac,         &AppPalette::coral,       &AppPalette::violet,
      &AppPalette::successStrong, &AppPalette::warning};
  for (auto role : roles) out.*role = lerpColor(this->*role, b->*role, t);
  out.shadowSmall = BoxShadow::lerpList(shadowSmall, b->shadowSmall, t);
  out.shadowLarge = BoxShadow::lerpList(shadowLarge, b->shadowLarge, t);
  out.glow = BoxShadow::lerpList(glow, b->glow, t);
  return out;
}

// The colours inside the shadow lists are not part of this, so palettes that differ in shadows
// alone give equal lists.
QList<QColor> AppPalette::colors() const {
  return {background, ink,         card,       primary,       onPrimary,  secondary, onSecondary,
          cardHigh,   muted,       accent,     danger,        success,    hairline,  inputBorder,
          glass,      focusBorder, userBubble, logoTile,      terracotta, blue,      green,
          lilac,      coral,       violet,     successStrong, warning};
}

QColor ColorFade::fade(const QColor& color, qreal factor) {
  QColor c = color;
  // The factor scales the alpha the colour already has: 0.5 on an alpha of 0.4 gives 0.2. The
  // bound keeps a factor above 1 or below 0 from leaving the range setAlphaF accepts.
  c.setAlphaF(qBound(0.0, color.alphaF() * factor, 1.0));
  return c;
}

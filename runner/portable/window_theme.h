#pragma once

#include <cstdint>
#include <optional>

// Whether the window frame goes dark for the desktop's "AppsUseLightTheme" value: dark when
// apps use the dark theme (0), light for any other number, and no change at all when the value
// could not be read as a 32-bit number.
inline std::optional<bool> darkFrameFor(std::optional<std::uint32_t> appsUseLightTheme) {
  if (!appsUseLightTheme) return std::nullopt;
  return *appsUseLightTheme == 0;
}

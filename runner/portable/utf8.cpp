/*
 * Converts UTF-16 to UTF-8 one code point at a time: surrogate pairs are joined first, then append
 * writes one to four bytes by the size of the value.
 */
#include "portable/utf8.h"

#include <algorithm>

namespace {

bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string toUtf8(std::u16string_view text) {
  text = text.substr(0, std::min(text.size(), kMaxArgumentUnits));
  std::string out;
  // Three bytes per unit is the worst case, since a surrogate pair takes four bytes for two units.
  out.reserve(text.size() * 3);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (isHighSurrogate(c)) {
      if (i + 1 == text.size() || !isLowSurrogate(text[i + 1])) return {};
      // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; ++i steps over the low
      // half.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (isLowSurrogate(c)) {
      return {};
    }
    append(out, c);
  }
  return out;
}

std::string toUtf8(const char16_t* text) {
  if (!text) return {};
  // The scan stops at the limit too, so a longer text is not read to its end.
  std::size_t length = 0;
  while (length < kMaxArgumentUnits && text[length] != u'\0') ++length;
  return toUtf8(std::u16string_view(text, length));
}

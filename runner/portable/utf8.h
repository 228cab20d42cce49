#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The most UTF-16 code units one argument may hold; longer text is cut to this before converting.
inline constexpr std::size_t kMaxArgumentUnits = 32767;

// UTF-16 text as UTF-8, cut to kMaxArgumentUnits first. Text holding an unpaired surrogate,
// including one the cut leaves behind, becomes empty as a whole: a half-converted argument would
// be a different argument.
std::string toUtf8(std::u16string_view text);

// The same for zero-terminated text, read up to its terminator; no text gives the empty text.
std::string toUtf8(const char16_t* text);

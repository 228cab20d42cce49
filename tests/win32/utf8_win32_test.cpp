#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "runner/portable/utf8_cases.h"
#include "runner_main.h"

namespace {

// What the system's converter makes of the same text: at most 32767 units, invalid characters
// rejected, a failure or nothing to convert giving empty text.
std::string systemUtf8(const std::u16string& text) {
  const auto* units = reinterpret_cast<const wchar_t*>(text.c_str());
  const int length = static_cast<int>(std::min<std::size_t>(text.size(), 32767));
  const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, units, length, nullptr, 0,
                                       nullptr, nullptr);
  if (size <= 0) return {};
  std::string out(static_cast<std::size_t>(size), '\0');
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, units, length, out.data(), size, nullptr,
                          nullptr) != size)
    return {};
  return out;
}

}  // namespace

TEST(Utf8, AgreesWithTheSystemsStrictConverter) {
  for (const Utf8Case& c : utf8Cases()) {
    SCOPED_TRACE(c.name);
    const std::string system = systemUtf8(c.input);
    EXPECT_EQ(system, c.expected);
    EXPECT_EQ(toUtf8(reinterpret_cast<const wchar_t*>(c.input.c_str())), system);
  }
}

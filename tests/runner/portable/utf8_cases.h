#pragma once

#include <string>
#include <vector>

// UTF-16 arguments and the UTF-8 the runner makes of them; shared by the portable tests and the
// Windows tests, which hold the same inputs against the system's own converter.
struct Utf8Case {
  const char* name;
  std::u16string input;
  std::string expected;
};

inline std::vector<Utf8Case> utf8Cases() {
  const std::u16string grinning = u"\U0001F600";  // a surrogate pair
  return {
      {"ascii", u"--flavor=stage", "--flavor=stage"},
      {"two- and three-byte characters", u"\u00e9t\u00e9 \u20ac5",
       "\xc3\xa9t\xc3\xa9 \xe2\x82\xac"
       "5"},
      {"four-byte character", u"a" + grinning + u"b",
       "a\xf0\x9f\x98\x80"
       "b"},
      {"lone high surrogate", u"ab" + std::u16string(1, char16_t(0xD83D)) + u"c", ""},
      {"lone low surrogate", std::u16string(1, char16_t(0xDE00)) + u"c", ""},
      {"high surrogate at the end", u"abc" + std::u16string(1, char16_t(0xD83D)), ""},
      {"32767 units", std::u16string(32767, u'x'), std::string(32767, 'x')},
      {"32768 units are cut to 32767", std::u16string(32768, u'x'), std::string(32767, 'x')},
      {"a cut splitting a pair", std::u16string(32766, u'x') + grinning, ""},
      {"a pair just inside the limit", std::u16string(32765, u'x') + grinning,
       std::string(32765, 'x') + "\xf0\x9f\x98\x80"},
      {"empty", u"", ""},
  };
}

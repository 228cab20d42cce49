/*
 * Runs the shared table through both forms of toUtf8, the one given a view with its length and the
 * one given zero-terminated text, then checks that programArguments drops the first argument and
 * converts the others.
 */
#include "portable/utf8.h"

#include <gtest/gtest.h>

#include "portable/command_line.h"
#include "utf8_cases.h"

TEST(Utf8, ConvertsCutsAndEmptiesUnpairedSurrogates) {
  for (const Utf8Case& c : utf8Cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(toUtf8(std::u16string_view(c.input)), c.expected);
    EXPECT_EQ(toUtf8(c.input.c_str()), c.expected);
  }
}

TEST(Utf8, ZeroTerminatedTextEndsAtItsTerminatorAndNoTextIsEmpty) {
  EXPECT_EQ(toUtf8(u"ab\0cd"), "ab");
  EXPECT_EQ(toUtf8(static_cast<const char16_t*>(nullptr)), "");
}

TEST(ProgramArguments, DropsTheProgramNameAndKeepsTheRestInOrder) {
  // An unpaired low surrogate empties its own argument, which still keeps its place so that "z"
  // stays second.
  const char16_t lone[] = {u'a', char16_t(0xDC00), u'\0'};
  struct Case {
    std::vector<const char16_t*> argv;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {{}, {}},
      {{u"brivo.exe"}, {}},
      {{u"brivo.exe", u"a", u"b c"}, {"a", "b c"}},
      {{u"brivo.exe", lone, u"z"}, {"", "z"}},
  };
  for (const Case& c : cases) EXPECT_EQ(programArguments(c.argv), c.expected);
}

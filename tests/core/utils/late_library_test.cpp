/*
 * Opens a real and a made-up shared library through LateLibrary and checks function lookup, the
 * usable() verdict and the log. A failed open and a failed lookup both make the object unusable,
 * so usable() has its full meaning only after the last resolve() and before a resolved pointer is
 * called.
 */
#include "core/utils/late_library.h"

#include <gtest/gtest.h>

#include "core/utils/log.h"

// zlib is on every machine this builds on: Qt itself uses it.
TEST(LateLibrary, ResolvesTheFunctionsOfALibraryItOpens) {
  LogCapture log;
  LateLibrary zlib(QStringLiteral("z"), 1, QStringLiteral("[test] zlib"));
  const char* (*version)() = nullptr;
  zlib.resolve(version, "zlibVersion");
  ASSERT_TRUE(zlib.usable());
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version()[0], '1');
  EXPECT_TRUE(log.lines().isEmpty());
}

TEST(LateLibrary, AMissingLibraryOrFunctionMakesItUnusableAndIsLogged) {
  LogCapture log;
  LateLibrary absent(QStringLiteral("brivo-no-such-library"), 1, QStringLiteral("[test] absent"));
  void (*function)() = nullptr;
  absent.resolve(function, "anything");
  EXPECT_FALSE(absent.usable());
  EXPECT_EQ(function, nullptr);
  EXPECT_TRUE(log.contains(QStringLiteral("[test] absent could not be opened")));

  LateLibrary zlib(QStringLiteral("z"), 1, QStringLiteral("[test] zlib"));
  const char* (*version)() = nullptr;
  zlib.resolve(version, "zlibVersion");
  // One failed lookup outweighs the earlier good one: usable() turns false although zlibVersion
  // was found.
  zlib.resolve(function, "brivoNoSuchFunction");
  EXPECT_FALSE(zlib.usable());
  EXPECT_TRUE(log.contains(QStringLiteral("[test] zlib has no brivoNoSuchFunction")));
}

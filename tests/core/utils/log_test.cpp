/*
 * Checks that LogCapture gathers what logLine() writes during its own lifetime, that nested
 * captures both receive a line, and that lines written by two threads at once all arrive.
 */
#include "core/utils/log.h"

#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <thread>

TEST(LogCapture, CollectsLinesOnlyWhileItLives) {
  logLine("[test] before");
  LogCapture outer;
  {
    LogCapture inner;
    logLine("[test] both");
    EXPECT_EQ(inner.lines(), QStringList({"[test] both"}));
  }
  logLine("[test] outer only");
  EXPECT_EQ(outer.lines(), QStringList({"[test] both", "[test] outer only"}));
  EXPECT_TRUE(outer.contains("outer"));
  EXPECT_FALSE(outer.contains("before"));
}

TEST(LogCapture, TakesLinesFromAnotherThread) {
  QLoggingCategory::setFilterRules("default.debug=false");  // keep the test's output readable
  LogCapture log;
  std::thread other([] {
    for (int i = 0; i < 200; ++i) logLine(QString("[test] other %1").arg(i));
  });
  for (int i = 0; i < 200; ++i) logLine(QString("[test] main %1").arg(i));
  // The join comes before the count: only then are all 200 lines of the other thread in, beside
  // the 200 of this one.
  other.join();
  QLoggingCategory::setFilterRules(QString());
  EXPECT_EQ(log.lines().size(), 400);
}

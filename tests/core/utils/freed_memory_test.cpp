#include "core/utils/freed_memory.h"

#include <gtest/gtest.h>

#include <QFile>
#include <memory>
#include <vector>

#include "cpu_time.h"  // BRIVO_TESTS_UNDER_ASAN

namespace {

// The process's anonymous memory (its heap among it) in KiB, as the system counts it.
qint64 anonymousKib() {
  QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
  if (!rollup.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : rollup.readAll().split('\n'))
    if (line.startsWith("Anonymous:")) return line.simplified().split(' ').value(1).toLongLong();
  return -1;
}

TEST(FreedMemory, WhatAListFreedInTheMiddleOfTheHeapGoesBackToTheSystem) {
#if defined(BRIVO_TESTS_UNDER_ASAN) || !defined(__GLIBC__)
  GTEST_SKIP() << "the C library's own allocator only";
#endif
  if (anonymousKib() < 0) GTEST_SKIP() << "no /proc/self/smaps_rollup here";
  // 32 MiB of rows with a few small things that live on between them, as a long list leaves
  // when it goes: the rows' pages lie between live blocks, which the allocator keeps on its own.
  std::vector<std::unique_ptr<char[]>> rows;
  std::vector<std::unique_ptr<char[]>> kept;
  rows.reserve(32 * 1024);
  kept.reserve(32 * 1024 / 64);
  for (int i = 0; i < 32 * 1024; ++i) {
    rows.emplace_back(new char[1000]);
    std::fill_n(rows.back().get(), 1000, char(i));
    if (i % 64 == 63) kept.emplace_back(new char[16]);
  }
  rows.clear();
  const qint64 held = anonymousKib();

  returnFreedMemory();

  EXPECT_LT(anonymousKib(), held - 16 * 1024);
}

}  // namespace

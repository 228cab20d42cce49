// A shared optional value: copies share one value on the heap, a new value assigned to one copy
// leaves the others as they were, and it compares by value as std::optional does.
#include "core/utils/shared_optional.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

namespace {

struct Big {
  QString name;
  QStringList lines;
  bool operator==(const Big&) const = default;
};

TEST(SharedOptional, CopiesShareOneValueUntilOneIsGivenANewOne) {
  SharedOptional<Big> a = Big{"card", {"one", "two"}};
  SharedOptional<Big> b = a;
  EXPECT_EQ(&*a, &*b);

  Big changed = *b;
  changed.lines.push_back("three");
  b = changed;
  EXPECT_EQ(a->lines.size(), 2);
  EXPECT_EQ(b->lines.size(), 3);
  EXPECT_NE(a, b);

  b.reset();
  EXPECT_FALSE(b);
  EXPECT_EQ(b, std::nullopt);
  EXPECT_THROW((void)b.value(), std::bad_optional_access);
  EXPECT_EQ(a->name, "card");
}

TEST(SharedOptional, ComparesByValueAndConvertsToAndFromStdOptional) {
  const SharedOptional<Big> a = Big{"card", {}};
  const SharedOptional<Big> same = std::optional<Big>(Big{"card", {}});
  EXPECT_EQ(a, same);
  EXPECT_NE(&*a, &*same);
  EXPECT_NE(a, SharedOptional<Big>());
  EXPECT_EQ(SharedOptional<Big>(), SharedOptional<Big>(std::optional<Big>()));

  const std::optional<Big> copy = a;
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->name, "card");
  EXPECT_EQ(SharedOptional<Big>().value_or(Big{"none", {}}).name, "none");
}

}  // namespace

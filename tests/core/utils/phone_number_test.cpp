/*
 * Checks phoneForDisplay() against a table: +91 with ten digits is regrouped as five and five,
 * whatever spaces or hyphens it came with, and other input comes back as it was given.
 */
#include "core/utils/phone_number.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char* given;
  const char* shown;
};

class PhoneForDisplay : public ::testing::TestWithParam<Case> {};

TEST_P(PhoneForDisplay, GroupsAnIndianNumberAndLeavesOthersAlone) {
  EXPECT_EQ(phoneForDisplay(QString::fromUtf8(GetParam().given)),
            QString::fromUtf8(GetParam().shown));
}

// The first three rows are one number with different separators and padding, and must all end as
// the same text.
INSTANTIATE_TEST_SUITE_P(
    Numbers, PhoneForDisplay,
    ::testing::Values(Case{"+919876543210", "+91 98765 43210"},
                      Case{" +91 98765 43210 ", "+91 98765 43210"},
                      Case{"+91-98765-43210", "+91 98765 43210"},
                      // Not ten digits after +91, another country, or no country code: as given.
                      Case{"+91987654321", "+91987654321"}, Case{"+14155550123", "+14155550123"},
                      Case{"9876543210", "9876543210"},
                      Case{"+44 20 7946 0958", "+44 20 7946 0958"}, Case{"", ""}));

}  // namespace

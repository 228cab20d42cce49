// Whether a question asks for a person's phone number, and the line a contact travels in.
#include "features/calls/domain/contacts.h"

#include <gtest/gtest.h>

namespace {

struct AskCase {
  const char* text;
  bool asks;
};

class AsksForPhoneNumberTest : public ::testing::TestWithParam<AskCase> {};

TEST_P(AsksForPhoneNumberTest, ReadsTheQuestion) {
  EXPECT_EQ(asksForPhoneNumber(QString::fromUtf8(GetParam().text)), GetParam().asks)
      << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Texts, AsksForPhoneNumberTest,
                         ::testing::Values(AskCase{"What is her mobile number?", true},
                                           AskCase{"Share the phone contact", true},
                                           AskCase{"Send me your numbers?", true},
                                           AskCase{"Your card no. and phone?", false},
                                           AskCase{"What is your booking number?", false},
                                           AskCase{"Call her on the phone", false},
                                           AskCase{"What is his name?", false}),
                         [](const auto& info) { return std::to_string(info.index); });

TEST(ContactLine, IsTheNameAColonAndTheNumberUnchanged) {
  EXPECT_EQ(contactLine("Ann Lee", "+91 98765 43210"), "Ann Lee: +91 98765 43210");
  EXPECT_EQ(contactLine("", "98765"), ": 98765");
}

}  // namespace

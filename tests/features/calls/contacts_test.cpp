// Whether a question asks for a person's phone number, and the line a contact travels in.
#include "features/calls/domain/contacts.h"

#include <gtest/gtest.h>

namespace {

struct AskCase {
  const char* text;
  bool asks;
};

class AsksForPhoneNumberTest : public ::testing::TestWithParam<AskCase> {};

// The text is printed on failure, as the case names are only indexes.
TEST_P(AsksForPhoneNumberTest, ReadsTheQuestion) {
  EXPECT_EQ(asksForPhoneNumber(QString::fromUtf8(GetParam().text)), GetParam().asks)
      << GetParam().text;
}

// The word "phone" alone decides nothing: "Share the phone contact" asks, "Call her on the phone"
// doesn't. A number of another kind, such as a card or booking number, is no request, even when a
// phone is mentioned beside it.
INSTANTIATE_TEST_SUITE_P(Texts, AsksForPhoneNumberTest,
                         ::testing::Values(AskCase{"What is her mobile number?", true},
                                           AskCase{"Share the phone contact", true},
                                           AskCase{"Send me your numbers?", true},
                                           AskCase{"Your card no. and phone?", false},
                                           AskCase{"What is your booking number?", false},
                                           AskCase{"Call her on the phone", false},
                                           AskCase{"What is his name?", false}),
                         [](const auto& info) { return std::to_string(info.index); });

struct ReadCase {
  const char* name;
  QList<AddressBookEntry> entries;
  QList<PhoneContact> contacts;
};

// GoogleTest finds this overload through the type's namespace and prints the sentence instead of
// the raw bytes of the case.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

// A number needs at least seven digits, separators not counted: "555-0123" has seven and stays,
// "555-012" has six and goes. A star or hash rules it out however long it is, as with "1800 123
// 45#67". Losing every number doesn't drop the contact; lacking a name does.
std::vector<ReadCase> readCases() {
  using K = PhoneLabelKind;
  // The empty label makes the kind supply the text, so this phone is expected back labelled
  // "mobile".
  const AddressBookPhone mobile{"98765 43210", "", K::mobile};
  return {
      {"a blank or missing name drops the contact",
       {{QString("  \t"), {mobile}}, {std::nullopt, {mobile}}},
       {}},
      {"the name and the number are trimmed",
       {{QString(" Ann Lee "), {{" +91 98765 43210 ", "", K::mobile}}}},
       {{"Ann Lee", {{"+91 98765 43210", QString("mobile")}}}}},
      {"short numbers and service codes go, the contact stays",
       {{QString("Bank"), {{"12345", "", K::work}, {"*99#", "", K::main}, {"1800 123 45#67"}}}},
       {{"Bank", {}}}},
      {"seven digits are enough",
       {{QString("Asha"), {{"555-0123", "", K::home}, {"555-012", "", K::home}}}},
       {{"Asha", {{"555-0123", QString("home")}}}}},
      {"a custom label wins, trimmed; other and custom kinds name nothing",
       {{QString("Ravi"),
         {{"98765 43211", " Gym ", K::work},
          {"98765 43212", "", K::other},
          {"98765 43213", "  ", K::custom},
          {"98765 43214", "", K::pager}}}},
       {{"Ravi",
         {{"98765 43211", QString("Gym")},
          {"98765 43212", std::nullopt},
          {"98765 43213", std::nullopt},
          {"98765 43214", QString("pager")}}}}},
      {"the address book's order is kept",
       {{QString("Zed"), {mobile}}, {QString("Amy"), {}}},
       {{"Zed", {{"98765 43210", QString("mobile")}}}, {"Amy", {}}}},
  };
}

class AddressBookReading : public ::testing::TestWithParam<ReadCase> {};

// Whole lists are compared, so the order, the trimming and the labels are all checked at once.
TEST_P(AddressBookReading, KeepsWhatThePickerCanOffer) {
  EXPECT_EQ(readAddressBook(GetParam().entries), GetParam().contacts);
}

// No name generator is given: the case names are sentences with blanks, which GoogleTest does not
// accept as test names.
INSTANTIATE_TEST_SUITE_P(Rules, AddressBookReading, ::testing::ValuesIn(readCases()));

// Nothing is trimmed or left out, so an empty name still gives the colon and the blank before the
// number.
TEST(ContactLine, IsTheNameAColonAndTheNumberUnchanged) {
  EXPECT_EQ(contactLine("Ann Lee", "+91 98765 43210"), "Ann Lee: +91 98765 43210");
  EXPECT_EQ(contactLine("", "98765"), ": 98765");
}

}  // namespace

// The contact search and the picker sheet over an address book the test fills, and the bodies
// the sheet shows when the contacts cannot be read.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "core/design/app_theme.h"
#include "core/design/design_context.h"
#include "core/design/styled_text.h"
#include "core/di/core_providers.h"
#include "core/errors/app_exception.h"
#include "core/errors/detach.h"
#include "core/platform/system_appearance.h"
#include "core/widgets/brivo_sheet.h"
#include "core/widgets/page_layout.h"
#include "fake_clock.h"
#include "fake_view_insets.h"
#include "features/calls/data/phone_contacts.h"
#include "features/calls/parts/contact_ask_chip.h"
#include "features/calls/parts/contact_picker_sheet.h"
#include "run_until.h"
#include "themed_shots.h"

namespace {

// Keeps the order of the contacts, so comparing the result checks who was found and how they were
// sorted.
QStringList namesOf(const QList<PhoneContact>& contacts) {
  QStringList names;
  for (const PhoneContact& c : contacts) names << c.name;
  return names;
}

// The name is copied into a QString here, so a temporary such as the qPrintable text in the
// sixty-row test only has to live until the call returns.
PhoneContact contact(const char* name, QList<ContactNumber> numbers) {
  return PhoneContact{QString::fromUtf8(name), std::move(numbers)};
}

// The entries are out of name order, so a sorted result can't come from the book itself. Joanne
// has "an" only inside a word, Ann Lee has two numbers, and Nobody has none and must not be
// offered.
QList<PhoneContact> book() {
  return {
      contact("Lee Annand", {{"+44 7700 900123", std::nullopt}}),
      contact("Joanne", {{"98765 11111", QStringLiteral("Mobile")}}),
      contact("Ann Lee",
              {{"+91 98765 43210", QStringLiteral("Home")}, {"080 4123 4567", std::nullopt}}),
      contact("Ravi", {{"99887 76655", std::nullopt}}),
      contact("Nobody", {}),
  };
}

struct SearchCase {
  const char* query;
  // Expected names in their expected order; an empty list means the query must match nobody.
  QStringList found;
};

class SearchContacts : public ::testing::TestWithParam<SearchCase> {};

// The query is added to a failure because the cases are named by index alone.
TEST_P(SearchContacts, MatchesWordStartsOrThreeDigits) {
  EXPECT_EQ(namesOf(searchContacts(book(), QString::fromUtf8(GetParam().query))), GetParam().found)
      << GetParam().query;
}

// Every word of the query must start some word of the name, in either order: "ann lee" also finds
// Lee Annand through "Ann" and "Lee", while "ann ravi" finds nobody. Digits match across blanks
// and anywhere in a number, so "4123" is found in "080 4123 4567".
INSTANTIATE_TEST_SUITE_P(
    Contacts, SearchContacts,
    ::testing::Values(
        // Everyone with a number, by name.
        SearchCase{"  ", {"Ann Lee", "Joanne", "Lee Annand", "Ravi"}},
        // Words match from their start (not Joanne); a name that begins with the query leads.
        SearchCase{"an", {"Ann Lee", "Lee Annand"}}, SearchCase{"AN", {"Ann Lee", "Lee Annand"}},
        SearchCase{"lee", {"Lee Annand", "Ann Lee"}},
        SearchCase{"ann lee", {"Ann Lee", "Lee Annand"}}, SearchCase{"ann ravi", {}},
        // Two digits find nobody by number; three find every number holding them.
        SearchCase{"98", {}}, SearchCase{"987", {"Ann Lee", "Joanne"}},
        SearchCase{"4123", {"Ann Lee"}}),
    [](const auto& info) { return std::to_string(info.index); });

// An address book the test fills, with its answers.
class FakeContacts final : public PhoneContacts {
 public:
  // Granted by default; a test that wants another answer sets it before openPicker, which waits
  // until the sheet has used it.
  ContactsAccess access = ContactsAccess::granted;
  QList<PhoneContact> contacts;
  int settingsOpened = 0;

  // These answers finish without suspending, and each call reads the field as it stands at that
  // moment.
  QCoro::Task<ContactsAccess> request() override { co_return access; }
  QCoro::Task<QList<PhoneContact>> all() override { co_return contacts; }
  QCoro::Task<bool> openSettings() override {
    ++settingsOpened;
    co_return false;
  }
};

class ContactPickerTest : public ::testing::Test {
 protected:
  // Shared with the container's binding, so a test can still fill the book after SetUp has built
  // the container.
  std::shared_ptr<FakeContacts> contacts = std::make_shared<FakeContacts>();
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  // The device's own address book instead of the fake.
  bool device = false;
  // Declared before the window and so destroyed after it; the window is attached to this container
  // and must not outlive it.
  std::unique_ptr<ProviderContainer> container;
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  // An empty value can't tell an open sheet from one closed without a choice, which is why closed
  // is kept beside it.
  std::optional<PickedContact> picked;
  bool closed = false;

  void SetUp() override {
    std::vector<Binding> bindings{
        bind(clockProvider, clock),
        bind(systemAppearanceProvider, std::make_shared<FixedAppearance>()),
        bind(viewInsetsProvider, std::make_shared<FakeViewInsets>())};
    // Left unbound, the provider builds its own address book. The flag is read only here, so it
    // has to be set before SetUp runs.
    if (!device) bindings.push_back(bind(phoneContactsProvider, contacts));
    container = std::make_unique<ProviderContainer>(std::move(bindings));
    window->resize(480, 900);
    ProviderScope::attach(window.get(), *container);
    AppTheme::light().applyTo(window.get());
    window->show();
    QApplication::setActiveWindow(window.get());
    (void)QTest::qWaitForWindowActive(window.get(), 1000);
  }
  // The coroutine from openPicker still holds a pointer to this fixture, so an open sheet is
  // dismissed and its return awaited before the window goes. A test that never opened the picker
  // would leave closed false and the wait without result.
  void TearDown() override {
    if (auto* sheet = window->findChild<BrivoSheet*>(); sheet && !closed) sheet->dismiss();
    runUntil([&] { return closed; }, 1000);
    window.reset();
  }

  // Starts the sheet without waiting for its answer, then polls until it has left its loading
  // state. The expectation inside doesn't stop the test and the result can be null, so callers
  // assert on it.
  ContactPickerSheet* openPicker() {
    // The fixture is passed as a parameter instead of captured: parameters are kept in the
    // coroutine's frame, while captures would live in the lambda object, which is gone once this
    // function returns.
    const auto run = [](ContactPickerTest* test) -> QCoro::Task<> {
      test->picked = co_await showContactPickerSheet(test->window.get());
      test->closed = true;
    };
    detach(run(this), "test: picker");
    ContactPickerSheet* sheet = nullptr;
    EXPECT_TRUE(runUntil([&] {
      sheet = window->findChild<ContactPickerSheet*>();
      return sheet && sheet->shownState() != "loading";
    }));
    // Moves the fake clock on by half a second and handles the queued events before the test reads
    // or clicks the sheet.
    clock->advance(std::chrono::milliseconds(500));
    QCoreApplication::processEvents();
    return sheet;
  }
  // A missing text and a hidden one both give the empty string, so an empty result means only that
  // the user sees no such note.
  QString note(const QString& key) const {
    auto* text = window->findChild<StyledText*>(key);
    return text && text->isVisibleTo(window.get()) ? text->text() : QString();
  }
};

// Makes Person 00 to Person 60. The two-digit padding makes text order equal number order, so the
// cut after sixty rows falls behind Person 59.
TEST_F(ContactPickerTest, ShowsAtMostSixtyRowsAndSaysToKeepTyping) {
  for (int i = 0; i < 61; ++i)
    contacts->contacts << contact(
        qPrintable(QStringLiteral("Person %1").arg(i, 2, 10, QChar(u'0'))),
        {{QStringLiteral("98765 %1").arg(10000 + i), std::nullopt}});
  ContactPickerSheet* sheet = openPicker();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->shownState(), "loaded");
  EXPECT_EQ(sheet->shownRows().size(), 60);
  EXPECT_EQ(note("contact-picker-more"), "Keep typing to find someone else.");
  EXPECT_EQ(sheet->shownRows().last().first, "Person 59");

  // Typing narrows the rows; the note goes.
  sheet->searchField()->setText("person 60");
  QCoreApplication::processEvents();
  // Person 60 was beyond the cut, so finding it shows that the search covers the whole book and
  // not just the rows on show.
  ASSERT_EQ(sheet->shownRows().size(), 1);
  EXPECT_TRUE(note("contact-picker-more").isEmpty());
  sheet->searchField()->setText("zed");
  QCoreApplication::processEvents();
  EXPECT_EQ(note("contact-picker-empty"), "No contacts match \"zed\".");
}

TEST_F(ContactPickerTest, EveryNumberIsARowAndTappingOneAnswersIt) {
  contacts->contacts = book();
  ContactPickerSheet* sheet = openPicker();
  ASSERT_TRUE(sheet);
  // Contacts are sorted by name, but the numbers of one contact keep the book's order: Ann Lee's
  // +91 number stays ahead of her 080 one.
  EXPECT_EQ(sheet->shownRows(),
            (QList<std::pair<QString, QString>>{{"Ann Lee", "+91 98765 43210"},
                                                {"Ann Lee", "080 4123 4567"},
                                                {"Joanne", "98765 11111"},
                                                {"Lee Annand", "+44 7700 900123"},
                                                {"Ravi", "99887 76655"}}));
  // The key is made from the number, which tells the two Ann Lee rows apart. Tapping the second
  // proves that the row answers its own number, not the contact's first.
  auto* row = window->findChild<QAbstractButton*>(ContactPickerSheet::rowKey("080 4123 4567"));
  ASSERT_TRUE(row);
  QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
  // picked is assigned before closed, so it is ready to compare once this wait succeeds.
  ASSERT_TRUE(runUntil([&] { return closed; }));
  EXPECT_EQ(picked, (PickedContact{"Ann Lee", "080 4123 4567"}));
}

TEST_F(ContactPickerTest, InBothThemes) {
  contacts->contacts = book();
  ASSERT_TRUE(openPicker());
  shootBothThemes(*window, QStringLiteral("contact-picker"), [&] {
    clock->advance(std::chrono::milliseconds(500));
    QCoreApplication::processEvents();
  });
}

// The book holds a contact, but one without numbers, which leaves nothing to offer. With no search
// text the note speaks of phone numbers instead of quoting a query.
TEST_F(ContactPickerTest, AnEmptyBookSaysNobodyHasANumber) {
  contacts->contacts = {contact("Nobody", {})};
  ASSERT_TRUE(openPicker());
  EXPECT_EQ(note("contact-picker-empty"), "No contacts with a phone number.");
}

TEST_F(ContactPickerTest, RefusedAccessOffersTheSettingsAndAFailureSaysSo) {
  contacts->access = ContactsAccess::denied;
  ContactPickerSheet* sheet = openPicker();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->shownState(), "denied");
  shootBothThemes(*window, QStringLiteral("contact-picker-denied"), [&] {
    clock->advance(std::chrono::milliseconds(500));
    QCoreApplication::processEvents();
  });
  EXPECT_EQ(
      note("contact-picker-note"),
      QString::fromUtf8(
          "Brivo can’t see your contacts. Allow it in Settings, or type the number instead."));
  auto* settings = window->findChild<QAbstractButton*>("contact-picker-settings");
  ASSERT_TRUE(settings);
  QTest::mouseClick(settings, Qt::LeftButton, {}, settings->rect().center());
  // The count is polled because the tap may reach the address book only after further events.
  // Going to the settings must leave the sheet open, as the next check shows.
  ASSERT_TRUE(runUntil([&] { return contacts->settingsOpened == 1; }));
  EXPECT_FALSE(closed);
}

class DevicePickerTest : public ContactPickerTest {
 protected:
  // Set in the constructor because SetUp runs right after it and chooses the bindings; a test body
  // would be too late.
  DevicePickerTest() { device = true; }
};

// An address book that can't be read must end as "failed" with its own sentence, neither as a
// refusal nor as an empty list.
TEST_F(DevicePickerTest, ThisDesktopsAddressBookCannotBeRead) {
  ContactPickerSheet* sheet = openPicker();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->shownState(), "failed");
  EXPECT_EQ(note("contact-picker-note"),
            QString::fromUtf8("Your contacts couldn’t be read. Try again."));
}

// The container builds a provider when it is first read, so exists() shows whether a chip touched
// the contacts. It takes both a question for a number and a first argument that isn't empty.
TEST(ContactAskChip, TakesNoRoomAndReadiesTheContactsOnlyForANumberQuestion) {
  ProviderContainer container;
  ContactAskChip other(QStringLiteral("c1"), QStringLiteral("What time works?"), &container);
  ContactAskChip unsaved(QString(), QStringLiteral("What is her mobile number?"), &container);
  // Has to come before the third chip is made, since all three share the container.
  EXPECT_FALSE(container.exists(phoneContactsProvider));
  ContactAskChip asking(QStringLiteral("c1"), QStringLiteral("What is her mobile number?"),
                        &container);
  EXPECT_TRUE(container.exists(phoneContactsProvider));
  EXPECT_EQ(asking.sizeHint(), QSize(0, 0));
  EXPECT_EQ(asking.size(), QSize(0, 0));
}

}  // namespace

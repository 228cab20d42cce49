// The connection form over the fake service: the tell box, a sentence read into the form, the
// save check, the duplicate notice and what each save ends on.
#include <QLineEdit>
#include <QPlainTextEdit>

#include "connections_fixture.h"
#include "core/design/pills.h"
#include "core/widgets/text_action.h"
#include "features/connections/presentation/providers/contact_picker_hook.h"
#include "features/connections/presentation/screens/connection_form_screen.h"
#include "features/connections/presentation/widgets/connection_preferences.h"
#include "features/connections/presentation/widgets/duplicate_notice.h"
#include "features/connections/presentation/widgets/tell_brivo_box.h"

namespace {

// Drives the connection form against the fake service, from typed, told or picked values to the
// requests sent and the route the navigator ends on. open() has to come before any use of the
// form, since it signs in, shows the screen and sets the pointer that the other helpers work
// through. One person is saved beforehand, and the loaded list with that person in it is what the
// duplicate check compares with. Queued and held replies let a test stop the form halfway and look
// at it.
class ConnectionFormTest : public ConnectionsFixture {
 protected:
  ConnectionFormScreen* screen = nullptr;
  ConnectionForm* form = nullptr;
  // Asha is saved.
  QString asha = QString::fromStdString(people->add(
      {{"name", "Asha"}, {"phone", "+91 98765 43210"}, {"category", "Household Staff"}})["id"]);

  // The form for a new entry, or for the one with the id; the list has loaded unless told not to.
  void open(std::optional<QString> editing = std::nullopt, bool waitForList = true) {
    startSignedIn();
    window->setProperty(kNavigatorProperty,
                        QVariant::fromValue(static_cast<QObject*>(navigator.get())));
    if (waitForList) list();
    screen = show(new ConnectionFormScreen(*container, editing));
    // The form can appear later than its screen, so this waits for it. ASSERT macros need a void
    // function, which is why open() and save() return nothing.
    ASSERT_TRUE(runUntil([&] { return screen->form() != nullptr; }));
    form = screen->form();
    settle();
  }
  QLineEdit* field(const QString& key) { return find<QLineEdit>(key); }
  // Clearing first makes the field end up with exactly this text even when a saved entry filled
  // it; type() on its own adds to what is there.
  void typeInto(const QString& key, const QString& text) {
    field(key)->clear();
    type(field(key), text);
  }
  // Returns without waiting for the service, so a caller waits for the request, a fill or settle()
  // before it checks anything.
  void tell(const QString& words) {
    form->tellBox()->setText(words);
    press(form->tellBox()->field(), Qt::Key_Return);
  }
  void save() {
    press("connection-save");
    ASSERT_TRUE(runUntil([&] { return !form->busy(); }));
    settle();
  }
};

TEST_F(ConnectionFormTest, TheTellBoxSendsThreeCharactersOrMoreOnlyWhileEnabled) {
  open();
  QStringList sent;
  TellBrivoBox box(nullptr, "hint", true);
  QObject::connect(&box, &TellBrivoBox::sent, [&](const QString& text) { sent << text; });
  // Length counts after trimming: "  Hi " has five characters but leaves two and is held back,
  // while " Hi!\n" leaves three and goes out as "Hi!". The cook sentence is long enough, so the
  // flag alone stops it.
  box.setText("  Hi ");
  box.send();
  box.setText(" Hi!\n");
  box.send();
  box.setEnabledFlag(false);
  box.setText("My cook is Asha");
  box.send();
  EXPECT_EQ(sent, (QStringList{"Hi!"}));
  // The form reads nothing for two characters.
  tell("Hi");
  // Gives a request time to go out; without it the count of zero would prove little.
  settle();
  EXPECT_EQ(service.count("POST", "/v1/connections/parse"), 0);
}

TEST_F(ConnectionFormTest, ASentenceFillsTheFormAndOpensThePreferences) {
  open();
  EXPECT_FALSE(form->preferences()->isOpen());
  typeInto("connection-name", "Asha T");
  // Holding the reply keeps the form in its reading state until releaseHeld(), so the button can
  // be checked in between. The reply says Tavni to clash with the typed name.
  service.enqueue("POST", "/v1/connections/parse",
                  held(FakeService::Response::json(200, Json{{"name", "Tavni"},
                                                             {"phone", "98765 00000"},
                                                             {"role", "cook"},
                                                             {"category", "Household Staff"},
                                                             {"channel", "sms"}}
                                                            .dump())));
  tell("My cook is Tavni, her number is 98765 00000");
  ASSERT_TRUE(requested("POST", "/v1/connections/parse"));
  EXPECT_EQ(form->saveButton()->label(), "Saving…");
  EXPECT_FALSE(form->saveButton()->isEnabled());
  service.releaseHeld();
  ASSERT_TRUE(runUntil([&] { return form->fills() == 1; }));
  EXPECT_EQ(field("connection-name")->text(), "Asha T");  // typed text wins
  EXPECT_EQ(field("connection-phone")->text(), "98765 00000");
  EXPECT_EQ(field("connection-role")->text(), "cook");
  EXPECT_EQ(form->draft().category, "Household Staff");
  EXPECT_EQ(form->draft().channel, ConnectionChannel::sms);
  EXPECT_TRUE(form->preferences()->isOpen());
  EXPECT_EQ(form->saveButton()->label(), "Save connection");
  EXPECT_EQ(form->tellBox()->text(), "My cook is Tavni, her number is 98765 00000");

  // Closed by the user, the section opens again after the next fill.
  form->preferences()->toggle();
  tell("Her WhatsApp is 98765 11111");
  ASSERT_TRUE(runUntil([&] { return form->fills() == 2; }));
  EXPECT_TRUE(form->preferences()->isOpen());
  EXPECT_EQ(form->preferences()->objectName(), "preferences-2");
}

TEST_F(ConnectionFormTest, ADuplicateNumberWarnsFirstAndKeepBothSaves) {
  open();
  typeInto("connection-name", "Asha Tai");
  // The saved number is +91 98765 43210, so the match has to hold without the country code.
  typeInto("connection-phone", "98765 43210");
  save();
  ASSERT_TRUE(form->duplicateNotice());
  EXPECT_EQ(form->duplicateNotice()->messageText()->text(),
            "This number is also saved for Asha. Nothing has been merged.");
  EXPECT_TRUE(find<QWidget>("connection-open-" + asha));  // adding offers to open, not merge
  EXPECT_EQ(find<QWidget>("connection-merge-" + asha), nullptr);
  EXPECT_EQ(service.count("POST", "/v1/connections"), 0);

  // An edit of the number hides the notice until the next save.
  type(field("connection-phone"), " ");
  settle();
  EXPECT_EQ(form->duplicateNotice(), nullptr);
  save();
  ASSERT_TRUE(form->duplicateNotice());
  press("connection-keep-both");
  ASSERT_TRUE(runUntil([&] { return !navigator->calls.isEmpty(); }));
  const Json added = bodyOf("POST", "/v1/connections");
  EXPECT_EQ(added["name"], "Asha Tai");
  EXPECT_EQ(added["phone"], "98765 43210");
  // A new entry ends on its page, in the form's place.
  const Connection saved = listValue().items.first();
  // The name confirms that the first item is the new entry and not the Asha saved earlier, before
  // its id goes into the expected route.
  EXPECT_EQ(saved.draft.name, "Asha Tai");
  EXPECT_EQ(navigator->calls, (QStringList{"go /connections/" + saved.id}));
}

TEST_F(ConnectionFormTest, AnEditedEntryIsNeverItsOwnDuplicate) {
  open(asha);
  EXPECT_TRUE(form->preferences()->isOpen());  // always open when editing
  EXPECT_EQ(form->saveButton()->label(), "Save changes");
  // The number stays as stored, so a check that did not leave out the entry's own id would raise
  // the notice here.
  typeInto("connection-name", "Asha Devi");
  save();
  EXPECT_EQ(form->duplicateNotice(), nullptr);
  EXPECT_EQ(bodyOf("PATCH", "/v1/connections/" + toStd(asha))["name"], "Asha Devi");
  EXPECT_EQ(navigator->calls, (QStringList{"back /connections/" + asha}));
}

TEST_F(ConnectionFormTest, NoDuplicateIsFoundBeforeTheListHasLoaded) {
  // Queued before open() so that the list request meets it and stays unanswered. The save then has
  // nothing to compare with and goes to the service, though Asha has this number.
  service.enqueue("GET", "/v1/connections", held(FakeService::Response::json(200, "{}")));
  open(std::nullopt, /*waitForList=*/false);
  typeInto("connection-name", "Asha Tai");
  typeInto("connection-phone", "98765 43210");
  save();
  EXPECT_EQ(form->duplicateNotice(), nullptr);
  EXPECT_EQ(service.count("POST", "/v1/connections"), 1);
  service.releaseHeld();
}

TEST_F(ConnectionFormTest, HalfSetQuietHoursAndOtherProblemsStopTheSave) {
  open();
  save();
  EXPECT_EQ(form->error(), "Add a name.");
  typeInto("connection-name", "Lata");
  typeInto("connection-phone", "99887 76655");
  form->preferences()->toggle();
  EXPECT_TRUE(form->preferences()->clearButton()->isHidden());
  // Only a start is picked.
  const auto pick = [&] { return form->preferences()->pickQuietTime(true); };
  // The task ends when the dialog does, so it is kept in a variable while the test finds and
  // submits the dialog. Awaiting it here would leave nobody to submit.
  QCoro::Task<> picking = pick();
  TimePickerDialog* dialog = nullptr;
  ASSERT_TRUE(
      runUntil([&] { return (dialog = window->findChild<TimePickerDialog*>()) != nullptr; }));
  EXPECT_EQ(dialog->time(), QTime(22, 0));  // an empty start opens at 22:00
  dialog->submit();
  await(std::move(picking));
  EXPECT_EQ(form->draft().quietStart, "22:00");
  settle();
  // isVisible() also needs the section around the button to be open, whereas isHidden() looks at
  // the button's own state.
  EXPECT_TRUE(form->preferences()->clearButton()->isVisible());
  save();
  EXPECT_EQ(form->error(), "Quiet hours need a start and an end.");
  EXPECT_EQ(service.count("POST", "/v1/connections"), 0);
  press("connection-quiet-clear");
  EXPECT_EQ(form->draft().quietStart, "");
  EXPECT_TRUE(form->preferences()->clearButton()->isHidden());
}

TEST_F(ConnectionFormTest, APickedContactKeepsATypedNameAndReplacesThePhone) {
  open();
  container->read(contactPickerProvider)->pick =
      [](QWidget*) -> QCoro::Task<std::optional<PickedContact>> {
    co_return PickedContact{QStringLiteral("Ann Lee"), QStringLiteral("+91 98765 00000")};
  };
  typeInto("connection-phone", "123");
  await(form->pickContact());
  EXPECT_EQ(field("connection-name")->text(), "Ann Lee");
  EXPECT_EQ(field("connection-phone")->text(), "+91 98765 00000");
  typeInto("connection-name", "Annie");
  await(form->pickContact());
  EXPECT_EQ(field("connection-name")->text(), "Annie");
  EXPECT_EQ(field("connection-whatsapp")->text(), "");
}

TEST_F(ConnectionFormTest, EditingIntoAnotherEntrysNumberOffersToMergeIntoIt) {
  const std::string other = people->add({{"name", "Asha T"}, {"whatsapp", "98765 43210"}})["id"];
  open(QString::fromStdString(other));
  typeInto("connection-phone", "98765 43210");
  save();
  ASSERT_TRUE(find<QWidget>("connection-merge-" + asha));
  press("connection-merge-" + asha);
  answer(true);
  ASSERT_TRUE(runUntil([&] { return !navigator->calls.isEmpty(); }));
  EXPECT_EQ(bodyOf("PATCH", "/v1/connections/" + other)["phone"], "98765 43210");
  // The path names the entry that stays and the body the one merged into it. The typed phone went
  // to the edited entry too, so merging does not skip the save.
  EXPECT_EQ(bodyOf("POST", "/v1/connections/" + toStd(asha) + "/merge"), (Json{{"from", other}}));
  EXPECT_EQ(navigator->calls, (QStringList{"go /connections/" + asha}));
  EXPECT_FALSE(idsOf(listValue().items).contains(QString::fromStdString(other)));
}

}  // namespace

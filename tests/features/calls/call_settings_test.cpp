/*
 * Checks the call settings page: saving a number, turning forwarding on with a dial code,
 * confirming whether it worked, and the greeting preview. open() seeds the fake service, shows the
 * page and waits for its setup body; click() presses a control by key and lets the work it started
 * finish. The tests then compare what the page shows with the requests sent, the fake clipboard
 * and the forwarding flag. That flag is kept with the number it was confirmed for, so both decide
 * what status is shown.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include "calls_screen_fixture.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/platform/clipboard.h"
#include "core/widgets/page_layout.h"
#include "fake_platform.h"
#include "features/calls/presentation/providers/forward_providers.h"
#include "features/calls/presentation/screens/call_settings_screen.h"
#include "features/calls/presentation/widgets/forward_steps.h"

namespace {

using Json = nlohmann::ordered_json;

class CallSettingsTest : public CallsScreenFixture {
 protected:
  std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
  // The blanks around the name and its three parts are there for the greeting, which must come
  // down to the first name alone.
  Json me = {{"id", "u1"}, {"name", "  Asha Mehta Rao "}};

  std::vector<Binding> bindings() override {
    std::vector<Binding> all = CallsScreenFixture::bindings();
    all.push_back(bind(clipboardProvider, std::static_pointer_cast<Clipboard>(clipboard)));
    return all;
  }

  CallSettingsScreen* open(Json setup) {
    // The setup and the /v1/me route have to be in place before the page is shown and starts
    // asking. The route dumps `me` at each request, so a change made to it later would show in the
    // next reply.
    calls.setForwardSetup(std::move(setup));
    service.on("GET", "/v1/me", [this](const FakeService::Request&) {
      return FakeService::Response::json(200, me.dump());
    });
    startWindow();
    auto* screen = show(new CallSettingsScreen(*container));
    EXPECT_TRUE(runUntil([&] { return screen->shownBody() == "setup"; }));
    settleUi();
    return screen;
  }

  template <class W = QAbstractButton>
  W* button(const QString& key) {
    W* found = find<W>(key);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has to
    // return a pointer.
    EXPECT_NE(found, nullptr) << key.toStdString();
    return found;
  }

  void click(const QString& key) {
    QTest::mouseClick(button(key), Qt::LeftButton);
    drain();
    settleUi();
  }
};

TEST_F(CallSettingsTest, TurningOnSavesTheSuggestedNumberCopiesTheCodeAndStoresTheAnswer) {
  auto* screen =
      open({{"line", "+91 80 4718 2200"}, {"suggested", "+91 98450 12345"}, {"ringSeconds", 25}});
  // The setup has a suggestion but no saved phone, so the suggestion is shown with a warning
  // beside it.
  EXPECT_EQ(screen->numberText()->text(), "+91 98450 12345");
  EXPECT_TRUE(screen->greeting()->numberWarning()->isVisibleTo(window.get()));
  EXPECT_EQ(screen->steps()->statusTitle()->text(), "Off");
  click("forward-on");
  ASSERT_TRUE(runUntil([&] { return screen->steps()->sentDirection().has_value(); }));
  // Turning on first saves the suggestion as the user's own number, with the blanks taken out.
  EXPECT_EQ(service.requestsTo("PUT", "/v1/calls/inbound/number").at(0).body,
            R"({"phone":"+919845012345"})");
  // The code is built from the setup: the line +91 80 4718 2200 is written in its national form,
  // 08047182200, and the 25 at the end is ringSeconds.
  EXPECT_EQ(clipboard->content, QString("**61*08047182200**25#"));
  EXPECT_EQ(clipboard->writes, 1);
  EXPECT_TRUE(screen->steps()->helpOpen());
  EXPECT_EQ(button<PillButton>("keypad-copy")->label(), "Copied");
  EXPECT_TRUE(find<StyledText>("forward-ask")->text().contains("rings for 25 seconds"));
  EXPECT_EQ(find<QLabel>("keypad-code-text")->text(), "**61*08047182200**25#");
  // The steps offer the dial action, so they speak of the sheet it opens.
  EXPECT_NE(find<QAbstractButton>("keypad-dial"), nullptr);
  EXPECT_EQ(find<StyledText>("keypad-steps")->text(), "Tap Call on the sheet that opened.");
  click("forward-confirm");
  // The flag is stored after the user confirms, together with the phone in national form:
  // +919845012345 becomes 09845012345.
  EXPECT_EQ(container->readState(forwardingOnProvider),
            (ForwardingFlag{true, QString("09845012345")}));
  EXPECT_EQ(screen->steps()->statusTitle()->text(), "On");
  EXPECT_NE(find<QAbstractButton>("forward-off"), nullptr);
  EXPECT_EQ(analytics->captured.back().second, (Json{{"on", true}, {"worked", true}}));
}

TEST_F(CallSettingsTest, AfterChangeTheSuggestionIsNotUsed) {
  auto* screen = open({{"line", "+918047182200"}, {"suggested", "+919845012345"}});
  click("forward-change");
  EXPECT_TRUE(screen->numberField()->isVisibleTo(window.get()));
  click("forward-on");
  // Changing the number drops the suggestion, so with the field left empty there is no number to
  // use: no save, no code copied, and the steps are not left busy.
  EXPECT_EQ(toastText(), "Add your number first.");
  EXPECT_EQ(service.count("PUT", "/v1/calls/inbound/number"), 0);
  EXPECT_EQ(clipboard->writes, 0);
  EXPECT_FALSE(screen->steps()->busy());
}

TEST_F(CallSettingsTest, ItDidntWorkKeepsTheHelpAndStoresNothing) {
  auto* screen = open({{"phone", "+919845012345"}, {"line", "+918047182200"}, {"ringSeconds", 12}});
  click("forward-on");
  ASSERT_TRUE(runUntil([&] { return screen->steps()->sentDirection().has_value(); }));
  // The setup says 12 seconds, yet the page speaks of 20; the 25 in the first test was shown as it
  // was.
  EXPECT_TRUE(find<StyledText>("forward-ask")->text().contains("rings for 20 seconds"));
  click("forward-failed");
  // Saying it failed forgets the sent code and the copied mark but leaves the help open for
  // another try. No number is saved either, as the setup already had the phone.
  EXPECT_FALSE(screen->steps()->sentDirection());
  EXPECT_TRUE(screen->steps()->helpOpen());
  EXPECT_FALSE(screen->steps()->copied());
  EXPECT_EQ(container->readState(forwardingOnProvider), ForwardingFlag{});
  EXPECT_EQ(service.count("PUT", "/v1/calls/inbound/number"), 0);
}

TEST_F(CallSettingsTest, AFlagConfirmedForAnotherPhoneReadsOff) {
  prefs->setBool(kForwardingOnKey, true);
  prefs->setString(kForwardingNumberKey, "09845012345");
  auto* screen = open({{"phone", "+919800000000"}, {"line", "+918047182200"}});
  // The stored flag is true, but it belongs to 09845012345 and this account's phone is another
  // one, so it does not count here.
  EXPECT_EQ(screen->steps()->statusTitle()->text(), "Off");
  EXPECT_NE(find<QAbstractButton>("forward-on"), nullptr);
}

TEST_F(CallSettingsTest, ThePhoneItWasConfirmedForReadsOnInAnyAccount) {
  prefs->setBool(kForwardingOnKey, true);
  prefs->setString(kForwardingNumberKey, "09845012345");
  auto* screen = open({{"phone", "098450 12345"},
                       {"line", "+918047182200"},
                       {"lastAnswered", {{"at", "2026-03-04T08:00:00Z"}, {"caller", "Ravi"}}}});
  // "098450 12345" matches the stored number once the blank is gone. With a last answered call the
  // title is "Working", where a confirmed flag alone gives "On".
  EXPECT_EQ(screen->steps()->statusTitle()->text(), "Working");
  EXPECT_EQ(screen->steps()->statusLine()->text(), "Brivo last picked up Ravi for you, yesterday.");
}

TEST_F(CallSettingsTest, TheGreetingUsesTheFirstNameOrWarns) {
  auto* screen = open({{"phone", "+919845012345"}, {"line", "+918047182200"}});
  // The name comes with the reply to /v1/me, which may arrive after the setup body is shown, so
  // the text is waited for.
  ASSERT_TRUE(
      runUntil([&] { return screen->greeting()->greetingText()->text().contains("Asha's"); }));
  EXPECT_EQ(screen->greeting()->greetingText()->text(),
            "“Hi, this is Asha's Brivo assistant. Asha can't pick up right now…”");
  EXPECT_FALSE(screen->greeting()->nameWarning()->isVisibleTo(window.get()));
  EXPECT_FALSE(screen->greeting()->numberWarning()->isVisibleTo(window.get()));
  // Without a name the greeting speaks of "your friend" and leaves out the second sentence.
  EXPECT_EQ(GreetingPreview::greeting(""), "“Hi, this is your friend's Brivo assistant…”");
}

TEST_F(CallSettingsTest, AFailedSaveSaysWhyAndKeepsTheNumber) {
  auto* screen = open(Json{{"line", nullptr}});
  EXPECT_TRUE(screen->noLineText()->isVisibleTo(window.get()));
  screen->numberField()->setText("98450 1234");
  // Nine digits are too few to save; the tenth, typed next, enables the button.
  EXPECT_FALSE(screen->saveButton()->isEnabled());
  screen->numberField()->setText("98450 12345");
  // The refusal is queued for one request, so the first click fails and the second one saves.
  service.enqueue("PUT", "/v1/calls/inbound/number", failure(409));
  click("forward-save");
  // A 409 gets wording of its own instead of the "No." the reply carries.
  EXPECT_EQ(toastText(), "That number is already set up on another Brivo account.");
  EXPECT_EQ(screen->numberField()->text(), "98450 12345");
  click("forward-save");
  EXPECT_EQ(screen->numberText()->text(), "9845012345");
  EXPECT_FALSE(screen->numberField()->isVisibleTo(window.get()));
}

}  // namespace

/*
 * Checks the rules screen: how a decision is drawn as a badge, how the add form saves, and how a
 * delete is confirmed. Each test signs in, opens the screen and works through its widgets, then
 * compares the rows with the requests the fake service received. Held and queued replies expose
 * the states in between, such as a save that is still running or one that is refused.
 */
#include "features/settings/presentation/screens/rules_screen.h"

#include "core/design/pills.h"
#include "settings_fixture.h"

namespace {

class RulesScreenTest : public SettingsFixture {
 protected:
  RulesScreen* screen = nullptr;

  void openScreen() {
    startSignedIn();
    screen = open<RulesScreen>();
  }
  // Uses EXPECT because ASSERT can't be used in a function that returns a value. After a failure
  // the caller may therefore get null.
  AddRuleForm* openForm() {
    click(find("rule-add"));
    finishMotion();
    auto* form = find<AddRuleForm>("add-rule-form");
    EXPECT_TRUE(form && sheet());
    return form;
  }
  QLineEdit* action() const { return find<QLineEdit>("rule-action"); }
};

TEST_F(RulesScreenTest, EachRuleShowsItsDecisionBadgeAndAnUnknownDecisionIsAsk) {
  // Answers the list directly, which allows a decision the client does not know. "maybe" must fall
  // back to ASK, the cautious choice, and not to ALLOW.
  service.on("GET", "/v1/rules", [](const FakeService::Request&) {
    return FakeService::Response::json(200, R"({"items":[
        {"id":"r1","action":"Pay anything over £50","decision":"allow"},
        {"id":"r2","action":"Reply to newsletters","decision":"never"},
        {"id":"r3","action":"Book a table","decision":"maybe"}]})");
  });
  openScreen();
  const QStringList ids = screen->rowIds();
  ASSERT_EQ(ids, QStringList({"r1", "r2", "r3"}));
  QStringList badges;
  for (const QString& id : ids) {
    auto* badge = screen->rowWidget(id)->findChild<DecisionBadge*>();
    ASSERT_TRUE(badge);
    badges << badge->text();
  }
  EXPECT_EQ(badges, QStringList({"ALLOW", "NEVER", "ASK"}));
  const AppPalette palette = AppPalette::of(screen);
  auto* allow = screen->rowWidget("r1")->findChild<DecisionBadge*>();
  EXPECT_EQ(allow->fillColor(), ColorFade::fade(palette.success, 0.14));
  EXPECT_EQ(allow->width(), DecisionBadge::kWidth);
  EXPECT_TRUE(textsIn(screen->rowWidget("r1")).contains("Pay anything over £50"));
}

TEST_F(RulesScreenTest, AddsTheTrimmedActionWithTheChosenDecisionAndEveryFormStartsOnAsk) {
  openScreen();
  auto* form = openForm();
  EXPECT_EQ(form->decision(), RuleDecision::ask);
  // Segment 1 is ask and segment 2 is never, the one clicked further down.
  EXPECT_EQ(form->decisions()->selected(), 1);
  EXPECT_TRUE(action()->hasFocus());
  // Blank: nothing is sent and the button stays.
  type(action(), "   ");
  click(find("rule-save"));
  settle();
  EXPECT_EQ(service.count("POST", "/v1/rules"), 0);
  EXPECT_TRUE(find("rule-save")->isEnabled());

  click(form->decisions()->segment(2));
  EXPECT_EQ(form->decision(), RuleDecision::never);
  type(action(), " Reply to newsletters ");
  click(find("rule-save"));
  ASSERT_TRUE(runUntil([&] { return sheet() == nullptr; }));
  EXPECT_EQ(bodyOf("POST", "/v1/rules").dump(),
            R"({"action":"Reply to newsletters","decision":"never"})");
  settle();
  EXPECT_EQ(screen->rowIds().size(), 1);

  // The last save chose never, so a new form on ask with no text shows that nothing carries over.
  auto* again = openForm();
  EXPECT_EQ(again->decision(), RuleDecision::ask);
  EXPECT_EQ(action()->text(), "");
}

TEST_F(RulesScreenTest, ASaveInFlightIgnoresASecondPressAndAFailureKeepsTheSheet) {
  openScreen();
  auto* form = openForm();
  // Keeps the first save open while the test tries to send a second one.
  service.enqueue("POST", "/v1/rules", held(failure(500, "Rules are read-only.")));
  type(action(), "Pay");
  click(find("rule-save"));
  ASSERT_TRUE(requested("POST", "/v1/rules"));
  EXPECT_TRUE(form->saving());
  EXPECT_EQ(form->saveButton()->label(), "Saving…");
  EXPECT_FALSE(form->saveButton()->isEnabled());
  click(form->saveButton());
  // Return in the field is a second way to save that a disabled button does not block, so the form
  // has to ignore it too. The count of 1 below covers both tries.
  press(action(), Qt::Key_Return);
  service.releaseHeld();
  ASSERT_TRUE(runUntil([&] { return !form->saving(); }));
  EXPECT_EQ(service.count("POST", "/v1/rules"), 1);
  EXPECT_EQ(toastText(), "Rules are read-only.");
  // After a refusal the sheet, the text and the normal button label are all back, so the user can
  // try again.
  EXPECT_TRUE(sheet());
  EXPECT_EQ(action()->text(), "Pay");
  EXPECT_EQ(form->saveButton()->label(), "Save rule");
}

TEST_F(RulesScreenTest, DeleteAsksFirstAndOnlyAYesSendsIt) {
  settings->addRule("Pay anything over £50", "ask");
  openScreen();
  click(find("delete-rule-r1"));
  ASSERT_TRUE(runUntil([&] { return confirmDialog(); }));
  EXPECT_EQ(textsIn(confirmDialog()), QStringList({"Delete this rule?", "Pay anything over £50"}));
  EXPECT_EQ(confirmDialog()->confirmButton()->text(), "Delete");
  EXPECT_EQ(confirmDialog()->confirmColor(), AppPalette::of(screen).danger);
  answer(false);
  // Waits out the whole limit, so a delete sent in spite of the cancel would be counted.
  runUntil([] { return false; }, 50);
  EXPECT_EQ(service.count("DELETE", "/v1/rules/r1"), 0);
  EXPECT_EQ(screen->rowIds(), QStringList({"r1"}));

  click(find("delete-rule-r1"));
  answer(true);
  // The only rule is gone, so the confirmed delete must end in the empty state.
  ASSERT_TRUE(runUntil([&] { return screen->shownState() == "empty"; }));
  EXPECT_EQ(textsIn(find("settings-empty")),
            QStringList({"No rules yet", "Brivo asks before anything irreversible either way."}));
}

}  // namespace

// The import sheet and its steps over the fake service.
#include <QPlainTextEdit>

#include "core/design/pills.h"
#include "core/errors/detach.h"
#include "features/inputs/presentation/widgets/assistant_logo.h"
#include "features/inputs/presentation/widgets/context_import_sheet.h"
#include "features/inputs/presentation/widgets/import_done.h"
#include "features/inputs/presentation/widgets/import_parts.h"
#include "features/inputs/presentation/widgets/paste_step.h"
#include "features/inputs/presentation/widgets/response_field.h"
#include "features/inputs/presentation/widgets/review_step.h"
#include "inputs_fixture.h"

namespace {

using namespace std::chrono_literals;

// Every assistant that names a logo ships it and shows it; only those without one get the robot.
TEST(AssistantLogos, ShowTheirShippedPictureAndTheRobotOnlyWithoutOne) {
  for (const ImportAssistant& assistant : importAssistants()) {
    const AssistantLogo logo(assistant, 40);
    EXPECT_EQ(logo.showsLogo(), assistant.logoAsset.has_value()) << assistant.id.toStdString();
  }
}

class ImportSheet : public InputsFixture {
 protected:
  void SetUp() override {
    startSignedIn();
    window->resize(480, 900);
    window->show();
  }
  // Opens the sheet for an assistant and waits for its hand-off to end.
  ContextImportSheet* openFor(const QString& id) {
    detach(showContextImportSheet(window.get(), *container, assistantFor(id)), "test sheet");
    finishMotion();
    ContextImportSheet* content = nullptr;
    EXPECT_TRUE(runUntil([&] {
      content = window->findChild<ContextImportSheet*>();
      return content && !state().status.isEmpty();
    }));
    settle();
    return content;
  }
  template <class W = QWidget>
  W* named(const QString& name) const {
    for (auto* w : window->findChildren<W*>(name))
      if (w->isVisibleTo(window.get())) return w;
    return nullptr;
  }
};

TEST(ImportWording, PluralsCountThingsAndSecrets) {
  EXPECT_EQ(ImportDone::savedLine(1), "1 thing saved to What Brivo Knows.");
  EXPECT_EQ(ImportDone::savedLine(0), "0 things saved to What Brivo Knows.");
  EXPECT_EQ(ImportDone::savedLine(12), "12 things saved to What Brivo Knows.");
  EXPECT_EQ(ReviewStep::excludedLine(0), std::nullopt);
  EXPECT_EQ(ReviewStep::excludedLine(1), "1 item containing a login or payment secret excluded.");
  EXPECT_EQ(ReviewStep::excludedLine(2), "2 items containing login or payment secrets excluded.");
  EXPECT_EQ(PasteStep::partLabel(0, 1), "Response");
  EXPECT_EQ(PasteStep::partLabel(1, 2), QString::fromUtf8("Response · Part 2"));
  EXPECT_EQ(PasteStep::countLine(12345), "12,345 / 200,000");
}

TEST_F(ImportSheet, TheHandOffCopiesThePromptAndOpensTheAssistant) {
  auto* sheet = openFor("chatgpt");
  ASSERT_TRUE(sheet);
  EXPECT_EQ(clipboard->content, FakeKnowYou::kPrompt);
  EXPECT_EQ(opener->opened, QStringList{*assistantFor("chatgpt").webUrl});
  EXPECT_EQ(named<StyledText>("import-status")->text(),
            "Prompt copied. Paste it into your AI and press Send.");
  EXPECT_EQ(sheet->titleText()->text(), "Bring your context");
  EXPECT_TRUE(named("import-open-assistant"));
  // Without a browser the status points at the button instead.
  opener->answer = false;
  click(named("import-change-assistant"));
  settle();
  EXPECT_EQ(sheet->titleText()->text(), "Where should Brivo learn from?");
  click(named("import-assistant-claude"));
  ASSERT_TRUE(runUntil([&] { return state().assistant.id == "claude"; }));
  settle();
  EXPECT_EQ(named<StyledText>("import-status")->text(),
            "Prompt copied. Use Open assistant below to paste it there.");
}

TEST_F(ImportSheet, OtherAIHasNoAssistantToOpen) {
  openFor("other");
  EXPECT_FALSE(named("import-open-assistant"));
  EXPECT_TRUE(opener->opened.isEmpty());
  EXPECT_TRUE(
      textsIn(sheet()).contains("Copy the response from your other AI and paste it into Brivo."));
  EXPECT_EQ(named<StyledText>("import-status")->text(),
            "Prompt copied. Paste it into the AI you already use and press Send.");
}

TEST_F(ImportSheet, ARestoredDraftKeepsItsPartsThroughTheHandOff) {
  await(store()->write({"gemini", {"Lives in Leeds.", "Has a cat."}}));
  auto* sheet = openFor("claude");
  EXPECT_EQ(state().parts, (QStringList{"Lives in Leeds.", "Has a cat."}));
  EXPECT_EQ(state().assistant.id, "claude");
  auto* paste = sheet->pasteStep();
  ASSERT_TRUE(paste);
  ASSERT_EQ(paste->fields().size(), 2);
  EXPECT_EQ(paste->fields()[1]->text(), "Has a cat.");
  EXPECT_EQ(paste->fields()[1]->labelText()->text(), QString::fromUtf8("Response · Part 2"));
  // The draft is written again with the new assistant.
  clock->advance(ContextImportNotifier::kDraftDelay);
  settle();
  EXPECT_EQ(store()->read()->assistant, "claude");
}

TEST_F(ImportSheet, APromptThatDidNotLoadIsShownWithItsRetry) {
  service.enqueue("GET", "/v1/memories/import/prompt", failure(500, "No prompt today."));
  openFor("chatgpt");
  EXPECT_EQ(state().status, "The prompt couldn't be copied. Copy it from below.");
  EXPECT_FALSE(clipboard->content);
  auto* box = window->findChild<PromptBox*>();
  ASSERT_TRUE(box);
  EXPECT_TRUE(box->failureText()->isVisibleTo(box));
  EXPECT_EQ(box->failureText()->text(), QString::fromUtf8(PromptBox::kLoadFailed));
  click(named("import-prompt-retry"));
  ASSERT_TRUE(runUntil([&] { return container->readState(importPromptProvider).hasValue(); }));
  settle();
  EXPECT_EQ(box->promptText()->toPlainText(), FakeKnowYou::kPrompt);
  EXPECT_FALSE(box->failureText()->isVisibleTo(box));
}

TEST_F(ImportSheet, TheCounterTurnsRedPastTheLimitAndContinueWaitsForThirtyCharacters) {
  auto* sheet = openFor("chatgpt");
  auto* paste = sheet->pasteStep();
  ASSERT_TRUE(paste);
  EXPECT_EQ(paste->counter()->text(), "0 / 200,000");
  EXPECT_FALSE(paste->continueButton()->isEnabled());
  flow().setPart(0, QString(29, 'a'));
  settle();
  EXPECT_FALSE(paste->continueButton()->isEnabled());
  flow().setPart(0, QString(30, 'a'));
  settle();
  EXPECT_TRUE(paste->continueButton()->isEnabled());
  EXPECT_EQ(paste->counter()->currentColor(), AppPalette::light().muted);
  flow().setPart(0, QString(kMaxImportChars + 1, 'a'));
  settle();
  EXPECT_EQ(paste->counter()->text(), "200,001 / 200,000");
  EXPECT_EQ(paste->counter()->currentColor(), AppPalette::light().danger);
  EXPECT_FALSE(paste->continueButton()->isEnabled());
}

TEST_F(ImportSheet, PastingFromTheClipboardAndAnotherPart) {
  auto* sheet = openFor("chatgpt");
  clipboard->content = answer();
  click(named("import-paste-response"));
  ASSERT_TRUE(runUntil([&] { return state().parts == QStringList{answer()}; }));
  settle();
  EXPECT_EQ(sheet->pasteStep()->fields()[0]->text(), answer());
  // A clipboard that cannot be read pastes nothing.
  clipboard->refuseReads = true;
  click(named("import-paste-response"));
  runUntil([] { return false; }, 50);
  EXPECT_EQ(state().parts, QStringList{answer()});
  click(named("import-add-part"));
  settle();
  ASSERT_EQ(sheet->pasteStep()->fields().size(), 2);
  EXPECT_EQ(sheet->pasteStep()->fields()[0]->labelText()->text(),
            QString::fromUtf8("Response · Part 1"));
}

TEST_F(ImportSheet, TheReviewCountsFactsAndDefaultsConflictsToKeepingWhatIsKnown) {
  settings->addMemory("I'm vegetarian.");
  auto* content = openFor("chatgpt");
  flow().setPart(0, answer());
  click(named("import-continue"));
  ASSERT_TRUE(runUntil([&] { return state().stage == ImportStage::review; }));
  settle();
  ASSERT_TRUE(content->reviewStep());
  EXPECT_EQ(named<ChipPill>("import-found")->label(), "7 things found");
  EXPECT_EQ(named<ChipPill>("import-selected")->label(), "0 selected");
  EXPECT_TRUE(named<ChipPill>("import-conflict-f6-keepExisting")->isSelected());
  EXPECT_FALSE(named<ChipPill>("import-conflict-f6-useImported")->isSelected());
  // A confirmed, plain fact asks for no approval.
  EXPECT_FALSE(named("import-sensitive-f1"));
  EXPECT_FALSE(named("import-confirm-f1"));
  EXPECT_TRUE(named("import-sensitive-f4"));
  EXPECT_TRUE(named("import-confirm-f3"));
  EXPECT_TRUE(textsIn(content).contains("2 items containing login or payment secrets excluded."));
  EXPECT_FALSE(named<InkPill>("import-save")->isEnabled());
  click(named("import-select-safe"));
  settle();
  EXPECT_EQ(named<ChipPill>("import-selected")->label(), "2 selected");
  click(named("import-conflict-f6-useImported"));
  settle();
  EXPECT_EQ(state().choices["f6"].conflict, ConflictChoice::useImported);
  // Approving the sensitive detail ticks it too.
  click(named<ApprovalRow>("import-sensitive-f4"));
  settle();
  EXPECT_TRUE(state().choices["f4"].selected);
  EXPECT_EQ(named<ChipPill>("import-selected")->label(), "3 selected");
  click(named("import-save"));
  ASSERT_TRUE(runUntil([&] { return state().stage == ImportStage::done; }));
  settle();
  EXPECT_EQ(named<StyledText>("import-saved")->text(), "3 things saved to What Brivo Knows.");
  click(named("import-done"));
  finishMotion();
  EXPECT_FALSE(sheet());
}

}  // namespace

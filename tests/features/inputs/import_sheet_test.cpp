// The import sheet and its steps over the fake service.
#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <algorithm>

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

// Every assistant that names a logo ships it and shows it; only those without one get the robot.
TEST(AssistantLogos, ShowTheirShippedPictureAndTheRobotOnlyWithoutOne) {
  // Walks the whole table, so an entry whose named picture cannot be shown fails here under its
  // own id.
  for (const ImportAssistant& assistant : importAssistants()) {
    const AssistantLogo logo(assistant, 40);
    EXPECT_EQ(logo.showsLogo(), assistant.logoAsset.has_value()) << assistant.id.toStdString();
  }
}

// Opens the real sheet in a window over the fixture's fakes. Tests act through clicks or the flow,
// let the work settle, then compare the state with what the widgets show.
class ImportSheet : public InputsFixture {
 protected:
  void SetUp() override {
    startSignedIn();
    window->resize(480, 900);
    window->show();
  }
  // Opens the sheet for an assistant and waits for its hand-off to end.
  ContextImportSheet* openFor(const QString& id) {
    // Not awaited, because the test has to carry on while the sheet is open.
    detach(showContextImportSheet(window.get(), *container, assistantFor(id)), "test sheet");
    finishMotion();
    ContextImportSheet* content = nullptr;
    // A status that is no longer empty marks the end of the hand-off. The check is not fatal,
    // since gtest's ASSERT macros need a function returning void; the result can therefore be
    // null, and tests that use it assert it first.
    EXPECT_TRUE(runUntil([&] {
      content = window->findChild<ContextImportSheet*>();
      return content && !state().status.isEmpty();
    }));
    settle();
    return content;
  }
  template <class W = QWidget>
  W* named(const QString& name) const {
    // Skips hidden widgets of the same name and returns null when none is visible, which is how
    // the tests check that something is not offered. Visibility is relative to the window, so a
    // widget merely scrolled out of view still counts.
    for (auto* w : window->findChildren<W*>(name))
      if (w->isVisibleTo(window.get())) return w;
    return nullptr;
  }
};

TEST(ImportWording, PluralsCountThingsAndSecrets) {
  EXPECT_EQ(ImportDone::savedLine(1), "1 thing saved to What Brivo Knows.");
  EXPECT_EQ(ImportDone::savedLine(0), "0 things saved to What Brivo Knows.");
  EXPECT_EQ(ImportDone::savedLine(12), "12 things saved to What Brivo Knows.");
  // Zero gives no line at all, whereas the saved line above does have a wording for zero.
  EXPECT_EQ(ReviewStep::excludedLine(0), std::nullopt);
  EXPECT_EQ(ReviewStep::excludedLine(1), "1 item containing a login or payment secret excluded.");
  EXPECT_EQ(ReviewStep::excludedLine(2), "2 items containing login or payment secrets excluded.");
  // Takes a zero-based index and the number of parts. A lone part gets no number; index 1 of 2
  // reads as Part 2.
  EXPECT_EQ(PasteStep::partLabel(0, 1), "Response");
  EXPECT_EQ(PasteStep::partLabel(1, 2), QString::fromUtf8("Response · Part 2"));
  EXPECT_EQ(PasteStep::countLine(12345), "12,345 / 200,000");
}

TEST_F(ImportSheet, TheHandOffCopiesThePromptAndOpensTheAssistant) {
  auto* sheet = openFor("chatgpt");
  ASSERT_TRUE(sheet);
  EXPECT_EQ(clipboard->content, FakeKnowYou::kPrompt);
  // Compares the whole list, so opening the page twice would fail as well.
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
  // The click only starts the switch. Waiting for the new assistant first keeps the status check
  // below from reading the old hand-off's text.
  ASSERT_TRUE(runUntil([&] { return state().assistant.id == "claude"; }));
  settle();
  EXPECT_EQ(named<StyledText>("import-status")->text(),
            "Prompt copied. Use Open assistant below to paste it there.");
}

TEST_F(ImportSheet, OtherAIHasNoAssistantToOpen) {
  openFor("other");
  // This entry has no web address, so there is neither a button nor an automatic opening. The
  // prompt is still copied, and the wording changes to suit.
  EXPECT_FALSE(named("import-open-assistant"));
  EXPECT_TRUE(opener->opened.isEmpty());
  EXPECT_TRUE(
      textsIn(sheet()).contains("Copy the response from your other AI and paste it into Brivo."));
  EXPECT_EQ(named<StyledText>("import-status")->text(),
            "Prompt copied. Paste it into the AI you already use and press Send.");
}

TEST_F(ImportSheet, ARestoredDraftKeepsItsPartsThroughTheHandOff) {
  // Stored under another assistant than the one opened next, and before the sheet exists, so it
  // shows which half of the draft wins: the parts are restored, the assistant is the one just
  // chosen.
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
  // Queued before the sheet opens, since the hand-off asks for the prompt on opening. Only one
  // failure is queued, so the retry further down gets the normal answer.
  service.enqueue("GET", "/v1/memories/import/prompt", failure(500, "No prompt today."));
  openFor("chatgpt");
  EXPECT_EQ(state().status, "The prompt couldn't be copied. Copy it from below.");
  // A failed load leaves the clipboard alone rather than overwriting it with an empty text.
  EXPECT_FALSE(clipboard->content);
  auto* box = window->findChild<PromptBox*>();
  ASSERT_TRUE(box);
  EXPECT_TRUE(box->failureText()->isVisibleTo(box));
  EXPECT_EQ(box->failureText()->text(), QString::fromUtf8(PromptBox::kLoadFailed));
  click(named("import-prompt-retry"));
  // Waits on the provider rather than the widget, then settles so the box can show the new value.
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
  // Goes through the flow rather than the editor, so the widgets have to follow a change of state
  // they did not start.
  flow().setPart(0, QString(29, 'a'));
  settle();
  EXPECT_FALSE(paste->continueButton()->isEnabled());
  flow().setPart(0, QString(30, 'a'));
  settle();
  EXPECT_TRUE(paste->continueButton()->isEnabled());
  EXPECT_EQ(paste->counter()->currentColor(), AppPalette::light().muted);
  // One past the reading limit is kept and counted in full, because parts are only cut at the
  // higher cap for kept text. The user sees how far over the paste is and can shorten it.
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
  // The clipboard is read asynchronously, so the parts change some time after the click.
  ASSERT_TRUE(runUntil([&] { return state().parts == QStringList{answer()}; }));
  settle();
  EXPECT_EQ(sheet->pasteStep()->fields()[0]->text(), answer());
  // A clipboard that cannot be read pastes nothing.
  clipboard->refuseReads = true;
  click(named("import-paste-response"));
  // The condition is never met on purpose: the loop runs for its whole limit, giving a wrong paste
  // time to show up. The result is ignored for the same reason.
  runUntil([] { return false; }, 50);
  EXPECT_EQ(state().parts, QStringList{answer()});
  click(named("import-add-part"));
  settle();
  ASSERT_EQ(sheet->pasteStep()->fields().size(), 2);
  // Adding a second part also renames the first, from "Response" to a numbered label.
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
  // With nothing selected there is nothing to save, so the button stays off.
  EXPECT_FALSE(named<InkPill>("import-save")->isEnabled());
  click(named("import-select-safe"));
  settle();
  // The sensitive f4, the unconfirmed f3 and the conflicting f6 all need an answer of their own
  // and are not ticked by this button.
  EXPECT_EQ(named<ChipPill>("import-selected")->label(), "2 selected");
  click(named("import-conflict-f6-useImported"));
  settle();
  EXPECT_EQ(state().choices["f6"].conflict, ConflictChoice::useImported);
  // Approving the sensitive detail ticks it too.
  click(named<ApprovalRow>("import-sensitive-f4"));
  settle();
  EXPECT_TRUE(state().choices["f4"].selected);
  // Two facts were answered since the last count, yet it rises by one.
  EXPECT_EQ(named<ChipPill>("import-selected")->label(), "3 selected");
  click(named("import-save"));
  // Saving has to finish before the closing line exists; its count matches the number last shown
  // as selected.
  ASSERT_TRUE(runUntil([&] { return state().stage == ImportStage::done; }));
  settle();
  EXPECT_EQ(named<StyledText>("import-saved")->text(), "3 things saved to What Brivo Knows.");
  click(named("import-done"));
  // The sheet leaves with an animation, so it is gone only once that has ended.
  finishMotion();
  EXPECT_FALSE(sheet());
}

// ---- Ctrl+V into a part

// Text of the given length in lines, as an answer is.
QString answerText(qsizetype length) {
  // Each 80th character is a newline, giving lines of 79 letters, and the result has exactly the
  // asked length. Splitting it up spares the editor one enormous paragraph.
  QString text;
  text.reserve(length);
  while (text.size() < length) text += (text.size() % 80 == 79) ? QChar('\n') : QChar('a');
  return text;
}

struct KeyPasteCase {
  const char* name;
  QStringList parts;          // before the paste
  int into = 0;               // the part pasted into
  qsizetype selectFrom = -1;  // the selection the paste replaces; -1: the cursor at the end
  qsizetype selectTo = -1;
  QString pasted;
  qsizetype kept = 0;  // how much of the paste the part keeps
};

std::vector<KeyPasteCase> keyPasteCases() {
  const qsizetype full = kMaxKeptImportChars;
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
  // Each kept value is the cap less what stays in the parts. Replacing 10 selected characters in a
  // part 10 short of the cap frees 10 + 10 = 20. Beside a part of 100,000, the newline takes one
  // more. In the last case 11 units are free: ten letters fit, the emoji needs two and is dropped
  // whole, and the "bb" after it is not pulled forward to fill the gap.
  return {
      {.name = "IntoAnEmptyPart",
       .parts = {QString()},
       .pasted = answerText(full + 50000),
       .kept = full},
      {.name = "BesideAnotherPart",
       .parts = {answerText(100000), QString()},
       .into = 1,
       .pasted = answerText(full),
       // The other part and the newline between them.
       .kept = full - 100001},
      {.name = "OverASelection",
       .parts = {answerText(full - 10)},
       .selectFrom = 100,
       .selectTo = 110,
       .pasted = answerText(500),
       .kept = 20},
      {.name = "IntoAFullPart", .parts = {answerText(full)}, .pasted = "more", .kept = 0},
      {.name = "NeverHalfACharacter",
       .parts = {answerText(full - 11)},
       .pasted = QString(10, 'b') + emoji + "bb",
       .kept = 10},
  };
}

// ImportSheet is already a complete fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ImportKeyPaste : public ImportSheet, public ::testing::WithParamInterface<KeyPasteCase> {
 protected:
  void TearDown() override {
    // These cases use the application's real clipboard, not the fixture's fake one, and its
    // content would otherwise outlast the test.
    QGuiApplication::clipboard()->clear();
    ImportSheet::TearDown();
  }
};

// A paste with the keys is cut to the part's room before the editor takes it, as the Paste
// button's is: the editor inserted and laid out the whole clipboard (a window held for seconds by
// a large one) and the part was cut back only after.
TEST_P(ImportKeyPaste, TakesOnlyWhatThePartKeeps) {
  const KeyPasteCase& paste = GetParam();
  auto* sheet = openFor("chatgpt");
  ASSERT_TRUE(sheet);
  for (int i = 0; i < paste.parts.size(); ++i) {
    // The sheet starts with one part, so only the later ones have to be added before they can be
    // set.
    if (i > 0) flow().addPart();
    flow().setPart(i, paste.parts[i]);
  }
  settle();
  // Makes sure the starting text was not cut on its way in; the positions and expected lengths
  // below rely on it.
  ASSERT_EQ(state().parts, paste.parts);
  QPlainTextEdit* editor = sheet->pasteStep()->fields()[paste.into]->editor();
  const QString before = paste.parts[paste.into];
  // With -1 both ends fall on the length of the text, which makes an empty selection at the end: a
  // plain insertion.
  const qsizetype from = paste.selectFrom < 0 ? before.size() : paste.selectFrom;
  const qsizetype to = paste.selectTo < 0 ? before.size() : paste.selectTo;
  QTextCursor cursor = editor->textCursor();
  cursor.setPosition(int(from));
  cursor.setPosition(int(to), QTextCursor::KeepAnchor);
  // textCursor() returns a copy, so the selection has no effect until it is set back.
  editor->setTextCursor(cursor);
  // What the editor took in at any one change, seen as it happens: the field sets the part's text
  // again from within a change.
  int added = 0;
  QObject::connect(editor->document(), &QTextDocument::contentsChange, editor,
                   [&added](int, int, int taken) { added = std::max(added, taken); });
  QGuiApplication::clipboard()->setText(paste.pasted);
  editor->setFocus();
  QTest::keySequence(editor, QKeySequence::Paste);
  settle();

  // For the selection case: 100 characters before it, 20 pasted, then everything from position 110
  // on, which comes to exactly the cap.
  const QString expected = before.left(from) + paste.pasted.left(paste.kept) + before.mid(to);
  // The sizes are compared first, so a wrong cut shows as two short numbers beside the very long
  // texts.
  EXPECT_EQ(state().parts[paste.into].size(), expected.size());
  EXPECT_EQ(state().parts[paste.into], expected);
  // The editor and the state must agree, or the next edit would start from text the flow does not
  // hold.
  EXPECT_EQ(editor->toPlainText(), expected);
  // A change at the end of the text counts the closing paragraph too.
  EXPECT_LE(added, paste.kept + 1);
}

// The case names become part of the test names, where gtest accepts only letters, digits and
// underscores; that is why this table's names have no spaces.
INSTANTIATE_TEST_SUITE_P(Pastes, ImportKeyPaste, ::testing::ValuesIn(keyPasteCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

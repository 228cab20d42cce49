// The context import's flow over the fake service: the device draft, the review and the save.
#include <QFileInfo>
#include <QSettings>

#include "core/di/work_pool.h"
#include "core/errors/app_exception.h"
#include "core/utils/log.h"
#include "held_pool.h"
#include "inputs_fixture.h"

namespace {

// Drives the flow through its notifier, without widgets. A draft is written in two steps, first a
// delay on the test's clock and then a job on the work pool, so tests move the clock for the one
// and run the event loop for the other.
class ContextImportFlow : public InputsFixture {
 protected:
  void SetUp() override { startSignedIn(); }

  // Pastes a readable answer and lets the draft be written.
  void pasteAnswer() {
    flow().paste(answer());
    draftWritten();
  }
  // Lets the pending draft be written on the work pool and the note say so.
  void draftWritten() {
    // Moving the clock only starts the write. The loop then waits for the note to leave
    // kDraftSaving, not for a success, so this also works when the write fails.
    clock->advance(ContextImportNotifier::kDraftDelay);
    ASSERT_TRUE(runUntil([&] { return state().draftNote != ContextImportNotifier::kDraftSaving; }));
  }
  // Brings the flow to the review stage. An ASSERT in a helper leaves only the helper, so callers
  // wrap this in ASSERT_NO_FATAL_FAILURE to stop the test as well.
  void reviewed() {
    flow().alreadyHaveResponse();
    pasteAnswer();
    await(flow().read());
    ASSERT_EQ(state().stage, ImportStage::review) << state().error.value_or("").toStdString();
  }
};

// The draft is stored before the flow is first read, because a draft is taken up when the flow
// opens. Closing it lets the second draft be loaded the same way.
TEST_F(ContextImportFlow, ADraftOfBlankPartsStartsAtTheGrid) {
  await(store()->write({"claude", {"  ", "\n"}}));
  EXPECT_EQ(state().stage, ImportStage::pick);
  // Parts of nothing but white space count as no draft, so the stored assistant isn't taken over
  // either.
  EXPECT_EQ(state().assistant, otherAssistant());
  closeFlow();
  await(store()->write({"no-such-assistant", {"", "Lives in Leeds."}}));
  EXPECT_EQ(state().stage, ImportStage::paste);
  // An unknown assistant falls back to the general one, and the text is kept. The empty first part
  // stays too, since another part has words.
  EXPECT_EQ(state().assistant.name, "Other AI");
  EXPECT_EQ(state().parts, (QStringList{"", "Lives in Leeds."}));
  EXPECT_EQ(state().draftNote, "Draft saved on this device");
}

TEST_F(ContextImportFlow, TheDraftIsWrittenHalfASecondAfterTheLastChange) {
  using namespace std::chrono_literals;
  // The two flags say whether the prompt was copied and whether the assistant was opened.
  flow().choose(assistantFor("claude"), true, true);
  flow().setPart(0, "first");
  clock->advance(400ms);
  // Comes at 400 ms and starts the half second again: nothing is stored at 800 ms, and the write
  // is due at 900. Counted from the first edit it would have been due at 500.
  flow().setPart(0, "first words");
  EXPECT_EQ(state().draftNote, QString::fromUtf8("Saving draft…"));
  clock->advance(400ms);
  EXPECT_FALSE(store()->read());
  clock->advance(100ms);
  ASSERT_TRUE(runUntil([&] { return state().draftNote == "Draft saved on this device"; }));
  // Only the last text is stored; the first edit never got a write of its own.
  EXPECT_EQ(store()->read(), (ImportDraft{"claude", {"first words"}}));
}

TEST_F(ContextImportFlow, ClosingWithinHalfASecondStillWritesTheDraft) {
  using namespace std::chrono_literals;
  flow().paste("typed just before closing");
  clock->advance(100ms);
  // The write is still 400 ms away, so closing must not drop it with the flow: it has to be done
  // at once.
  closeFlow();
  // No assistant was chosen, so the draft is stored under "other".
  EXPECT_EQ(store()->read(), (ImportDraft{"other", {"typed just before closing"}}));
  // Opened again, the paste is there.
  EXPECT_EQ(state().stage, ImportStage::paste);
  EXPECT_EQ(state().parts, QStringList{"typed just before closing"});
}

TEST_F(ContextImportFlow, AFailedWriteSaysTheDraftWasNotSaved) {
  // The draft folder's place is taken by a file: nothing can be written there.
  ASSERT_TRUE(QDir(drafts.path()).removeRecursively());
  QFile blocker(drafts.path());
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  LogCapture log;
  flow().paste(answer());
  draftWritten();
  EXPECT_EQ(state().draftNote, "Draft not saved on this device");
  EXPECT_TRUE(log.contains("import draft not saved: "));
  // The log may say why the write failed, but the pasted text must not get into it.
  for (const QString& line : log.lines())
    EXPECT_FALSE(line.contains("Leeds")) << line.toStdString();
  blocker.remove();
}

TEST_F(ContextImportFlow, ThePasteFillsTheEmptyPartThenAddsPartsUpToThirty) {
  // A blank paste changes nothing, so it doesn't ask for a draft to be written either.
  flow().paste("   ");
  EXPECT_EQ(state().parts, QStringList{""});
  EXPECT_FALSE(flow().draftPending());
  flow().paste("one");
  EXPECT_EQ(state().parts, QStringList{"one"});
  // The first part is filled by now, so this paste opens a second one.
  flow().paste("two");
  EXPECT_EQ(state().parts, (QStringList{"one", "two"}));
  while (state().parts.size() < kMaxImportParts) flow().addPart();
  const QStringList full = state().parts;
  flow().addPart();
  // With every part in use, neither a new part nor a paste changes the list.
  flow().paste("thirty-first");
  EXPECT_EQ(state().parts, full);
  // The paste still asks for the draft to be written.
  EXPECT_TRUE(flow().draftPending());
}

// Keeping a little more than the limit is what lets the flow still tell that a paste is too long,
// without holding all of it in memory or in the draft.
TEST_F(ContextImportFlow, APasteOfAnySizeKeepsOnlyACharacterPastTheLimit) {
  flow().alreadyHaveResponse();
  flow().paste(QString(3 * kMaxImportChars, 'a'));
  ASSERT_EQ(state().parts.size(), 1);
  EXPECT_EQ(state().parts[0].size(), kMaxKeptImportChars);
  // Over the limit: the counter turns and the paste cannot be read.
  EXPECT_GT(pastedLength(state().parts), kMaxImportChars);
  EXPECT_FALSE(canReadParts(state().parts));
  // Typing on, or pasting more, adds nothing; an edit that shortens the part is kept.
  flow().setPart(0, state().parts[0] + "more");
  EXPECT_EQ(state().parts[0].size(), kMaxKeptImportChars);
  // There is no room left at all, so not even an empty part is added.
  flow().paste("another part");
  EXPECT_EQ(state().parts.size(), 1);
  // Exactly the limit can still be read; only what goes past it is refused.
  flow().setPart(0, QString(kMaxImportChars, 'a'));
  EXPECT_TRUE(canReadParts(state().parts));
  // The draft holds what is kept, never the whole paste.
  flow().setPart(0, QString(kMaxImportChars * 2, 'b'));
  draftWritten();
  closeFlow();
  // Read from the store after closing, so this checks what was written and not what the flow held.
  const std::optional<ImportDraft> stored = store()->read();
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->parts.size(), 1);
  EXPECT_EQ(stored->parts[0].size(), kMaxKeptImportChars);
}

TEST_F(ContextImportFlow, ADraftStoredOverTheCapComesBackCapped) {
  await(store()->write({"claude", {QString(kMaxImportChars, 'a'), QString(50, 'b'), "c"}}));
  EXPECT_EQ(state().stage, ImportStage::paste);
  // The cap covers the parts together. The first one uses up the limit, the second loses its text
  // and the third is dropped.
  EXPECT_EQ(state().parts, (QStringList{QString(kMaxImportChars, 'a'), ""}));
  // The second part is empty, yet the length is above the limit: the join between two parts counts
  // as well.
  EXPECT_EQ(pastedLength(state().parts), kMaxKeptImportChars);
}

TEST_F(ContextImportFlow, AddingAPartWaitsForTheNextEditToWriteTheDraft) {
  pasteAnswer();
  flow().addPart();
  // An empty part holds nothing worth storing; pasteAnswer() has already had the earlier text
  // written.
  EXPECT_FALSE(flow().draftPending());
  flow().setPart(1, "more");
  // There is no part 7, so the edit is ignored and the list doesn't grow to reach it.
  flow().setPart(7, "nowhere");
  EXPECT_EQ(state().parts, (QStringList{answer(), "more"}));
  EXPECT_TRUE(flow().draftPending());
}

TEST_F(ContextImportFlow, ReadingNeedsThirtyCharactersAndKeepsThePartsOnFailure) {
  using namespace std::chrono_literals;
  flow().alreadyHaveResponse();
  // One character short of the least that is read, so read() ends without sending a request.
  flow().paste(QString(29, 'a'));
  await(flow().read());
  EXPECT_EQ(service.count("POST", "/v1/memories/import/review"), 0);
  flow().setPart(0, answer());
  service.enqueue("POST", "/v1/memories/import/review", failure(503, "The reader is busy."));
  // The clock is moved while waiting, so that any wait on it inside the call can end.
  await(flow().read(), [&] { clock->advance(1s); });
  EXPECT_EQ(state().stage, ImportStage::paste);
  EXPECT_EQ(state().parts, QStringList{answer()});
  EXPECT_FALSE(state().busy);
  // The service's message is kept, and the words about the draft are added at its end.
  EXPECT_TRUE(state().error->endsWith(" Your draft is safe.")) << state().error->toStdString();
}

TEST_F(ContextImportFlow, AnAnswerWithNothingPersonalStaysOnThePaste) {
  flow().alreadyHaveResponse();
  flow().paste(answer() + " " + FakeKnowYou::kNothingPersonal);
  await(flow().read());
  EXPECT_EQ(state().stage, ImportStage::paste);
  // An answer without personal facts is told as an error beside the paste, not shown as an empty
  // review.
  EXPECT_EQ(state().error, ContextImportNotifier::kNothingFound);
}

TEST_F(ContextImportFlow, ReviewSendsTheAssistantAndTheJoinedTrimmedParts) {
  flow().choose(assistantFor("gemini"), true, false);
  // The spaces, the line break and the part left empty below are there to go: each part is
  // trimmed, blank ones are skipped, and the rest is joined with an empty line between.
  flow().setPart(0, "  " + answer() + "\n");
  flow().addPart();
  flow().addPart();
  flow().setPart(2, " second part ");
  await(flow().read());
  const auto requests = service.requestsTo("POST", "/v1/memories/import/review");
  ASSERT_EQ(requests.size(), 1u);
  const auto body = FakeKnowYou::Json::parse(requests[0].body);
  EXPECT_EQ(body["source"], "gemini");
  EXPECT_EQ(QString::fromStdString(body["text"].get<std::string>()), answer() + "\n\nsecond part");
  EXPECT_EQ(state().stage, ImportStage::review);
  // Every fact starts unticked, with its own text.
  const ContextImportState reviewed = state();
  // The choices are looked up by the fact's id, so each fact has to have an entry before the user
  // touches it.
  for (const ReviewItem& item : reviewed.review->items)
    EXPECT_EQ(reviewed.choices[item.id], ReviewChoice::defaultFor(item));
}

TEST_F(ContextImportFlow, ChoicesChangeOnlyForKnownFactsAndApprovalTicksTheFact) {
  ASSERT_NO_FATAL_FAILURE(reviewed());
  flow().approveSensitive("f4", true);
  EXPECT_TRUE(state().choices["f4"].selected);
  // Taking the approval back also takes the tick, so a sensitive fact can't stay selected without
  // approval.
  flow().approveSensitive("f4", false);
  EXPECT_FALSE(state().choices["f4"].selected);
  const ReviewChoices before = state().choices;
  flow().select("no-such-fact", true);
  // An unknown id must not add an entry either; the comparison covers the whole map.
  EXPECT_EQ(state().choices, before);
  // A review belongs to the text it was made from, so going back drops it together with its
  // choices.
  flow().backToPaste();
  EXPECT_TRUE(state().choices.isEmpty());
  EXPECT_FALSE(state().review);
}

TEST_F(ContextImportFlow, NothingApprovedMeansNoSave) {
  ASSERT_NO_FATAL_FAILURE(reviewed());
  // A tick alone doesn't make an inferred fact approved, so save() has nothing to send and leaves
  // the stage as it is.
  flow().select("f3", true);  // inferred, not confirmed
  await(flow().save());
  EXPECT_EQ(service.count("POST", "/v1/memories/import/save"), 0);
  EXPECT_EQ(state().stage, ImportStage::review);
}

TEST_F(ContextImportFlow, ASaveClearsTheDraftAndReloadsMemoriesAndProfile) {
  settings->addMemory("I'm vegetarian.");
  // Both providers are kept alive and the profile is loaded first, so that the later request for
  // it can only be a reload.
  kept.push_back(container->keep(memoriesProvider));
  kept.push_back(container->keep(profileProvider));
  ASSERT_TRUE(runUntil([&] { return container->readState(profileProvider).hasValue(); }));
  ASSERT_NO_FATAL_FAILURE(reviewed());
  ASSERT_TRUE(QFileInfo::exists(draftPath()));
  flow().select("f1", true);
  flow().select("f6", true);
  // The fact contradicts the memory added above. Choosing the imported one sends that memory's id
  // as "replaces", while "f1" goes without the key.
  flow().resolve("f6", ConflictChoice::useImported);
  // Counted just before the save, so only requests caused by it raise the number.
  const int before = service.count("GET", "/v1/me/profile");
  await(flow().save());
  const auto body =
      FakeKnowYou::Json::parse(service.requestsTo("POST", "/v1/memories/import/save")[0].body);
  EXPECT_EQ(body["facts"].size(), 2u);
  EXPECT_FALSE(body["facts"][0].contains("replaces"));
  EXPECT_EQ(body["facts"][1]["replaces"], "m1");
  EXPECT_EQ(state().stage, ImportStage::done);
  EXPECT_EQ(state().saved, 2);
  EXPECT_EQ(state().parts, QStringList{""});
  EXPECT_FALSE(QFileInfo::exists(draftPath()));
  ASSERT_TRUE(runUntil([&] {
    const auto memories = container->readState(memoriesProvider);
    // One memory was there and two facts were saved, but one of them takes the old memory's place:
    // 1 + 2 - 1 = 2.
    return memories.hasValue() && memories.value().size() == 2;
  }));
  EXPECT_TRUE(runUntil([&] { return service.count("GET", "/v1/me/profile") > before; }));
  // Opened again, the flow starts at the grid.
  closeFlow();
  EXPECT_EQ(state().stage, ImportStage::pick);
}

TEST_F(ContextImportFlow, AFailedSaveKeepsTheReviewAndSaysWhyNothingDoubles) {
  ASSERT_NO_FATAL_FAILURE(reviewed());
  flow().select("f1", true);
  service.enqueue("POST", "/v1/memories/import/save", failure(500, "Saving broke."));
  await(flow().save());
  EXPECT_EQ(state().stage, ImportStage::review);
  EXPECT_TRUE(state().choices["f1"].selected);
  // The service's message comes first, then the promise that trying again is harmless.
  EXPECT_EQ(state().error, "Saving broke. Try again: anything already saved won't be added twice.");
  EXPECT_TRUE(QFileInfo::exists(draftPath()));
}

TEST_F(ContextImportFlow, AReviewOutlivesTheClosedSheet) {
  pasteAnswer();
  service.enqueue("POST", "/v1/memories/import/review",
                  held(FakeService::Response::json(200, R"({"items":[]})")));
  // Not awaited yet: the answer is held, so the read is still running when the sheet closes.
  auto reading = flow().read();
  ASSERT_TRUE(runUntil([&] { return service.count("POST", "/v1/memories/import/review") == 1; }));
  closeFlow();
  // Nothing shows the flow any more, yet the running read keeps its provider until the answer is
  // in. Afterwards it goes.
  EXPECT_TRUE(container->exists(contextImportProvider));
  service.releaseHeld();
  await(std::move(reading));
  settle();
  EXPECT_FALSE(container->exists(contextImportProvider));
}

TEST_F(ContextImportFlow, ClearingTheInputRemovesTheDraftAndCancelsTheWrite) {
  using namespace std::chrono_literals;
  pasteAnswer();
  // Starts a new half second, so a write is waiting when the input is cleared. Without the cancel,
  // the second that passes below would bring the draft back.
  flow().setPart(0, "changed");
  await(flow().clearInput());
  clock->advance(1s);
  settle();
  EXPECT_FALSE(store()->read());
  EXPECT_EQ(state().parts, QStringList{""});
  EXPECT_EQ(state().draftNote, "Pasted draft cleared");
}

TEST_F(ContextImportFlow, StatusLinesSayHowTheHandOffWent) {
  struct Case {
    QString assistant;
    bool copied;
    bool opened;
    QString status;
  };
  // A failed copy decides the text even if the assistant was opened, as the last row shows.
  // "other" has no page to open and gets words of its own.
  const Case cases[] = {
      {"other", true, false, "Prompt copied. Paste it into the AI you already use and press Send."},
      {"claude", true, true, "Prompt copied. Paste it into your AI and press Send."},
      {"claude", true, false, "Prompt copied. Use Open assistant below to paste it there."},
      {"claude", false, true, "The prompt couldn't be copied. Copy it from below."},
  };
  for (const Case& c : cases) {
    flow().choose(assistantFor(c.assistant), c.copied, c.opened);
    EXPECT_EQ(state().status, c.status) << c.assistant.toStdString();
    // The prompt is shown for copying by hand only when the copy failed.
    EXPECT_EQ(state().showPrompt, !c.copied);
  }
}

TEST_F(ContextImportFlow, TheDraftLivesInAPrivateFileAndNotInThePreferences) {
  using namespace std::chrono_literals;
  pasteAnswer();
  const QFileInfo file(draftPath());
  ASSERT_TRUE(file.exists());
  // Every right of the group and of others. The file must have none of them, nor be executable for
  // its owner; the folders are checked without the owner's execute right, which is needed to enter
  // them.
  const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                      QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
  EXPECT_EQ(file.permissions() & (others | QFileDevice::ExeOwner), QFileDevice::Permissions());
  EXPECT_TRUE(file.permissions() & QFileDevice::ReadOwner);
  EXPECT_TRUE(file.permissions() & QFileDevice::WriteOwner);
  EXPECT_EQ(QFileInfo(file.path()).permissions() & others, QFileDevice::Permissions());
  EXPECT_EQ(QFileInfo(drafts.path()).permissions() & others, QFileDevice::Permissions());
  for (const QString& key : prefs->keys())
    EXPECT_FALSE(prefs->value(key).toString().contains("Leeds")) << key.toStdString();
  // The wipe of a leaving user takes it.
  await(container->read(accountActionsProvider)->signOut(), [&] { clock->advance(1s); });
  // The static exists() asks the disk again, where the QFileInfo made earlier may answer from its
  // cache. The file's folder has to go as well.
  EXPECT_FALSE(QFileInfo::exists(file.filePath()));
  EXPECT_FALSE(QFileInfo::exists(file.path()));
}

TEST_F(ContextImportFlow, AnUnreadableDraftIsLoggedWithoutItsText) {
  pasteAnswer();
  QFile file(draftPath());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // Breaks off in the middle of a string, so the parser fails right where the user's text stands.
  file.write("{\"assistant\":\"claude\",\"parts\":[\"my card is 4111 1111");
  file.close();
  LogCapture log;
  EXPECT_FALSE(store()->read());
  ASSERT_TRUE(log.contains("import draft unreadable: not JSON"));
  for (const QString& line : log.lines()) EXPECT_FALSE(line.contains("4111")) << line.toStdString();
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // Valid JSON this time, but a list: it gets past the parser and is refused for its shape, with a
  // message of its own.
  file.write("[\"4111 1111\"]");
  file.close();
  EXPECT_FALSE(store()->read());
  EXPECT_TRUE(log.contains("import draft unreadable: not an object"));
}

// The draft's writes on a pool the test holds.
class ContextImportDraftPool : public InputsFixture {
 protected:
  HeldPool pool;
  // The held pool takes the place of the usual one, so a test decides when the jobs run.
  void SetUp() override { startSignedIn({bind(workPoolProvider, pool.pool)}); }
  void TearDown() override {
    // Lets waiting jobs go before the base class takes things down, also when a test stopped early
    // with the pool still held.
    pool.letGo();
    InputsFixture::TearDown();
  }
};

TEST_F(ContextImportDraftPool, TheDraftIsWrittenOffTheUiThreadAndAClearAskedMeanwhileWins) {
  pool.hold();
  flow().paste(answer());
  clock->advance(ContextImportNotifier::kDraftDelay);
  settle();
  // Nothing is written on this thread: the note waits, and reading finds the draft on its way.
  EXPECT_FALSE(QFileInfo::exists(draftPath()));
  EXPECT_EQ(state().draftNote, QString::fromUtf8("Saving draft…"));
  // read() gives the draft that is waiting to be written, so a flow opened in this gap doesn't
  // miss it.
  EXPECT_EQ(store()->read(), (ImportDraft{"other", {answer()}}));
  // Cleared before the write lands: the draft does not come back once it has.
  auto clearing = flow().clearInput();
  // Empty at once, although the older write is still in the pool.
  EXPECT_FALSE(store()->read());
  pool.letGo();
  await(std::move(clearing));
  // The older write has had its chance to run by now, so a missing file means that the clear won
  // and not that the check came too early.
  pool.finish();
  settle();
  EXPECT_FALSE(QFileInfo::exists(draftPath()));
  EXPECT_FALSE(store()->read());
  EXPECT_EQ(state().draftNote, "Pasted draft cleared");

  // A write of its own lands and says so.
  flow().paste(answer());
  clock->advance(ContextImportNotifier::kDraftDelay);
  // Lets the job end before the wait, which then only needs the event loop to bring the note.
  pool.finish();
  ASSERT_TRUE(runUntil([&] { return state().draftNote == "Draft saved on this device"; }));
  EXPECT_TRUE(QFileInfo::exists(draftPath()));
}

}  // namespace

/*
 * Places a ThreadComposer in the fixture's window, drives it by typing, tapping and moving the
 * dictation phase, and reads the result from the composer and from what the fixture collected. A
 * message leaves by one of three ways: sent holds plain text, sentWithMedia holds text with its
 * drafts' media, and voiced holds a voice message's words, with voiceSends counting the hand-over
 * itself. The table checks what shows in a given state; the single tests after it check what an
 * action does. In each test start() runs before a composer is built on the container.
 */
#include "composer_fixture.h"
#include "core/widgets/brivo_toast.h"
#include "features/conversations/presentation/providers/conversations_providers.h"

namespace {

// The test body turns each value into a list of drafts. The uploading list also holds a ready
// draft, and failedSilently is a failed draft without an error sentence.
enum class Drafts { none, uploading, failed, failedSilently, ready };

// Has to stay above the table: globals in one file are initialised in order, and the cases copy
// this text as their default line.
const QString kTap = QString::fromUtf8(ThreadComposer::kTapTheMic);

// A case names only what differs from an empty, enabled composer at rest, which shows the mic and
// the tap hint.
struct ControlsCase {
  // Becomes the end of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* name;
  QString text;
  bool enabled = true;
  DictationPhase phase = DictationPhase::idle;
  // Reaches the composer together with the phase, so it has no effect in a case that sets a
  // notice.
  bool slowStart = false;
  std::optional<QString> notice;
  Drafts drafts = Drafts::none;
  std::optional<QString> idleLine;
  // What shows.
  ComposerAction action = ComposerAction::mic;
  bool actionEnabled = true;
  bool busy = false;
  bool fieldShown = true;
  bool sideButtons = true;  // attach and call
  QString line = kTap;
  bool liveDot = false;
};

// Designated initialisers must follow the order in which the struct declares its members. Several
// rows set more than one thing to show which wins: RecordingStopsAndSends has both text and a
// ready draft, yet the field is hidden and the line says "Listening"; TextWhileStartingKeepsTheMic
// has text, which at rest would show send, yet the mic stays.
const ControlsCase kControls[] = {
    {.name = "EmptyShowsTheMic"},
    {.name = "SpacesOnlyShowTheMic", .text = "  \n "},
    {.name = "TextShowsSend", .text = "hello", .action = ComposerAction::send},
    {.name = "DisabledWithText",
     .text = "hello",
     .enabled = false,
     .action = ComposerAction::send,
     .actionEnabled = false},
    {.name = "DisabledEmpty", .enabled = false, .actionEnabled = false},
    {.name = "IdleLineOfTheHost",
     .idleLine = QString("Brivo keeps working even if you leave the app."),
     .line = "Brivo keeps working even if you leave the app."},
    {.name = "StartingSpins", .phase = DictationPhase::starting, .busy = true},
    {.name = "SlowStartSaysSo",
     .phase = DictationPhase::starting,
     .slowStart = true,
     .busy = true,
     .line = "Getting the mic ready…"},
    {.name = "TextWhileStartingKeepsTheMic",
     .text = "hi",
     .phase = DictationPhase::starting,
     .busy = true},
    {.name = "RecordingStopsAndSends",
     .text = "typed",
     .phase = DictationPhase::recording,
     .drafts = Drafts::ready,
     .action = ComposerAction::send,
     .fieldShown = false,
     .sideButtons = false,
     .line = "Listening",
     .liveDot = true},
    {.name = "TranscribingWaits",
     .phase = DictationPhase::transcribing,
     .action = ComposerAction::send,
     .actionEnabled = false,
     .fieldShown = false,
     .sideButtons = false,
     .line = ""},
    {.name = "NoticeComesFirst",
     .notice = QString("You can still type what you need"),
     .drafts = Drafts::uploading,
     .line = "You can still type what you need"},
    {.name = "ReadyDraftWantsWords",
     .drafts = Drafts::ready,
     .line = "Add a few words to send with your file."},
    {.name = "ReadyDraftWithWords",
     .text = "look",
     .drafts = Drafts::ready,
     .action = ComposerAction::send},
    {.name = "UploadingHoldsSend",
     .text = "look",
     .drafts = Drafts::uploading,
     .action = ComposerAction::send,
     .actionEnabled = false,
     .line = "Uploading your file…"},
    {.name = "FailedDraftSaysWhy",
     .text = "look",
     .drafts = Drafts::failed,
     .action = ComposerAction::send,
     .actionEnabled = false,
     .line = "That file is too big."},
    {.name = "FailedDraftWithoutAReason",
     .drafts = Drafts::failedSilently,
     .line = "That file didn't upload. Tap it to try again."},
};

class ComposerControls : public ComposerFixture,
                         public ::testing::WithParamInterface<ControlsCase> {};

// Options are fixed before the composer is built, while text, drafts and dictation change once it
// is placed. A row therefore checks that the composer follows changes, not only that it starts out
// right.
TEST_P(ComposerControls, FollowTextDictationAndDrafts) {
  const ControlsCase& c = GetParam();
  start();
  ComposerOptions o = options();
  o.enabled = c.enabled;
  o.idleLine = c.idleLine;
  // The plain options leave the call button hidden, so it is switched on here to check both side
  // buttons together.
  o.callButton = true;
  auto* composer = place(new ThreadComposer(*container, std::move(o)));
  type(composer, c.text);
  QList<DraftAttachment> drafts;
  if (c.drafts == Drafts::ready) drafts = {draft("a0", AttachmentStatus::ready)};
  // The ready draft beside the uploading one shows that a single unfinished draft is enough to
  // hold the send back.
  if (c.drafts == Drafts::uploading)
    drafts = {draft("a0", AttachmentStatus::ready), draft("a1", AttachmentStatus::uploading)};
  if (c.drafts == Drafts::failed)
    drafts = {draft("a0", AttachmentStatus::failed, QString("That file is too big."))};
  if (c.drafts == Drafts::failedSilently) drafts = {draft("a0", AttachmentStatus::failed)};
  media->last->put(drafts);
  // A notice and a phase are alternatives here: a row with a notice leaves dictation idle,
  // whatever phase it names. In NoticeComesFirst an upload is running as well, whose own line
  // would be "Uploading your file…", and the notice wins.
  if (c.notice)
    dictation->notice(*c.notice);
  else
    dictation->move(c.phase, c.slowStart);
  settle();

  auto* action = composer->actionButton();
  EXPECT_EQ(action->action(), c.action);
  // The object name changes with the role, and a lookup by that name from the window must lead to
  // this same button.
  EXPECT_EQ(action->objectName(),
            c.action == ComposerAction::send ? QString("send-button") : QString("mic-button"));
  EXPECT_EQ(window->findChild<ComposerActionButton*>(action->objectName()), action);
  EXPECT_EQ(action->isActive(), c.actionEnabled);
  EXPECT_EQ(action->isBusy(), c.busy);
  EXPECT_EQ(composer->field()->isVisible(), c.fieldShown);
  // The recording slot takes the field's place, so exactly one of the two is visible.
  EXPECT_EQ(composer->recordingSlot()->isVisible(), !c.fieldShown);
  EXPECT_EQ(composer->attachButton()->isVisible(), c.sideButtons);
  EXPECT_EQ(composer->callButton()->isVisible(), c.sideButtons);
  // The side buttons follow only the enabled option. An unready draft turns the send off but
  // leaves attach and call usable.
  if (c.sideButtons) {
    EXPECT_EQ(composer->attachButton()->isActive(), c.enabled);
    EXPECT_EQ(composer->callButton()->isActive(), c.enabled);
  }
  EXPECT_EQ(composer->field()->isEnabled(), c.enabled);
  EXPECT_EQ(composer->aboveLine()->text(), c.line);
  EXPECT_EQ(composer->aboveLine()->liveDot(), c.liveDot);
}

// The last argument names the cases, giving for example
// Table/ComposerControls.FollowTextDictationAndDrafts/EmptyShowsTheMic, so a failing row can be
// run alone by its name.
INSTANTIATE_TEST_SUITE_P(Table, ComposerControls, ::testing::ValuesIn(kControls),
                         [](const auto& info) { return std::string(info.param.name); });

using ThreadComposerTest = ComposerFixture;

// The two missing buttons differ: with attachments off the attach button is never made and its
// getter returns null, while the call button exists but is hidden. Callers need a null check for
// the first only. The empty conversationIds shows that no attachment list was asked for either.
TEST_F(ThreadComposerTest, WithoutAttachmentsOrACallToggleOnlyTheFieldAndTheMicShow) {
  start();
  ComposerOptions o = options();
  o.attachments = false;
  auto* composer = place(new ThreadComposer(*container, std::move(o)));
  EXPECT_EQ(composer->attachButton(), nullptr);
  EXPECT_EQ(composer->attachments(), nullptr);
  EXPECT_TRUE(media->conversationIds.empty());
  EXPECT_FALSE(composer->callButton()->isVisible());
  EXPECT_TRUE(window->findChild<QWidget*>("composer-panel")->isVisible());
  EXPECT_TRUE(window->findChild<QWidget*>("composer-field")->isVisible());
}

TEST_F(ThreadComposerTest, SendsTheTrimmedTextAndClearsTheField) {
  start();
  auto* composer = place(new ThreadComposer(*container, options()));
  type(composer, "  book a table\nfor two  ");
  tap(composer->actionButton());
  // Trimming takes the spaces at both ends but keeps the line break inside the text.
  EXPECT_EQ(sent, QStringList{"book a table\nfor two"});
  EXPECT_TRUE(composer->text().isEmpty());
  EXPECT_EQ(composer->actionButton()->action(), ComposerAction::mic);
}

// Return belongs to the text here, so a message can have several lines and leaves only through the
// action button.
TEST_F(ThreadComposerTest, EnterInsertsALineBreakAndSendsNothing) {
  start();
  auto* composer = place(new ThreadComposer(*container, options()));
  composer->field()->setFocus();
  QTest::keyClicks(composer->field(), "first");
  QTest::keyClick(composer->field(), Qt::Key_Return);
  QTest::keyClicks(composer->field(), "second");
  EXPECT_EQ(composer->text(), "first\nsecond");
  EXPECT_TRUE(sent.isEmpty());
}

// Heights are compared with each other and not with pixel values, so the font does not matter.
// Each one is read after settle(), once the layout has taken in the new text. Three lines must be
// taller than one, five taller than three, and eight exactly as tall as five.
TEST_F(ThreadComposerTest, TheFieldGrowsToFiveLinesAndNoFurther) {
  start();
  auto* composer = place(new ThreadComposer(*container, options()));
  const int one = composer->field()->height();
  type(composer, "1\n2\n3");
  settle();
  const int three = composer->field()->height();
  type(composer, "1\n2\n3\n4\n5");
  settle();
  const int five = composer->field()->height();
  type(composer, "1\n2\n3\n4\n5\n6\n7\n8");
  settle();
  EXPECT_LT(one, three);
  EXPECT_LT(three, five);
  EXPECT_EQ(composer->field()->height(), five);
}

TEST_F(ThreadComposerTest, ASendWithDraftsCarriesTheirMediaAndEmptiesTheList) {
  start();
  auto* composer = place(new ThreadComposer(*container, options()));
  media->last->put({draft("a0", AttachmentStatus::ready), draft("a1", AttachmentStatus::ready)});
  type(composer, "see these");
  tap(composer->actionButton());
  ASSERT_EQ(sentWithMedia.size(), 1u);
  EXPECT_EQ(sentWithMedia[0].first, "see these");
  EXPECT_EQ(sentWithMedia[0].second.size(), 2);
  // Draft a1 went in second and its media comes out second, so the order of the drafts is kept.
  EXPECT_EQ(sentWithMedia[0].second[1].id, "m-a1");
  EXPECT_TRUE(media->last->isEmpty());
  EXPECT_TRUE(sent.isEmpty());

  // The list was emptied by the first send, so this message must go the plain way. Drafts left
  // behind would have put it into sentWithMedia again.
  type(composer, "and this");
  tap(composer->actionButton());
  EXPECT_EQ(sent, QStringList{"and this"});
}

// The button already shows send because there is text, but the failed draft makes it inactive. The
// tap must also leave the text alone, so that nothing typed is lost while the user deals with the
// file.
TEST_F(ThreadComposerTest, AFailedDraftKeepsSendFromDoingAnything) {
  start();
  auto* composer = place(new ThreadComposer(*container, options()));
  media->last->put({draft("a0", AttachmentStatus::failed)});
  type(composer, "see this");
  tap(composer->actionButton());
  EXPECT_TRUE(sent.isEmpty());
  EXPECT_TRUE(sentWithMedia.empty());
  EXPECT_EQ(composer->text(), "see this");
}

TEST_F(ThreadComposerTest, TheMicAsksForConsentThenStartsDictation) {
  start();
  auto* composer = place(new ThreadComposer(*container, options()));
  tap(composer->actionButton());
  EXPECT_EQ(consent->asks, 1);
  EXPECT_EQ(dictation->starts, 1);
  // Busy covers the time from the tap until dictation records or is refused. After that the same
  // button has become send, and the next tap would stop the recording.
  EXPECT_FALSE(composer->micBusy());
  EXPECT_EQ(composer->actionButton()->action(), ComposerAction::send);
  EXPECT_EQ(composer->aboveLine()->text(), "Listening");
}

TEST_F(ThreadComposerTest, ARefusedConsentLeavesANoticeAndStartsNothing) {
  start();
  // Set before the tap, because the tap is what asks for consent. A refusal has to clear the busy
  // state too, or the mic would stay blocked.
  consent->answer = false;
  auto* composer = place(new ThreadComposer(*container, options()));
  tap(composer->actionButton());
  EXPECT_EQ(dictation->starts, 0);
  EXPECT_FALSE(composer->micBusy());
  EXPECT_EQ(composer->aboveLine()->text(), "You can still type what you need");
}

TEST_F(ThreadComposerTest, ADisabledComposerIgnoresTheMic) {
  start();
  ComposerOptions o = options();
  o.enabled = false;
  auto* composer = place(new ThreadComposer(*container, std::move(o)));
  tap(composer->actionButton());
  // The disabled check comes before the consent question, so the user is not asked for something
  // that could not start.
  EXPECT_EQ(consent->asks, 0);
  EXPECT_EQ(dictation->starts, 0);
}

TEST_F(ThreadComposerTest, WithNothingBoundTheMicSaysSoAndTheNoticeClearsAfterThreeSeconds) {
  // Starts without the bindings that the other tests rely on, so the composer has to cope with no
  // attachments and no dictation.
  start(false);
  auto* composer = place(new ThreadComposer(*container, options()));
  EXPECT_EQ(composer->attachButton(), nullptr);  // no attachments until the media feature binds
  tap(composer->actionButton());
  EXPECT_EQ(composer->aboveLine()->text(), "You can still type what you need");
  EXPECT_EQ(composer->actionButton()->action(), ComposerAction::mic);
  // Pins the limit from both sides: at 2999 ms the notice is still there, and at 3000 ms the tap
  // hint is back.
  advance(2999);
  EXPECT_EQ(composer->aboveLine()->text(), "You can still type what you need");
  advance(1);
  EXPECT_EQ(composer->aboveLine()->text(), kTap);
}

// The hand-over and the words are two steps. Right after the tap voiceSends is 1 while voiced is
// still empty, so the host can react before the transcript exists; the words follow once the clock
// has moved on by a second.
TEST_F(ThreadComposerTest, StopAndSendHandsTheVoiceMessageOnAtOnce) {
  start();
  auto* composer = place(new ThreadComposer(*container, options()));
  dictation->move(DictationPhase::recording);
  tap(composer->actionButton());
  EXPECT_EQ(dictation->releases, 1);
  EXPECT_EQ(voiceSends, 1);
  EXPECT_TRUE(voiced.empty());
  advance(1000);
  ASSERT_EQ(voiced.size(), 1u);
  EXPECT_EQ(voiced[0], QString("words I said"));
  EXPECT_TRUE(sent.isEmpty());
}

// A take that is too short takes neither way out: the voice callback is not called, and no
// transcript is awaited through finish.
TEST_F(ThreadComposerTest, ATakeTooShortSendsNothing) {
  start();
  dictation->tooShort = true;
  auto* composer = place(new ThreadComposer(*container, options()));
  dictation->move(DictationPhase::recording);
  tap(composer->actionButton());
  EXPECT_EQ(voiceSends, 0);
  EXPECT_EQ(dictation->finishes, 0);
}

// Drafts change the route. Instead of being released as a voice message the recording is finished,
// because its transcript is needed as the text that goes with the media. The typed words are not
// part of that message and stay in the field for the next one.
TEST_F(ThreadComposerTest, ARecordingStoppedWithDraftsIsSentWithThemAndTheTypedTextStays) {
  start();
  auto* composer = place(new ThreadComposer(*container, options()));
  media->last->put({draft("a0", AttachmentStatus::ready)});
  type(composer, "typed words");
  dictation->move(DictationPhase::recording);
  tap(composer->actionButton());
  EXPECT_EQ(dictation->releases, 0);
  EXPECT_EQ(dictation->finishes, 1);
  ASSERT_EQ(sentWithMedia.size(), 1u);
  EXPECT_EQ(sentWithMedia[0].first, "words I said");
  EXPECT_EQ(sentWithMedia[0].second.size(), 1);
  EXPECT_EQ(composer->text(), "typed words");
}

// With no voice callback there is nobody to take the recording, so the composer waits for the
// transcript and sends it like typed text.
TEST_F(ThreadComposerTest, WithoutAVoiceCallbackTheTranscriptIsSentAsText) {
  start();
  ComposerOptions o = options();
  o.voiceMessages = false;
  auto* composer = place(new ThreadComposer(*container, std::move(o)));
  dictation->move(DictationPhase::recording);
  tap(composer->actionButton());
  EXPECT_EQ(sent, QStringList{"words I said"});
}

TEST_F(ThreadComposerTest, WithoutAVoiceCallbackUnreadyDraftsPutTheTranscriptIntoTheField) {
  start();
  ComposerOptions o = options();
  o.voiceMessages = false;
  auto* composer = place(new ThreadComposer(*container, std::move(o)));
  media->last->put({draft("a0", AttachmentStatus::uploading)});
  type(composer, "call her   ");
  dictation->move(DictationPhase::recording);
  tap(composer->actionButton());
  EXPECT_TRUE(sent.isEmpty());
  EXPECT_TRUE(sentWithMedia.empty());
  EXPECT_EQ(composer->text(), "call her words I said");
}

// Going to the background ends the recording without a decision from the user, so the words are
// kept but not sent. The cursor ends up behind them, at position 12, ready for more typing.
TEST_F(ThreadComposerTest, HiddenWhileRecordingPutsTheWordsIntoTheFieldAndSendsNothing) {
  start();
  auto* composer = place(new ThreadComposer(*container, options()));
  dictation->move(DictationPhase::recording);
  lifecycle->move(AppLifecycleState::hidden);
  settle();
  EXPECT_EQ(composer->text(), "words I said");
  EXPECT_EQ(composer->field()->textCursor().position(), composer->text().size());
  EXPECT_TRUE(sent.isEmpty());
  EXPECT_EQ(voiceSends, 0);
}

// While dictation is only starting there are no words to keep, so it is cancelled. The recorded
// value is the quiet flag, true here because the user did not ask for the cancel.
TEST_F(ThreadComposerTest, PausedWhileStartingCancelsQuietly) {
  start();
  place(new ThreadComposer(*container, options()));
  dictation->move(DictationPhase::starting);
  lifecycle->move(AppLifecycleState::paused);
  settle();
  EXPECT_EQ(dictation->cancels, std::vector<bool>{true});
}

// The user's own cancel passes false for the quiet flag, unlike the ones that come from pausing
// the app or removing the composer.
TEST_F(ThreadComposerTest, TheRecordingPillsCancelIsNotQuiet) {
  start();
  auto* composer = place(new ThreadComposer(*container, options()));
  dictation->move(DictationPhase::recording);
  composer->cancelRecording();
  EXPECT_EQ(dictation->cancels, std::vector<bool>{false});
}

TEST_F(ThreadComposerTest, RemovedWhileRecordingCancelsQuietlyOnceGone) {
  start();
  auto* composer = place(new ThreadComposer(*container, options()));
  dictation->move(DictationPhase::recording);
  delete composer;
  // The two clean-ups differ in time. The attachment list is disposed of during the delete, but
  // the cancel is put off until the event loop runs, so dictation does not change state while the
  // composer is being destroyed.
  EXPECT_TRUE(dictation->cancels.empty());
  EXPECT_EQ(media->disposals, 1);
  settle();
  EXPECT_EQ(dictation->cancels, std::vector<bool>{true});
}

TEST_F(ThreadComposerTest, APickThatFailsShowsItsSentence) {
  start();
  auto* composer = place(new ThreadComposer(*container, options()));
  media->last->pickError = QStringLiteral("You can attach up to 4 files.");
  tap(composer->attachButton());
  ASSERT_EQ(media->last->picked.size(), 1u);
  EXPECT_EQ(media->last->picked[0], AttachSource::file);
  EXPECT_EQ(media->offeredContact, false);
  ASSERT_NE(BrivoToast::current(), nullptr);
  EXPECT_EQ(BrivoToast::current()->text(), "You can attach up to 4 files.");
  // The current toast is reached through a static call and so outlives this test's composer;
  // hiding it keeps it out of the next test.
  BrivoToast::hide();
}

TEST_F(ThreadComposerTest, APrefillReplacesTheTextPutsTheCursorAtTheEndAndFocuses) {
  start();
  auto prefill = container->read(composerPrefillProvider);
  // Set before a composer exists, to show that a waiting prefill is picked up when one is built.
  // The second prefill below arrives while the composer is live and replaces typed text.
  prefill->set(QStringLiteral("Reply to Asha: yes"));
  ComposerOptions o = options();
  o.takesPrefill = true;
  o.focus = std::make_shared<ComposerFocus>();
  // The options are copied here and not moved, because o.focus is read again further down.
  auto* composer = place(new ThreadComposer(*container, o));
  EXPECT_EQ(composer->text(), "Reply to Asha: yes");
  // Taking a prefill clears it, so it cannot be applied a second time or by another composer.
  EXPECT_EQ(prefill->state(), std::nullopt);
  EXPECT_TRUE(o.focus->hasFocus());

  type(composer, "something typed");
  prefill->set(QStringLiteral("Draft two"));
  EXPECT_EQ(composer->text(), "Draft two");
  // "Draft two" has nine characters, so 9 is the end of the text.
  EXPECT_EQ(composer->field()->textCursor().position(), 9);
  EXPECT_EQ(prefill->state(), std::nullopt);
}

TEST_F(ThreadComposerTest, AComposerThatTakesNoPrefillLeavesItForAnother) {
  start();
  auto prefill = container->read(composerPrefillProvider);
  prefill->set(QStringLiteral("for the home composer"));
  auto* composer = place(new ThreadComposer(*container, options()));
  EXPECT_TRUE(composer->text().isEmpty());
  EXPECT_EQ(prefill->state(), QString("for the home composer"));
}

// Clicks go straight to the named widget, so the place of the outside widget in the window does
// not matter. The call button and the bare panel both count as inside.
TEST_F(ThreadComposerTest, APressOutsideTheComposerTakesTheFocusAndOneOnThePanelKeepsIt) {
  start();
  auto focus = std::make_shared<ComposerFocus>();
  ComposerOptions o = options();
  o.focus = focus;
  o.callButton = true;
  auto* composer = place(new ThreadComposer(*container, o));
  auto* outside = new QWidget(window.get());
  outside->setGeometry(0, 0, 200, 200);
  outside->show();
  std::vector<bool> changes;
  QObject::connect(focus.get(), &ComposerFocus::focusChanged,
                   [&](bool focused) { changes.push_back(focused); });
  focus->request();
  tap(composer->callButton());
  EXPECT_TRUE(focus->hasFocus());
  QTest::mouseClick(composer->panel(), Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_TRUE(focus->hasFocus());
  QTest::mouseClick(outside, Qt::LeftButton);
  settle();
  EXPECT_FALSE(focus->hasFocus());
  // One gain and one loss in all: the two presses inside must not even drop the focus for a moment
  // and take it back.
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

}  // namespace

// The microphone-or-send button over the application's dictation, on a fake recorder, a fake
// transcriber and the fake clock: its faces, a take that lands in the field and is sent, and what
// it does when consent, the microphone or the words fail, the application leaves or it goes.
#include "features/dictation/presentation/widgets/mic_or_send.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include "core/di/core_providers.h"
#include "core/errors/uncaught_errors.h"
#include "core/utils/preference_store.h"
#include "core/widgets/brivo_toast.h"
#include "fake_dictation.h"
#include "fake_platform.h"
#include "features/auth/data/app_auth_service.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/dictation/presentation/widgets/composer_action_button.h"
#include "run_until.h"
#include "themed_shots.h"
#include "widget_fixture.h"

namespace {

class MicOrSendTest : public ::testing::Test {
 protected:
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<FakeRecorder> recorder = std::make_shared<FakeRecorder>(clock);
  std::shared_ptr<FakeTranscriber> transcriber = std::make_shared<FakeTranscriber>();
  // The notifier and the fake recorder share one clock, so a single advance moves both the opening
  // of the microphone and the length of the take.
  std::shared_ptr<DictationNotifier> dictation =
      std::make_shared<DictationNotifier>(clock, recorder, transcriber);
  std::shared_ptr<FakeConsentSheet> consent = std::make_shared<FakeConsentSheet>();
  std::shared_ptr<FakeLifecycle> lifecycle = std::make_shared<FakeLifecycle>();
  // The container hands out the very objects the fixture holds, so a test can set up a fake before
  // a tap and read its counters afterwards.
  ProviderContainer container{
      {bind(clockProvider, clock),
       bind(systemAppearanceProvider, std::make_shared<FixedAppearance>()),
       bind(viewInsetsProvider, std::make_shared<FakeViewInsets>()),
       bind(appLifecycleProvider, lifecycle), bind(dictationProvider, dictation),
       bind(aiConsentSheetProvider, consent),
       bind(sharedPreferencesProvider, std::make_shared<MemoryPreferenceStore>()),
       // Nobody signed in: consent is asked for the "signed-out" scope.
       bind(authServiceProvider, std::make_shared<AppAuthService>(nullptr))}};
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  // Owned by the window, so it dangles once TearDown has reset the window.
  QPlainTextEdit* field = nullptr;
  QStringList sent;  // the field's text at each send

  void SetUp() override {
    window->resize(420, 200);
    ProviderScope::attach(window.get(), container);
    AppTheme::light().applyTo(window.get());
    new QVBoxLayout(window.get());
    field = new QPlainTextEdit(window.get());
    window->layout()->addWidget(field);
    window->show();
  }
  void TearDown() override {
    // The toast is taken down before the window, and the last turn() lets deferred deletions run
    // while the container still exists, so neither reaches into the next test.
    BrivoToast::hide();
    window.reset();
    turn();
  }

  // The caller's enabled, busy and minLength are kept, but onSend and both keys are overwritten
  // here. Each call adds one more button on the same field, owned by the window.
  MicOrSend* button(MicOrSendOptions options = {}) {
    options.onSend = [this] { sent << field->toPlainText(); };
    options.micKey = QStringLiteral("answer-mic");
    options.sendKey = QStringLiteral("answer-send");
    auto* b = new MicOrSend(container, field, std::move(options), window.get());
    window->layout()->addWidget(b);
    turn();
    return b;
  }
  static void turn() {
    for (int i = 0; i < 4; ++i) {
      // processEvents() does not carry out deleteLater() when called outside a running event loop,
      // so deferred deletions are sent explicitly. Four rounds let work posted by one round run in
      // the next.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::processEvents();
    }
  }
  void advance(Clock::Duration by) {
    clock->advance(by);
    turn();
  }
  static void tap(MicOrSend* b) {
    // The click lands at the centre and goes through ordinary mouse handling, so a disabled button
    // refuses it just as it would for a user.
    QTest::mouseClick(b->button(), Qt::LeftButton, {}, b->button()->rect().center());
    turn();
  }
  static QString toastText() {
    // With no toast the text is empty, so comparing with "" checks that none is showing.
    return BrivoToast::current() ? BrivoToast::current()->text() : QString();
  }
  DictationPhase phase() const { return dictation->state().phase; }
};

// The text, minLength, enabled and busy go in; the action, whether it is active, whether it spins,
// and the object name are what must come out.
struct FaceCase {
  const char* name;
  QString text;
  int minLength;
  bool enabled;
  bool busy;
  ComposerAction action;
  bool actionEnabled;
  bool spinning;
  const char* key;
};

// Send appears once the trimmed text has at least minLength characters: "  ab \n " trims to 2,
// under 3, so the microphone stays, while " a " trims to 1 and is enough for 1. Enabled and busy
// never change which face is chosen, only whether it is active and spins.
std::vector<FaceCase> faceCases() {
  return {
      {"TwoLettersUnderThreeShowTheMic", "ab", 3, true, false, ComposerAction::mic, true, false,
       "answer-mic"},
      {"FourLettersShowSend", "abcd", 3, true, false, ComposerAction::send, true, false,
       "answer-send"},
      {"BlanksAroundDoNotCount", "  ab \n ", 3, true, false, ComposerAction::mic, true, false,
       "answer-mic"},
      {"OneLetterIsEnoughForAnAnswer", " a ", 1, true, false, ComposerAction::send, true, false,
       "answer-send"},
      {"BusySendingShowsProgress", "abcd", 3, true, true, ComposerAction::send, true, true,
       "answer-send"},
      {"BusyKeepsTheMicFromStarting", "", 1, true, true, ComposerAction::mic, false, false,
       "answer-mic"},
      {"DisabledEmpty", "", 1, false, false, ComposerAction::mic, false, false, "answer-mic"},
      {"DisabledWithText", "abc", 1, false, false, ComposerAction::send, false, false,
       "answer-send"},
  };
}

class MicOrSendFaceTest : public MicOrSendTest, public ::testing::WithParamInterface<FaceCase> {};

TEST_P(MicOrSendFaceTest, FollowsTheFieldAndTheCaller) {
  const FaceCase& c = GetParam();
  // The text is set before the button exists, so this also covers the face a button takes from a
  // field that is already filled.
  field->setPlainText(c.text);
  MicOrSend* b = button({.enabled = c.enabled, .busy = c.busy, .minLength = c.minLength});
  EXPECT_EQ(b->button()->action(), c.action);
  EXPECT_EQ(b->button()->isActive(), c.actionEnabled);
  EXPECT_EQ(b->button()->isBusy(), c.spinning);
  EXPECT_EQ(b->button()->objectName(), c.key);
  // A tap on a disabled or busy microphone starts nothing; send sends only when enabled and not
  // already sending.
  tap(b);
  EXPECT_EQ(consent->asks, c.action == ComposerAction::mic && c.actionEnabled ? 1 : 0);
  // A button that is busy sending still counts as active, so busy has to be excluded separately.
  // That leaves two rows that send: FourLettersShowSend and OneLetterIsEnoughForAnAnswer.
  EXPECT_EQ(sent.size(), c.action == ComposerAction::send && c.actionEnabled && !c.busy ? 1 : 0);
}

// The row's name becomes part of the test's name, so it must be unique and hold letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(Faces, MicOrSendFaceTest, ::testing::ValuesIn(faceCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MicOrSendTest, FollowsANewFieldAndItsText) {
  auto* other = new QLineEdit(window.get());
  MicOrSend* b = button();
  field->setPlainText("hi");
  // No turn() comes between the edit and the check: the face must change within the field's own
  // change signal.
  EXPECT_EQ(b->button()->action(), ComposerAction::send);
  b->setField(other);
  EXPECT_EQ(b->button()->action(), ComposerAction::mic);
  // With the old field emptied, only the new field's text can bring the send face back.
  field->setPlainText("");
  other->setText("yes");
  EXPECT_EQ(b->button()->action(), ComposerAction::send);
}

TEST_F(MicOrSendTest, WhatIsSaidIsAddedToTheFieldWithOneSpaceAndSent) {
  using namespace std::chrono_literals;
  // A delayed opening keeps the starting phase in place long enough to be checked.
  recorder->openAfter = 500ms;
  transcriber->text = QStringLiteral(" Friday ");
  field->setPlainText("Book it for  ");
  // "Book it for" is 11 characters once trimmed, so a minimum of 20 keeps the microphone showing.
  // The finished text has 18, still under 20, and is sent all the same: minLength does not hold
  // back a dictated answer.
  MicOrSend* b = button({.minLength = 20});
  tap(b);
  // Asking and starting: the microphone spins.
  EXPECT_EQ(consent->asks, 1);
  EXPECT_EQ(phase(), DictationPhase::starting);
  EXPECT_EQ(b->button()->action(), ComposerAction::mic);
  EXPECT_TRUE(b->button()->isBusy());
  advance(500ms);
  ASSERT_EQ(phase(), DictationPhase::recording);
  EXPECT_TRUE(b->ownsDictation());
  EXPECT_FALSE(b->isAsking());
  // Its own take: the stop face, enabled while recording.
  EXPECT_EQ(b->button()->action(), ComposerAction::send);
  EXPECT_TRUE(b->button()->isActive());
  EXPECT_EQ(b->button()->objectName(), "answer-send");
  // Long enough to count as a take; the trouble cases below show that 300 ms is not.
  advance(2s);

  // The gate holds the transcript back, so the transcribing phase lasts until the test completes
  // it.
  transcriber->replyGate = std::make_shared<OneShot>();
  tap(b);
  ASSERT_EQ(phase(), DictationPhase::transcribing);
  EXPECT_FALSE(b->button()->isActive());
  tap(b);  // disabled while the words are on their way
  EXPECT_EQ(recorder->stops, 1);
  transcriber->replyGate->complete();
  ASSERT_TRUE(runUntil([&] { return !sent.isEmpty(); }));
  // The two blanks after "for" and the blanks around " Friday " come down to one space between the
  // words and none at the end.
  EXPECT_EQ(sent, QStringList{"Book it for Friday"});
  EXPECT_EQ(field->toPlainText(), "Book it for Friday");
  EXPECT_FALSE(b->ownsDictation());
  EXPECT_EQ(toastText(), "");
  // The recorded clip must not outlive its use.
  EXPECT_TRUE(recorder->clip->removed);
}

TEST_F(MicOrSendTest, AnotherControlsDictationLeavesThisMicAlone) {
  MicOrSend* first = button();
  // Both buttons share the field and the dictation, so only ownership of the take can tell them
  // apart.
  MicOrSend* second = button();
  tap(first);
  ASSERT_EQ(phase(), DictationPhase::recording);
  // The other button keeps its microphone, and a tap on it does nothing.
  EXPECT_EQ(second->button()->action(), ComposerAction::mic);
  tap(second);
  // Still one: the second tap did not even get as far as asking for consent.
  EXPECT_EQ(consent->asks, 1);
  EXPECT_EQ(recorder->starts, 1);
  EXPECT_FALSE(second->ownsDictation());
  // Typing into the shared field makes it a send button; sending is the field's, not the take's.
  field->setPlainText("typed");
  // The second button follows the field even while another button's take is running.
  EXPECT_EQ(second->button()->action(), ComposerAction::send);
  EXPECT_EQ(first->button()->objectName(), "answer-send");
}

TEST_F(MicOrSendTest, DecliningLeavesTheFieldAndSaysSoWithoutAToast) {
  consent->answer = false;
  field->setPlainText("a");
  MicOrSend* b = button({.minLength = 3});
  tap(b);
  EXPECT_EQ(consent->asks, 1);
  EXPECT_EQ(recorder->starts, 0);
  EXPECT_FALSE(b->isAsking());
  EXPECT_FALSE(b->button()->isBusy());
  EXPECT_EQ(field->toPlainText(), "a");
  // The refusal is kept as a notice in the dictation's state, and the button must not turn this
  // one into a toast.
  EXPECT_EQ(dictation->state().notice, QString::fromUtf8(kDictationDeclined));
  EXPECT_EQ(toastText(), "");
}

// Where no preference store can keep an agreement, the gate fails before asking: no take
// starts and the microphone is free again for the next tap.
TEST_F(MicOrSendTest, WithoutAPreferenceStoreNothingIsAskedOrRecordedAndTheMicStaysFree) {
  // The same bindings as the fixture's container, except for the preference store.
  ProviderContainer bare{{bind(clockProvider, clock),
                          bind(systemAppearanceProvider, std::make_shared<FixedAppearance>()),
                          bind(viewInsetsProvider, std::make_shared<FakeViewInsets>()),
                          bind(appLifecycleProvider, lifecycle), bind(dictationProvider, dictation),
                          bind(aiConsentSheetProvider, consent),
                          bind(authServiceProvider, std::make_shared<AppAuthService>(nullptr))}};
  // Built by hand because button() would pass the fixture's container, which does have a store.
  auto* b = new MicOrSend(bare, field, {}, window.get());
  window->layout()->addWidget(b);
  turn();
  QStringList reportedFrom;
  // The handler writes to a local list, so the previous one has to be put back before this test
  // returns.
  const auto previous = setAsyncErrorHandler([&](const UncaughtError& uncaught) {
    reportedFrom << QString::fromUtf8(uncaught.where);
    return true;
  });
  // The second round shows that the first failure left nothing locked: the tap gets as far as the
  // gate again and is reported again.
  for (int i = 0; i < 2; ++i) {
    tap(b);
    EXPECT_EQ(consent->asks, 0);
    EXPECT_EQ(recorder->starts, 0);
    EXPECT_EQ(phase(), DictationPhase::idle);
    EXPECT_FALSE(b->isAsking());
    EXPECT_FALSE(b->button()->isBusy());
    EXPECT_EQ(b->button()->action(), ComposerAction::mic);
  }
  setAsyncErrorHandler(previous);
  // Passed on, not swallowed.
  EXPECT_EQ(reportedFrom, QStringList(2, QStringLiteral("mic or send: mic")));
  // The bare container is local and ends with this test, before TearDown destroys the window, so
  // the button must go first.
  delete b;
}

// What goes wrong in a take of this button shows as an error toast; nothing is sent.
struct TroubleCase {
  const char* name;
  // When false the take fails on the first tap, and the row's transcript and length play no part.
  bool opens;
  QString transcript;
  Clock::Duration length;
  const char* toast;
};

std::vector<TroubleCase> troubleCases() {
  using namespace std::chrono_literals;
  // A transcript of blanks counts as no words. The short take has a good transcript, "yes", and
  // must fail on its 300 ms alone.
  return {
      {"NoMicrophone", false, "", 0ms, DictationNotifier::kNoMicrophone},
      {"NoWords", true, "   ", 2s, DictationNotifier::kCouldNotHear},
      {"TooShort", true, "yes", 300ms, DictationNotifier::kTooShort},
  };
}

class MicOrSendTroubleTest : public MicOrSendTest,
                             public ::testing::WithParamInterface<TroubleCase> {};

TEST_P(MicOrSendTroubleTest, ShowsTheNoticeAsAToastAndSendsNothing) {
  const TroubleCase& c = GetParam();
  recorder->opens = c.opens;
  transcriber->text = c.transcript;
  field->setPlainText("Book it");
  // "Book it" has 7 characters, under 20, so the first tap reaches the microphone and does not
  // send.
  MicOrSend* b = button({.minLength = 20});
  tap(b);
  // With an open microphone the second tap ends the take, and the trouble appears only then.
  if (c.opens) {
    advance(c.length);
    tap(b);
    ASSERT_TRUE(runUntil([&] { return phase() == DictationPhase::idle; }));
  }
  // The toast may follow the phase change by an event or two, so the queue is run before looking
  // for it.
  turn();
  EXPECT_EQ(toastText(), QString::fromUtf8(c.toast));
  EXPECT_FALSE(b->ownsDictation());
  EXPECT_TRUE(sent.isEmpty());
  EXPECT_EQ(field->toPlainText(), "Book it");
  EXPECT_EQ(b->button()->action(), ComposerAction::mic);
}

INSTANTIATE_TEST_SUITE_P(Troubles, MicOrSendTroubleTest, ::testing::ValuesIn(troubleCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MicOrSendTest, LeavingTheApplicationSendsATakeAndDropsAStartQuietly) {
  using namespace std::chrono_literals;
  transcriber->text = QStringLiteral("Friday");
  MicOrSend* b = button();
  tap(b);
  advance(2s);
  // Hiding ends the take as a tap on stop would: the two seconds recorded are transcribed and
  // sent.
  lifecycle->move(AppLifecycleState::hidden);
  ASSERT_TRUE(runUntil([&] { return !sent.isEmpty(); }));
  EXPECT_EQ(sent, QStringList{"Friday"});
  lifecycle->move(AppLifecycleState::resumed);

  // The field still holds "Friday", which would show send, so it is cleared to get the microphone
  // back.
  field->clear();
  recorder->openAfter = 1s;
  tap(b);
  ASSERT_EQ(phase(), DictationPhase::starting);
  lifecycle->move(AppLifecycleState::paused);
  turn();
  EXPECT_EQ(phase(), DictationPhase::idle);
  EXPECT_EQ(dictation->state().notice, std::nullopt);
  // The first take was stopped and not cancelled, so this is the first cancel.
  EXPECT_EQ(recorder->cancels, 1);
  // The microphone that opens after all is let go of at once.
  advance(1s);
  // The late opening brings a second cancel; without it the microphone would stay open with no
  // take to own it.
  EXPECT_EQ(recorder->cancels, 2);
  EXPECT_EQ(phase(), DictationPhase::idle);
  EXPECT_EQ(sent.size(), 1);
}

TEST_F(MicOrSendTest, GoingAwayWhileRecordingCancelsQuietly) {
  MicOrSend* b = button();
  tap(b);
  ASSERT_EQ(phase(), DictationPhase::recording);
  // Deleted directly and not through deleteLater(), so the destructor itself has to let go of the
  // running take.
  delete b;
  turn();
  EXPECT_EQ(phase(), DictationPhase::idle);
  EXPECT_EQ(dictation->state().notice, std::nullopt);
  EXPECT_EQ(recorder->cancels, 1);
  // Cancelling throws the recording away, so nothing reaches the transcriber.
  EXPECT_EQ(transcriber->uploads.size(), 0u);
}

TEST_F(MicOrSendTest, Gallery) {
  // Microphone, send, sending, and the stop of its own take, beside their fields.
  QWidget page;
  // This page stands apart from the fixture's window, so it needs its own scope, and TearDown does
  // not clean it up.
  ProviderScope::attach(&page, container);
  auto* row = new QHBoxLayout(&page);
  row->setContentsMargins(12, 12, 12, 12);
  row->setSpacing(12);
  const auto add = [&](const QString& text, MicOrSendOptions options) {
    auto* edit = new QLineEdit(text, &page);
    edit->setFixedWidth(40);
    row->addWidget(edit);
    auto* b = new MicOrSend(container, edit, std::move(options), &page);
    row->addWidget(b);
    return b;
  };
  add("", {});
  add("yes", {});
  add("yes", {.busy = true});
  MicOrSend* own = add("", {});
  page.setAutoFillBackground(true);
  page.show();
  turn();
  // The tap comes after the page is shown and laid out, since it aims at the centre of the
  // button's rectangle.
  tap(own);
  ASSERT_EQ(phase(), DictationPhase::recording);
  shootBothThemes(page, QStringLiteral("mic-or-send"), [] { turn(); });
  // The take is ended and the scope detached while the page is still whole; the page is a local
  // and is destroyed when the test returns.
  await(dictation->cancel(true));
  ProviderScope::detach(&page);
}

}  // namespace

// The one dictation of the application on a fake recorder, a fake transcriber and the fake clock.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "core/errors/app_exception.h"
#include "core/errors/detach.h"
#include "core/utils/one_shot.h"
#include "fake_clock.h"
#include "fake_dictation.h"
#include "features/dictation/domain/transcriber.h"
#include "features/dictation/domain/voice_recorder.h"
#include "features/dictation/presentation/providers/dictation_provider.h"
#include "run_until.h"

namespace {

// Drives a DictationNotifier through starting, recording, transcribing and back to idle, with
// fakes for the microphone and the transcription service. Time moves only when a test advances the
// fake clock, and the event queue is then turned so that waiting coroutines can resume. Calls that
// must stay pending are detached and write their result into shared storage, which the test reads
// after opening a gate or moving the clock. Recorder and notifier share one clock, so a delayed
// microphone and the notifier's own timers stay in step.
class DictationTest : public ::testing::Test {
 protected:
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<FakeRecorder> recorder = std::make_shared<FakeRecorder>(clock);
  std::shared_ptr<FakeTranscriber> transcriber = std::make_shared<FakeTranscriber>();
  std::shared_ptr<DictationNotifier> dictation =
      std::make_shared<DictationNotifier>(clock, recorder, transcriber);

  // Gives detached coroutines a last chance to run while the fakes and the notifier's members
  // still exist.
  void TearDown() override { turn(); }

  // One resumed coroutine can queue the next, so a single pass over the events might stop halfway
  // through a chain.
  static void turn() {
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
  }
  // Moving the clock makes timers due; the turn afterwards lets the code waiting on them run
  // before the test looks at the state.
  void advance(Clock::Duration by) {
    clock->advance(by);
    turn();
  }
  // Reads through the notifier, so it must not be called after a test has reset that pointer.
  const DictationState& state() const { return dictation->state(); }

  // Starts a dictation and records for the given time.
  void record(Clock::Duration length = std::chrono::seconds(2)) {
    // A failed ASSERT leaves this helper but not the test that called it. With a length of zero no
    // time passes, yet the events are still turned.
    ASSERT_TRUE(await(dictation->start()));
    advance(length);
  }
};

TEST_F(DictationTest, StartingTwiceRefusesTheSecondAtOnce) {
  using namespace std::chrono_literals;
  // Keeps the first start pending for 200 ms, so the second meets a notifier that is already
  // starting and must be refused without waiting.
  recorder->openAfter = 200ms;
  auto first = std::make_shared<std::optional<bool>>();
  // The lambda captures nothing and takes the result slot by value, because parameters are kept in
  // the coroutine's frame while captures would die with the closure. The empty optional means "not
  // finished yet", which is different from a start that returned false.
  const auto keep = [](QCoro::Task<bool> task,
                       std::shared_ptr<std::optional<bool>> out) -> QCoro::Task<> {
    *out = co_await std::move(task);
  };
  detach(keep(dictation->start(), first), "test: first start");
  EXPECT_EQ(state().phase, DictationPhase::starting);
  EXPECT_FALSE(await(dictation->start()));
  advance(200ms);
  EXPECT_EQ(*first, std::optional<bool>(true));
  EXPECT_EQ(state().phase, DictationPhase::recording);
  EXPECT_EQ(recorder->starts, 1);
}

// Expected slow marks 300 and 400 ms after the start, on either side of the 350 ms limit.
struct SlowCase {
  int openMs;
  bool slowAt300;
  bool slowAt400;
};

class SlowStartTest : public DictationTest, public ::testing::WithParamInterface<SlowCase> {};

TEST_P(SlowStartTest, MarksAMicrophoneThatTakesPast350Ms) {
  using namespace std::chrono_literals;
  recorder->openAfter = Clock::Duration{GetParam().openMs};
  auto started = std::make_shared<bool>(false);
  const auto keep = [](QCoro::Task<bool> task, std::shared_ptr<bool> out) -> QCoro::Task<> {
    *out = co_await std::move(task);
  };
  detach(keep(dictation->start(), started), "test: start");
  advance(300ms);
  EXPECT_EQ(state().slowStart, GetParam().slowAt300);
  advance(100ms);
  EXPECT_EQ(state().slowStart, GetParam().slowAt400);
  // Brings the total to 600 ms, past both opening times. The full comparison that follows also
  // demands that the slow mark is gone and that no whole second has been counted yet.
  advance(200ms);
  EXPECT_TRUE(*started);
  EXPECT_EQ(state(), DictationState{.phase = DictationPhase::recording});
}

// A microphone that opens at 500 ms is still pending at 350 and gets marked; one that opens at 200
// ms never reaches the limit.
INSTANTIATE_TEST_SUITE_P(Microphones, SlowStartTest,
                         ::testing::Values(SlowCase{500, false, true},
                                           SlowCase{200, false, false}));

TEST_F(DictationTest, CancelWhileStartingCancelsTheLateRecorder) {
  using namespace std::chrono_literals;
  // The cancel comes at 100 ms and the microphone opens at 500 ms. In between, the 350 ms limit
  // passes and must not mark the cancelled start as slow.
  recorder->openAfter = 500ms;
  auto started = std::make_shared<std::optional<bool>>();
  const auto keep = [](QCoro::Task<bool> task,
                       std::shared_ptr<std::optional<bool>> out) -> QCoro::Task<> {
    *out = co_await std::move(task);
  };
  detach(keep(dictation->start(), started), "test: start");
  advance(100ms);
  await(dictation->cancel(false));
  EXPECT_EQ(state(), DictationState{.notice = QStringLiteral("Recording cancelled")});
  advance(400ms);
  EXPECT_EQ(*started, std::optional<bool>(false));
  // Once by the cancel, once more when the late start finally opened.
  EXPECT_EQ(recorder->cancels, 2);
  EXPECT_EQ(state().notice, QStringLiteral("Recording cancelled"));
  EXPECT_FALSE(state().slowStart);
}

TEST_F(DictationTest, ARefusedMicrophoneSaysSo) {
  recorder->opens = false;
  EXPECT_FALSE(await(dictation->start()));
  EXPECT_EQ(state(), DictationState{.notice = QString::fromUtf8(DictationNotifier::kNoMicrophone)});
}

TEST_F(DictationTest, WithoutARecorderAStartIsRefused) {
  // Built with a clock alone. The missing recorder is reported with the same notice as a
  // microphone that refuses to open.
  DictationNotifier bare(clock);
  EXPECT_FALSE(await(bare.start()));
  EXPECT_EQ(bare.state().notice, QString::fromUtf8(DictationNotifier::kNoMicrophone));
}

TEST_F(DictationTest, KeepsTheLast34LevelsAndCountsSeconds) {
  using namespace std::chrono_literals;
  record(0s);
  // Sends 40 levels from 0.05 to 0.44. With room for 34 the first six drop out, so the front is
  // the one from i = 6, 0.11.
  for (int i = 0; i < 40; ++i) recorder->say(0.05 + i * 0.01);
  ASSERT_EQ(state().levels.size(), 34);
  EXPECT_DOUBLE_EQ(state().levels.front(), 0.05 + 6 * 0.01);
  EXPECT_DOUBLE_EQ(state().levels.back(), 0.05 + 39 * 0.01);
  advance(65s);
  EXPECT_EQ(state().seconds, 65);
  EXPECT_EQ(state().elapsedLabel(), QStringLiteral("1:05"));
  EXPECT_EQ(state().toString(), QStringLiteral("DictationState(recording, 34 levels, 65s)"));
}

TEST_F(DictationTest, AShortReleaseIsRefusedWithoutAnUpload) {
  using namespace std::chrono_literals;
  record(300ms);
  // The refusal is known at once as an empty optional, with no task to await. The recorder's
  // cancel is checked after a turn, since it may need the event loop.
  EXPECT_FALSE(dictation->release().has_value());
  EXPECT_EQ(state(), DictationState{.notice = QString::fromUtf8(DictationNotifier::kTooShort)});
  turn();
  EXPECT_EQ(recorder->cancels, 1);
  EXPECT_EQ(recorder->stops, 0);
  EXPECT_TRUE(transcriber->uploads.empty());
}

TEST_F(DictationTest, ReleaseIsIdleAtOnceAndHandsOverTheTranscript) {
  record();
  // Unlike finish(), release() shows no transcribing phase: the state is idle before the returned
  // task has been awaited, so the user could start again meanwhile.
  auto words = dictation->release();
  ASSERT_TRUE(words.has_value());
  EXPECT_EQ(state(), DictationState::idle());
  EXPECT_EQ(await(std::move(*words)), std::optional<QString>(QStringLiteral("book a table")));
  ASSERT_EQ(transcriber->uploads.size(), 1u);
  EXPECT_EQ(transcriber->uploads[0].first, QByteArray("m4a-audio"));
  EXPECT_EQ(transcriber->uploads[0].second, QStringLiteral("audio/mp4"));
  // The recording must be deleted once its audio has been handed to the transcriber.
  EXPECT_TRUE(recorder->clip->removed);
}

// One recording and its expected end. The fields down to noClip set up the fakes; words, notice
// and uploads say what must come out, the last being whether audio reached the transcriber.
struct FinishCase {
  const char* name;
  int recordMs;
  QString transcript;
  int failStatus;  // 0: no failure
  bool noClip;
  std::optional<QString> words;
  std::optional<QString> notice;
  bool uploads;
};

class FinishTest : public DictationTest, public ::testing::WithParamInterface<FinishCase> {};

TEST_P(FinishTest, EndsIdleWithTheWordsOrANotice) {
  const FinishCase& c = GetParam();
  transcriber->text = c.transcript;
  if (c.failStatus)
    transcriber->failure = std::make_exception_ptr(
        ApiException(c.failStatus, std::nullopt, QStringLiteral("The service said no.")));
  // Held separately so that the clip can still be examined after the recorder's own pointer is
  // cleared or the recording is over.
  const auto clip = recorder->clip;
  if (c.noClip) recorder->clip = nullptr;
  record(Clock::Duration{c.recordMs});
  // The outer optional says whether finish() has returned, the inner one whether it brought words.
  // The ASSERT below must come before the double dereference.
  auto finishing = std::make_shared<std::optional<std::optional<QString>>>();
  const auto keep =
      [](QCoro::Task<std::optional<QString>> task,
         std::shared_ptr<std::optional<std::optional<QString>>> out) -> QCoro::Task<> {
    *out = co_await std::move(task);
  };
  detach(keep(dictation->finish(), finishing), "test: finish");
  turn();
  ASSERT_TRUE(finishing->has_value());
  EXPECT_EQ(**finishing, c.words);
  EXPECT_EQ(state().phase, DictationPhase::idle);
  EXPECT_EQ(state().notice, c.notice);
  EXPECT_EQ(!transcriber->uploads.empty(), c.uploads);
  if (!c.noClip) {
    // This includes the recording that was too short: it is never uploaded, but its file must go
    // as well.
    EXPECT_TRUE(clip->removed);
  }
}

// Shared by three outcomes: a blank transcript, a missing clip and a 422 reply. The 500 case shows
// the service's own message instead.
const QString kCouldNot = QString::fromUtf8(DictationNotifier::kCouldNotHear);

INSTANTIATE_TEST_SUITE_P(
    Outcomes, FinishTest,
    ::testing::Values(FinishCase{"Words", 2000, " hello there ", 0, false,
                                 QStringLiteral("hello there"), std::nullopt, true},
                      FinishCase{"Blank", 2000, "   ", 0, false, std::nullopt, kCouldNot, true},
                      FinishCase{"TooShort", 399, "hi", 0, false, std::nullopt,
                                 QString::fromUtf8(DictationNotifier::kTooShort), false},
                      FinishCase{"NoClip", 2000, "hi", 0, true, std::nullopt, kCouldNot, false},
                      FinishCase{"Unprocessable", 2000, "", 422, false, std::nullopt, kCouldNot,
                                 true},
                      FinishCase{"Refused", 2000, "", 500, false, std::nullopt,
                                 QStringLiteral("The service said no."), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DictationTest, FinishShowsTranscribingUntilTheWordsArrive) {
  // Holds the reply back so that the transcribing phase can be observed and a cancel can arrive
  // before the words do.
  transcriber->replyGate = std::make_shared<OneShot>();
  record();
  auto finishing = std::make_shared<std::optional<std::optional<QString>>>();
  const auto keep =
      [](QCoro::Task<std::optional<QString>> task,
         std::shared_ptr<std::optional<std::optional<QString>>> out) -> QCoro::Task<> {
    *out = co_await std::move(task);
  };
  detach(keep(dictation->finish(), finishing), "test: finish");
  turn();
  EXPECT_EQ(state(), DictationState{.phase = DictationPhase::transcribing});
  // A cancel while transcribing drops the result when it comes.
  await(dictation->cancel(true));
  transcriber->replyGate->complete();
  turn();
  // The outer value is set and the inner one empty: finish() did return, but without the words
  // that arrived after the cancel.
  EXPECT_EQ(*finishing, std::optional<std::optional<QString>>(std::optional<QString>()));
  EXPECT_EQ(state(), DictationState::idle());
}

TEST_F(DictationTest, NoticesClearAfterThreeSecondsUnlessReplaced) {
  using namespace std::chrono_literals;
  // The first notice would expire at 3 s. The second is set at 2 s and must outlive that moment,
  // still standing at 4.999 s and gone at exactly 5 s.
  dictation->say(QStringLiteral("first"));
  advance(2s);
  dictation->say(QStringLiteral("second"));
  advance(1s);
  EXPECT_EQ(state().notice, QStringLiteral("second"));
  advance(1999ms);
  EXPECT_EQ(state().notice, QStringLiteral("second"));
  advance(1ms);
  EXPECT_EQ(state(), DictationState::idle());

  // Starting to record removes a standing notice, and a notice given while recording is ignored.
  dictation->say(QStringLiteral("gone once recording"));
  record(0s);
  EXPECT_FALSE(state().notice);
  dictation->say(QStringLiteral("not while recording"));
  EXPECT_EQ(state(), DictationState{.phase = DictationPhase::recording});
}

TEST_F(DictationTest, ANewStartWaitsForTheReleasedFileAndHidesItsLateFailure) {
  // Holds the stop of the released recording open. The next start must wait for it, since both use
  // the same recorder.
  recorder->stopGate = std::make_shared<OneShot>();
  transcriber->failure = std::make_exception_ptr(
      ApiException(500, std::nullopt, QStringLiteral("Brivo is having trouble right now.")));
  record();
  auto words = dictation->release();
  ASSERT_TRUE(words.has_value());
  auto transcript = std::make_shared<std::optional<std::optional<QString>>>();
  const auto keep =
      [](QCoro::Task<std::optional<QString>> task,
         std::shared_ptr<std::optional<std::optional<QString>>> out) -> QCoro::Task<> {
    *out = co_await std::move(task);
  };
  detach(keep(std::move(*words), transcript), "test: released words");

  auto started = std::make_shared<std::optional<bool>>();
  const auto keepStart = [](QCoro::Task<bool> task,
                            std::shared_ptr<std::optional<bool>> out) -> QCoro::Task<> {
    *out = co_await std::move(task);
  };
  detach(keepStart(dictation->start(), started), "test: next start");
  turn();
  EXPECT_EQ(recorder->starts, 1);  // still waiting for the released file
  EXPECT_EQ(state().phase, DictationPhase::starting);

  recorder->stopGate->complete();
  recorder->stopGate.reset();
  turn();
  EXPECT_EQ(recorder->starts, 2);
  EXPECT_EQ(*started, std::optional<bool>(true));
  // The upload failed, so there are no words. No notice appears either, because a new recording is
  // running by then and must not be disturbed.
  EXPECT_EQ(*transcript, std::optional<std::optional<QString>>(std::optional<QString>()));
  EXPECT_EQ(state(), DictationState{.phase = DictationPhase::recording});
}

TEST_F(DictationTest, ALateTranscriptFailureShowsOnceIdle) {
  // The same failure as in the test above, but with no new dictation begun, so the notice does
  // appear.
  transcriber->failure = std::make_exception_ptr(
      ApiException(500, std::nullopt, QStringLiteral("Brivo is having trouble right now.")));
  record();
  auto words = dictation->release();
  ASSERT_TRUE(words.has_value());
  EXPECT_EQ(await(std::move(*words)), std::nullopt);
  EXPECT_EQ(state().notice, QStringLiteral("Brivo is having trouble right now."));
}

TEST_F(DictationTest, AStartThatOpensAfterTheNotifierWentIsCancelled) {
  using namespace std::chrono_literals;
  recorder->openAfter = 500ms;
  auto started = std::make_shared<std::optional<bool>>();
  const auto keep = [](QCoro::Task<bool> task,
                       std::shared_ptr<std::optional<bool>> out) -> QCoro::Task<> {
    *out = co_await std::move(task);
  };
  detach(keep(dictation->start(), started), "test: start");
  // Drops the fixture's reference while the start is pending. When the microphone opens at 500 ms,
  // the coroutine must notice that the notifier is gone, return false and cancel the recorder,
  // which would otherwise go on recording for nobody.
  dictation.reset();
  advance(500ms);
  EXPECT_EQ(*started, std::optional<bool>(false));
  EXPECT_EQ(recorder->cancels, 1);
}

TEST(DictationStateText, ElapsedLabelAndTextForm) {
  // Seconds are padded to two digits and minutes are not: 5 gives 0:05 and 720 gives 12:00.
  EXPECT_EQ(DictationState{.seconds = 5}.elapsedLabel(), QStringLiteral("0:05"));
  EXPECT_EQ(DictationState{.seconds = 90}.elapsedLabel(), QStringLiteral("1:30"));
  EXPECT_EQ(DictationState{.seconds = 720}.elapsedLabel(), QStringLiteral("12:00"));
  // The slow mark and the quoted notice are added only when present; the recording state checked
  // earlier ends after its seconds.
  EXPECT_EQ((DictationState{.slowStart = true, .notice = QStringLiteral("hi")}.toString()),
            QStringLiteral("DictationState(idle, 0 levels, 0s, slow, \"hi\")"));
}

}  // namespace

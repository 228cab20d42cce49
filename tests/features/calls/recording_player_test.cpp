/*
 * Drives the recording player widget with fake audio and a fake service. A press on the play
 * button fetches the recording, has the bound factory make an audio object and loads the bytes
 * into it; the widget then follows the position and state signals that object emits. The fixture
 * keeps a list of the audio objects made, so tests can send signals as the audio would and read
 * back the order of requests. A gate can hold a load open, which lets tests look at the widget,
 * delete it or move the clock in the middle of loading.
 */
#include "features/calls/parts/recording_player.h"

#include <gtest/gtest.h>

#include <QTest>

#include "calls_screen_fixture.h"
#include "core/design/styled_text.h"
#include "core/utils/one_shot.h"
#include "features/calls/data/call_audio.h"
#include "features/calls/domain/phone_call.h"

namespace {

// A player the test drives: it notes what it was asked, reports what the test says, and may hold
// its load until the test lets it finish.
class FakeCallAudio final : public CallAudio {
 public:
  QStringList asked;
  std::optional<qint64> length = 31000;
  // Null lets the load finish at once.
  std::shared_ptr<OneShot> loadGate;
  bool disposed = false;

  QCoro::Task<std::optional<qint64>> load(QString callId, QByteArray bytes) override {
    asked << "load " + callId + " " + QString::number(bytes.size());
    // The local copy lives in the coroutine's frame and keeps the gate alive while the load is
    // suspended on it.
    if (auto gate = loadGate) co_await gate->wait();
    std::optional<qint64> answer = length;
    co_return answer;
  }
  QCoro::Task<> play() override {
    asked << "play";
    // The first flag says the end was reached, the second that sound is playing. The widget learns
    // of play and pause through this signal.
    emit stateChanged(false, true);
    co_return;
  }
  QCoro::Task<> pause() override {
    asked << "pause";
    emit stateChanged(false, false);
    co_return;
  }
  QCoro::Task<> setSpeed(double speed) override {
    asked << "speed " + QString::number(speed);
    co_return;
  }
  QCoro::Task<> seek(qint64 at) override {
    asked << "seek " + QString::number(at);
    co_return;
  }
  void dispose() override {
    asked << "dispose";
    disposed = true;
  }
};

class RecordingPlayerTest : public CallsScreenFixture {
 protected:
  // Shared with the widget, so a test can still look at an audio object after the widget is gone.
  std::vector<std::shared_ptr<FakeCallAudio>> made;
  std::shared_ptr<OneShot> gate;  // held by every audio made from now on

  // The base bindings stay and the audio factory is added. The inner lambda runs when the widget
  // asks for audio, so a gate set after the widget is built still applies.
  std::vector<Binding> bindings() override {
    std::vector<Binding> all = CallsScreenFixture::bindings();
    all.push_back(bindWith(callAudioFactoryProvider, [this](Ref&) {
      return CallAudioFactory([this]() -> std::shared_ptr<CallAudio> {
        made.push_back(std::make_shared<FakeCallAudio>());
        made.back()->loadGate = gate;
        return made.back();
      });
    }));
    return all;
  }

  // The call is added before the window starts. The 30 seconds are the call's own length, shown
  // until the audio reports another.
  RecordingPlayer* player() {
    calls.addCall({{"id", "c1"}, {"hasRecording", true}});
    startWindow();
    return show(new RecordingPlayer(*container, "c1", 30));
  }

  void press(RecordingPlayer* p) {
    QTest::mouseClick(p->playButton(), Qt::LeftButton);
    settleUi();
  }
};

TEST_F(RecordingPlayerTest, PlaysPausesAndResumesFetchingOnlyOnce) {
  auto* p = player();
  EXPECT_FALSE(p->scrubber()->isEnabled());
  EXPECT_EQ(p->lengthText()->text(), "0:30");
  gate = std::make_shared<OneShot>();
  press(p);
  ASSERT_TRUE(runUntil([&] { return !made.empty(); }));
  EXPECT_TRUE(p->loading());
  EXPECT_FALSE(p->playButton()->isEnabled());
  gate->complete();
  ASSERT_TRUE(runUntil([&] { return p->playing(); }));
  ASSERT_EQ(made.size(), 1u);
  // The speed is set between load and play, so playback starts at the chosen speed.
  EXPECT_EQ(made[0]->asked,
            (QStringList{"load c1 " + QString::number(FakeCalls::recordingBytes().size()),
                         "speed 1", "play"}));
  // The length the player reports replaces the call's.
  EXPECT_EQ(p->lengthText()->text(), "0:31");
  EXPECT_TRUE(p->scrubber()->isEnabled());
  press(p);
  EXPECT_FALSE(p->playing());
  press(p);
  EXPECT_TRUE(p->playing());
  // Three presses made one request: resuming reuses the audio already loaded.
  EXPECT_EQ(service.count("GET", "/v1/calls/c1/recording"), 1);
  EXPECT_EQ(analytics->captured.at(0).first, "call_recording_played");
  // Reaching the end pauses and rewinds.
  emit made[0]->position(31000);
  emit made[0]->stateChanged(true, false);
  settleUi();
  EXPECT_FALSE(p->playing());
  EXPECT_EQ(made[0]->asked.mid(made[0]->asked.size() - 2), (QStringList{"pause", "seek 0"}));
}

TEST_F(RecordingPlayerTest, ALengthNoCallHasIsNoLength) {
  calls.addCall({{"id", "c1"}, {"hasRecording", true}});
  startWindow();
  // From a card's text: anything up to 2^63 - 1 seconds, or below zero.
  for (const qint64 seconds : std::initializer_list<qint64>{INT64_MAX, kMaxCallSeconds + 1, -1}) {
    SCOPED_TRACE(seconds);
    auto* p = show(new RecordingPlayer(*container, "c1", seconds));
    EXPECT_EQ(p->lengthMs(), std::nullopt);
    EXPECT_FALSE(p->lengthText()->isVisibleTo(window.get()));
    // Without a length the scrubber still gets a range of 1, not an empty one.
    EXPECT_EQ(p->scrubber()->maximum(), 1);
    delete p;
  }
  auto* longest = show(new RecordingPlayer(*container, "c1", kMaxCallSeconds));
  EXPECT_EQ(longest->lengthMs(), kMaxCallSeconds * 1000);
  // 604800 seconds are 168 hours; the milliseconds above stay well within 64 bits.
  EXPECT_EQ(longest->lengthText()->text(), "168:00:00");
}

TEST_F(RecordingPlayerTest, AFailedFetchSaysSoAndTheNextPressTriesAgain) {
  // One failure is queued, so the second fetch gets the fake service's usual answer.
  service.enqueue("GET", "/v1/calls/c1/recording", failure(500));
  auto* p = player();
  press(p);
  ASSERT_TRUE(runUntil([&] { return p->failed(); }));
  EXPECT_TRUE(p->failureText()->isVisible());
  EXPECT_FALSE(p->loaded());
  press(p);
  ASSERT_TRUE(runUntil([&] { return p->playing(); }));
  EXPECT_FALSE(p->failureText()->isVisible());
  EXPECT_EQ(service.count("GET", "/v1/calls/c1/recording"), 2);
  EXPECT_EQ(analytics->captured.size(), 2u);
}

TEST_F(RecordingPlayerTest, ADragHoldsTheScrubberUntilItsSeekIsDone) {
  auto* p = player();
  press(p);
  ASSERT_TRUE(runUntil([&] { return p->playing(); }));
  p->drag(12000);
  // Playback goes on during a drag, but its reports must not pull the handle back from 12000.
  emit made[0]->position(2000);
  EXPECT_EQ(p->shownPosition(), 12000);
  EXPECT_EQ(p->positionText()->text(), "0:12");
  // Once the seek has finished the hold is released, and the next reported position is shown
  // again.
  run(p->seekTo(12000));
  EXPECT_EQ(made[0]->asked.last(), "seek 12000");
  emit made[0]->position(13000);
  EXPECT_EQ(p->shownPosition(), 13000);
}

TEST_F(RecordingPlayerTest, ASpeedChosenBeforePlayingAppliesWhenItStarts) {
  auto* p = player();
  QList<double> speeds;
  for (int i = 0; i < 4; ++i) {
    speeds << p->speed();
    p->nextSpeed();
  }
  // The speeds go round 1, 1.5, 2 and back to 1, so the fourth step ends on 1.5.
  EXPECT_EQ(speeds, (QList<double>{1.0, 1.5, 2.0, 1.0}));
  // Now 1.5×.
  press(p);
  ASSERT_TRUE(runUntil([&] { return p->playing(); }));
  EXPECT_TRUE(made[0]->asked.contains("speed 1.5"));
  p->nextSpeed();
  EXPECT_EQ(made[0]->asked.last(), "speed 2");
}

TEST_F(RecordingPlayerTest, LeavingWhileLoadingDisposesTheAudioItMade) {
  auto* p = player();
  gate = std::make_shared<OneShot>();
  press(p);
  ASSERT_TRUE(runUntil([&] { return !made.empty(); }));
  // The widget goes away while the load is suspended. When the gate opens, the resumed work must
  // dispose of the audio and not touch the widget or start playing.
  delete p;
  gate->complete();
  ASSERT_TRUE(runUntil([&] { return made[0]->disposed; }));
  EXPECT_FALSE(made[0]->asked.contains("play"));
}

TEST_F(RecordingPlayerTest, APlayerThatNeverOpensTheRecordingFailsAndTheNextPressTriesAgain) {
  auto* p = player();
  gate = std::make_shared<OneShot>();
  press(p);
  ASSERT_TRUE(runUntil([&] { return !made.empty(); }));
  // The limit is 20 seconds on the test's clock: at 19 the widget is still loading, one second
  // later it has failed.
  clock->advance(std::chrono::seconds(19));
  EXPECT_TRUE(p->loading());
  clock->advance(std::chrono::seconds(1));
  ASSERT_TRUE(runUntil([&] { return p->failed(); }));
  EXPECT_FALSE(p->loading());
  EXPECT_TRUE(made[0]->disposed);
  EXPECT_TRUE(p->playButton()->isEnabled());
  // Lets the abandoned load finish late, which must not disturb the new try. The second audio gets
  // this same gate, now open, so it loads without waiting.
  gate->complete();
  press(p);
  ASSERT_TRUE(runUntil([&] { return p->playing(); }));
  EXPECT_EQ(made.size(), 2u);
  EXPECT_FALSE(p->failed());
}

}  // namespace

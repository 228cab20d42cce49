#include "features/dictation/data/module_voice_recorder.h"

#include <gtest/gtest.h>

#include "fake_clock.h"
#include "fake_dictation.h"
#include "run_until.h"

// The platform's recorder is made on the first start only, once, and stands in for the holder.
TEST(ModuleVoiceRecorder, MakesThePlatformsRecorderOnTheFirstStartAndPassesItsLevelsOn) {
  auto clock = std::make_shared<FakeClock>();
  int made = 0;
  std::shared_ptr<FakeRecorder> inner;
  ModuleVoiceRecorder recorder([&]() -> std::shared_ptr<VoiceRecorder> {
    ++made;
    inner = std::make_shared<FakeRecorder>(clock);
    return inner;
  });
  std::vector<double> levels;
  QObject::connect(&recorder, &VoiceRecorder::level, [&](double v) { levels.push_back(v); });

  // Nothing recorded yet: nothing is made, stopping gives nothing and cancelling does nothing.
  EXPECT_EQ(await(recorder.stop()), nullptr);
  await(recorder.cancel());
  recorder.dispose();
  EXPECT_EQ(made, 0);

  EXPECT_TRUE(await(recorder.start()));
  inner->say(0.5);
  const auto clip = await(recorder.stop());
  EXPECT_TRUE(await(recorder.start()));
  await(recorder.cancel());

  EXPECT_EQ(made, 1);
  EXPECT_EQ(inner->starts, 2);
  EXPECT_EQ(inner->stops, 1);
  EXPECT_EQ(inner->cancels, 1);
  EXPECT_EQ(clip, inner->clip);
  EXPECT_EQ(levels, std::vector<double>{0.5});
}

// Without the media module (or a refused microphone) the user is told recording cannot start.
TEST(ModuleVoiceRecorder, WithoutAPlatformRecorderStartIsRefusedAndAskedAgainNextTime) {
  auto clock = std::make_shared<FakeClock>();
  int asked = 0;
  ModuleVoiceRecorder missing([&]() -> std::shared_ptr<VoiceRecorder> {
    ++asked;
    return nullptr;
  });
  EXPECT_FALSE(await(missing.start()));
  EXPECT_FALSE(await(missing.start()));
  EXPECT_EQ(asked, 2);

  auto refusing = std::make_shared<FakeRecorder>(clock);
  refusing->opens = false;
  ModuleVoiceRecorder refused([refusing] { return refusing; });
  EXPECT_FALSE(await(refused.start()));
}

// A test program links the media code itself and has no module beside it: the desktop's recorder
// is then simply not there.
TEST(ModuleVoiceRecorder, ATestProgramHasNoModuleBesideIt) {
  EXPECT_EQ(newDesktopVoiceRecorder(nullptr, std::make_shared<FakeClock>()), nullptr);
}

/*
 * Stands in for a voice recorder that is made only when recording is first asked for, then passes
 * each call on to it. The provider supplies the function that makes it, which looks up the media
 * module's entry and wraps the result. Until a start has succeeded in making one, stop, cancel and
 * dispose have nothing to act on.
 */
#include "features/dictation/data/module_voice_recorder.h"

#include "core/di/core_providers.h"
#include "core/di/provider_container.h"
#include "features/media/data/media_module.h"
#include "features/media/data/private_files.h"

ModuleVoiceRecorder::ModuleVoiceRecorder(Make make) : make_(std::move(make)) {}

QCoro::Task<bool> ModuleVoiceRecorder::start() {
  // When making it fails, recorder_ stays null, so the next start tries again. The level signal is
  // connected once, as the recorder is made.
  if (!recorder_) {
    recorder_ = make_ ? make_() : nullptr;
    if (!recorder_) co_return false;
    connect(recorder_.get(), &VoiceRecorder::level, this, &VoiceRecorder::level);
  }
  // Held for the wait: dispose may let go of it meanwhile.
  const auto recorder = recorder_;
  co_return co_await recorder->start();
}

QCoro::Task<std::shared_ptr<VoiceClip>> ModuleVoiceRecorder::stop() {
  const auto recorder = recorder_;
  if (!recorder) co_return std::shared_ptr<VoiceClip>();
  co_return co_await recorder->stop();
}

QCoro::Task<> ModuleVoiceRecorder::cancel() {
  const auto recorder = recorder_;
  if (recorder) co_await recorder->cancel();
}

void ModuleVoiceRecorder::dispose() {
  if (recorder_) recorder_->dispose();
}

std::shared_ptr<VoiceRecorder> newDesktopVoiceRecorder(std::shared_ptr<PrivateFiles> files,
                                                       std::shared_ptr<Clock> clock) {
  // decltype ties the cast to the header's declaration, so both follow the same signature.
  const auto make =
      reinterpret_cast<decltype(&brivoNewVoiceRecorder)>(mediaModuleEntry("brivoNewVoiceRecorder"));
  if (!make) return nullptr;
  return std::shared_ptr<VoiceRecorder>(make(files, clock));
}

const Provider<VoiceRecorder> voiceRecorderProvider([](Ref& ref) -> std::shared_ptr<VoiceRecorder> {
  auto recorder = std::make_shared<ModuleVoiceRecorder>(
      [files = ref.watch(privateFilesProvider), clock = ref.watch(clockProvider)] {
        return newDesktopVoiceRecorder(files, clock);
      });
  // A weak pointer, so that this callback doesn't keep the recorder alive.
  ref.onDispose([weak = std::weak_ptr<ModuleVoiceRecorder>(recorder)] {
    if (auto still = weak.lock()) still->dispose();
  });
  return recorder;
});

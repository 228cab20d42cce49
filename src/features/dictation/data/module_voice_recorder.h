#pragma once

#include <functional>
#include <memory>

#include "core/di/provider.h"
#include "core/utils/clock.h"
#include "features/dictation/domain/voice_recorder.h"

class PrivateFiles;

// Made by the media module: the desktop's recorder (RecordVoiceRecorder), owned by the caller.
extern "C" VoiceRecorder* brivoNewVoiceRecorder(const std::shared_ptr<PrivateFiles>& files,
                                                const std::shared_ptr<Clock>& clock);

// The recorder the application holds from start-up. The platform's recorder behind it is made on
// the first start, so its libraries load only once the user records. Without one, start gives
// false (the microphone cannot be used) and stop gives no recording.
class ModuleVoiceRecorder final : public VoiceRecorder {
  Q_OBJECT
 public:
  using Make = std::function<std::shared_ptr<VoiceRecorder>()>;

  explicit ModuleVoiceRecorder(Make make);

  QCoro::Task<bool> start() override;
  QCoro::Task<std::shared_ptr<VoiceClip>> stop() override;
  QCoro::Task<> cancel() override;
  void dispose() override;

 private:
  Make make_;
  std::shared_ptr<VoiceRecorder> recorder_;
};

// The desktop's recorder from the media module, or null when the module cannot be opened.
std::shared_ptr<VoiceRecorder> newDesktopVoiceRecorder(std::shared_ptr<PrivateFiles> files,
                                                       std::shared_ptr<Clock> clock);

// The one recorder; disposed with its provider.
extern const Provider<VoiceRecorder> voiceRecorderProvider;

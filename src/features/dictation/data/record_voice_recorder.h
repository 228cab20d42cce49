#pragma once

#include <QAudioFormat>
#include <QPointer>
#include <memory>
#include <optional>

#include "core/di/provider.h"
#include "core/utils/clock.h"
#include "core/utils/lifetime_guard.h"
#include "features/dictation/domain/voice_recorder.h"

class PrivateFiles;
class QAudioInput;
class QAudioSource;
class QIODevice;
class QMediaCaptureSession;
class QMediaRecorder;

// The desktop's recorder: AAC-LC at 32 kbit/s, 16 kHz, mono, in an MPEG-4 (.m4a) file in the
// user's private folder; the levels come from a second, raw capture of the same input.
class RecordVoiceRecorder final : public VoiceRecorder {
  Q_OBJECT
 public:
  static constexpr int kBitRate = 32000;
  static constexpr int kSampleRate = 16000;
  // How long the platform may take to start or finish a recording.
  static constexpr std::chrono::seconds kStateLimit{5};

  RecordVoiceRecorder(std::shared_ptr<PrivateFiles> files, std::shared_ptr<Clock> clock);
  ~RecordVoiceRecorder() override;

  QCoro::Task<bool> start() override;
  QCoro::Task<std::shared_ptr<VoiceClip>> stop() override;
  QCoro::Task<> cancel() override;
  void dispose() override;

  // The file being recorded, when one is.
  const std::optional<QString>& path() const { return path_; }

 private:
  void ensure();
  void startMeter();
  void stopMeter();
  void sample();
  QCoro::Task<bool> waitForState(int wanted);

  std::shared_ptr<PrivateFiles> files_;
  std::shared_ptr<Clock> clock_;
  std::unique_ptr<QMediaCaptureSession> session_;
  std::unique_ptr<QAudioInput> input_;
  std::unique_ptr<QMediaRecorder> recorder_;
  std::unique_ptr<QAudioSource> meter_;
  QPointer<QIODevice> meterDevice_;
  QAudioFormat meterFormat_;
  TimerHandle sampler_;
  std::optional<QString> path_;
  LifetimeGuard lifetime_;
};

// The one recorder; disposed with its provider.
extern const Provider<VoiceRecorder> voiceRecorderProvider;

#pragma once

#include <QAudioFormat>
#include <QPointer>
#include <memory>
#include <optional>

#include "core/utils/clock.h"
#include "core/utils/lifetime_guard.h"
#include "features/dictation/domain/voice_recorder.h"

class AacFileEncoder;
class PrivateFiles;
class QAudioSource;
class QIODevice;

// A recording in a file of ours.
class FileVoiceClip final : public VoiceClip {
 public:
  explicit FileVoiceClip(QString path) : path_(std::move(path)) {}
  const QString& path() const { return path_; }
  QByteArray bytes() const override;
  void remove() override;

 private:
  QString path_;
};

// The desktop's recorder: the input captured as 16 kHz mono PCM and encoded as AAC-LC at
// 32 kbit/s into an MPEG-4 (.m4a) file in the user's private folder; the levels come from the
// same samples. (Qt's own recorder keeps the input device's rate and channels whatever it is
// asked for, so the encoding is ours.)
class RecordVoiceRecorder final : public VoiceRecorder {
  Q_OBJECT
 public:
  static constexpr int kBitRate = 32000;
  static constexpr int kSampleRate = 16000;
  // How long the encoder may take to finish a recording.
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
  void stopCapture();
  // Hands what the input has captured to the encoder and the meter.
  void pull();
  void sample();

  std::shared_ptr<PrivateFiles> files_;
  std::shared_ptr<Clock> clock_;
  QAudioFormat format_;
  std::unique_ptr<QAudioSource> input_;
  QPointer<QIODevice> inputDevice_;
  std::unique_ptr<AacFileEncoder> encoder_;
  TimerHandle sampler_;
  // The meter's window: the sum of the squared samples since the last level, and their count.
  double squares_ = 0;
  qint64 counted_ = 0;
  std::optional<QString> path_;
  LifetimeGuard lifetime_;
};

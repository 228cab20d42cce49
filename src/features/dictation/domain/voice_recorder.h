#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

// A finished recording.
class VoiceClip {
 public:
  virtual ~VoiceClip() = default;
  virtual QByteArray bytes() const = 0;
  // Throws the recording away; errors are ignored.
  virtual void remove() = 0;
};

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

// Records the user's voice into a private file and reports how loud the input is.
class VoiceRecorder : public QObject {
  Q_OBJECT
 public:
  // Sampling period of level().
  static constexpr std::chrono::milliseconds kLevelPeriod{100};
  static constexpr double kFloor = 0.05;

  // True once recording has begun; false when the microphone may not be used or did not start.
  virtual QCoro::Task<bool> start() = 0;
  // The recording, or none when nothing usable was recorded.
  virtual QCoro::Task<std::shared_ptr<VoiceClip>> stop() = 0;
  // Stops and deletes the recording.
  virtual QCoro::Task<> cancel() = 0;
  // Lets go of the platform's recorder.
  virtual void dispose() = 0;

  // An input level in dBFS as a share of the meter: (dBFS + 60) / 60, held between kFloor and 1;
  // a reading that is not a number shows the floor.
  static double levelOf(double dbfs);

 signals:
  // Every kLevelPeriod while recording.
  void level(double value);
};

#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

// A finished recording.
class VoiceClip {
 public:
  virtual ~VoiceClip() = default;
  virtual QByteArray bytes() const = 0;
  // Throws the recording away; errors are ignored.
  virtual void remove() = 0;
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
  static double levelOf(double dbfs) {
    if (!std::isfinite(dbfs)) return kFloor;
    return std::clamp((dbfs + 60.0) / 60.0, kFloor, 1.0);
  }

 signals:
  // Every kLevelPeriod while recording.
  void level(double value);
};

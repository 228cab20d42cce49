#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/di/provider.h"

class PrivateFiles;
class QThreadPool;

// The audio of one call's recording, played by the platform: load it, play, pause, change the
// speed, seek; it reports positions and its state as it plays. dispose stops it and deletes the
// file it wrote.
class CallAudio : public QObject {
  Q_OBJECT
 public:
  ~CallAudio() override = default;

  // Writes the bytes to a file of its own and opens it; the length the player reports, in
  // milliseconds, or none.
  virtual QCoro::Task<std::optional<qint64>> load(QString callId, QByteArray bytes) = 0;
  virtual QCoro::Task<> play() = 0;
  virtual QCoro::Task<> pause() = 0;
  virtual QCoro::Task<> setSpeed(double speed) = 0;
  virtual QCoro::Task<> seek(qint64 positionMs) = 0;
  virtual void dispose() = 0;

 signals:
  void position(qint64 positionMs);
  // Ended: the player finished the recording; playing: it plays and has not finished.
  void stateChanged(bool ended, bool playing);
};

// Makes a new CallAudio; by default the desktop's player from the media module, none where the
// module cannot be opened. Tests bind their own.
using CallAudioFactory = std::function<std::shared_ptr<CallAudio>()>;
extern const Provider<CallAudioFactory> callAudioFactoryProvider;

// Made by the media module: the desktop's player (PlayerCallAudio), owned by the caller, which
// writes the recording's file on `pool`.
extern "C" CallAudio* brivoNewCallAudio(const std::shared_ptr<PrivateFiles>& files,
                                        const std::shared_ptr<QThreadPool>& pool);

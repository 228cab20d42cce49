#pragma once

#include <QPointer>
#include <memory>
#include <optional>

#include "features/calls/data/call_audio.h"

class PrivateFiles;
class QAudioOutput;
class QMediaPlayer;
class QThreadPool;

// A call's recording through Qt's media player: the bytes go into a new file of the user's
// private folder (a unique name of ours, mode 0600), which the player plays and dispose deletes.
// Two players of one call have two files. The file is written on the work pool: a recording may
// be tens of megabytes.
class PlayerCallAudio final : public CallAudio {
  Q_OBJECT
 public:
  PlayerCallAudio(std::shared_ptr<PrivateFiles> files, std::shared_ptr<QThreadPool> pool);
  ~PlayerCallAudio() override;

  QCoro::Task<std::optional<qint64>> load(QString callId, QByteArray bytes) override;
  QCoro::Task<> play() override;
  QCoro::Task<> pause() override;
  QCoro::Task<> setSpeed(double speed) override;
  QCoro::Task<> seek(qint64 positionMs) override;
  void dispose() override;

  const std::optional<QString>& file() const { return file_; }
  QMediaPlayer* player() const { return player_.get(); }

 signals:
  // The player's media status changed, or the player went.
  void statusSeen();

 private:
  void report();
  bool settled() const;

  std::shared_ptr<PrivateFiles> files_;
  std::shared_ptr<QThreadPool> pool_;
  std::unique_ptr<QAudioOutput> output_;
  std::unique_ptr<QMediaPlayer> player_;
  std::optional<QString> file_;
};

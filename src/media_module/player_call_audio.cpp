/*
 * Plays a recording from a temporary file by driving a QMediaPlayer and translating its signals
 * into those of CallAudio. load writes the bytes on the pool, gives the file to the player and
 * then sleeps on statusSeen until settled says the media is ready or unusable. dispose resets
 * player_, and that null pointer is how a suspended load and the other methods learn that playback
 * is over.
 */
#include "media_module/player_call_audio.h"

#include <qcoro/qcorosignal.h>

#include <QAudioOutput>
#include <QFile>
#include <QMediaPlayer>
#include <QUrl>

#include "core/utils/pool_work.h"
#include "features/media/data/private_files.h"

PlayerCallAudio::PlayerCallAudio(std::shared_ptr<PrivateFiles> files,
                                 std::shared_ptr<QThreadPool> pool)
    : files_(std::move(files)),
      pool_(std::move(pool)),
      output_(std::make_unique<QAudioOutput>()),
      player_(std::make_unique<QMediaPlayer>()) {
  // The player does not own the output. Member order, and the order in dispose, destroy the player
  // first.
  player_->setAudioOutput(output_.get());
  connect(player_.get(), &QMediaPlayer::positionChanged, this, &CallAudio::position);
  connect(player_.get(), &QMediaPlayer::playbackStateChanged, this, [this] { report(); });
  connect(player_.get(), &QMediaPlayer::mediaStatusChanged, this, [this] {
    report();
    emit statusSeen();
  });
}

PlayerCallAudio::~PlayerCallAudio() { dispose(); }

void PlayerCallAudio::report() {
  if (!player_) return;
  // The end of the media takes precedence over the playback state, so listeners are never told
  // that it has ended and is playing at once.
  const bool ended = player_->mediaStatus() == QMediaPlayer::EndOfMedia;
  emit stateChanged(ended, !ended && player_->playbackState() == QMediaPlayer::PlayingState);
}

QCoro::Task<std::optional<qint64>> PlayerCallAudio::load(QString callId, QByteArray bytes) {
  (void)callId;  // the name is ours alone: nothing the service sends steers it
  // The object can be deleted during either wait below, so self is checked before any member is
  // used. The pool job holds its own copy of files_ and never touches this.
  QPointer<PlayerCallAudio> self(this);
  auto writing = onPool<QString>(pool_, [files = files_, bytes = std::move(bytes)] {
    return files->writeNew(QStringLiteral("call"), QStringLiteral("mp3"), bytes);
  });
  const QString path = co_await std::move(writing);
  if (!self || !player_) {
    // Disposed while the file was written: nothing else will delete it.
    QFile::remove(path);
    co_return std::nullopt;
  }
  // Recorded before the player opens it, so a dispose during loading deletes the file.
  file_ = path;
  player_->setSource(QUrl::fromLocalFile(path));
  while (self && !settled()) co_await qCoro(this, &PlayerCallAudio::statusSeen);
  if (!self || !player_) co_return std::nullopt;
  if (player_->mediaStatus() == QMediaPlayer::InvalidMedia)
    throw std::runtime_error("the recording could not be read: " +
                             player_->errorString().toStdString());
  // A duration of zero or less means the player does not know the length, which is reported as no
  // value rather than as an error.
  const qint64 length = player_->duration();
  co_return length > 0 ? std::optional(length) : std::nullopt;
}

bool PlayerCallAudio::settled() const {
  // A missing player counts as settled; otherwise the loop in load would keep waiting after
  // dispose.
  if (!player_) return true;
  const QMediaPlayer::MediaStatus status = player_->mediaStatus();
  return status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia ||
         status == QMediaPlayer::InvalidMedia || status == QMediaPlayer::EndOfMedia;
}

QCoro::Task<> PlayerCallAudio::play() {
  if (player_) player_->play();
  co_return;
}

QCoro::Task<> PlayerCallAudio::pause() {
  if (player_) player_->pause();
  co_return;
}

QCoro::Task<> PlayerCallAudio::setSpeed(double speed) {
  if (player_) player_->setPlaybackRate(speed);
  co_return;
}

QCoro::Task<> PlayerCallAudio::seek(qint64 positionMs) {
  if (player_) player_->setPosition(positionMs);
  co_return;
}

// The player lets go of the file before it is removed, since some systems refuse to delete an open
// file. Emptying file_ makes a second call, such as the destructor's, harmless.
void PlayerCallAudio::dispose() {
  if (player_) {
    player_->stop();
    player_->setSource(QUrl());
    player_.reset();
  }
  output_.reset();
  if (file_) QFile::remove(*std::exchange(file_, std::nullopt));
  // A load still waiting for the player ends.
  emit statusSeen();
}

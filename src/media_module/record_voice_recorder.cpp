/*
 * Records the default microphone into an AAC file while measuring loudness. start opens the
 * encoder and then the input; from then on pull moves captured samples to the encoder and adds
 * them to the meter, driven by both readyRead and the level timer. stop drains the input, finishes
 * the file and returns it as a clip, whereas cancel and dispose abort the encoder and delete the
 * file. A non-null encoder_ marks a recording in progress.
 */
#include "media_module/record_voice_recorder.h"

#include <QAudioSource>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <cmath>

#include "core/utils/log.h"
#include "features/media/data/private_files.h"
#include "media_module/aac_file_encoder.h"

QByteArray FileVoiceClip::bytes() const {
  QFile file(path_);
  // A file that cannot be opened yields the same empty array as an empty file.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

void FileVoiceClip::remove() { QFile::remove(path_); }

RecordVoiceRecorder::RecordVoiceRecorder(std::shared_ptr<PrivateFiles> files,
                                         std::shared_ptr<Clock> clock)
    : files_(std::move(files)), clock_(std::move(clock)) {
  format_.setSampleRate(kSampleRate);
  format_.setChannelCount(1);
  format_.setSampleFormat(QAudioFormat::Int16);
}

RecordVoiceRecorder::~RecordVoiceRecorder() { dispose(); }

QCoro::Task<bool> RecordVoiceRecorder::start() {
  // Without an input there is no microphone to use.
  const QAudioDevice device = QMediaDevices::defaultAudioInput();
  if (device.isNull()) co_return false;
  // A recording already in progress is left untouched and the second start is refused.
  if (encoder_) co_return false;
  QString path;
  try {
    path = files_->newRecordingPath();
  } catch (const std::exception& e) {
    logLine(QStringLiteral("[dictation] no private file for a recording: ") +
            QString::fromUtf8(e.what()));
    co_return false;
  }
  auto encoder = std::make_unique<AacFileEncoder>(
      path, AacFileEncoder::Format{kSampleRate, format_.channelCount(), kBitRate});
  if (!encoder->start()) {
    logLine(QStringLiteral("[dictation] the encoder did not start: ") + encoder->errorString());
    QFile::remove(path);
    co_return false;
  }
  auto input = std::make_unique<QAudioSource>(device, format_);
  QIODevice* captured = input->start();
  if (!captured || input->error() != QAudio::NoError) {
    logLine(QStringLiteral("[dictation] the microphone did not open"));
    // The input is closed first and the encoder stopped next, so that nothing has the file open
    // when it is removed.
    input.reset();
    encoder->abort();
    QFile::remove(path);
    co_return false;
  }
  // Members are set only once everything has opened, so the failure paths above leave the recorder
  // idle.
  path_ = path;
  encoder_ = std::move(encoder);
  input_ = std::move(input);
  inputDevice_ = captured;
  squares_ = 0;
  counted_ = 0;
  connect(captured, &QIODevice::readyRead, this, [this] { pull(); });
  sampler_ = clock_->repeating(kLevelPeriod, [this] { sample(); });
  co_return true;
}

QCoro::Task<std::shared_ptr<VoiceClip>> RecordVoiceRecorder::stop() {
  if (!encoder_) co_return std::shared_ptr<VoiceClip>();
  const auto alive = lifetime_.token();
  // Fetches the last captured samples while the device still exists; stopCapture destroys it, and
  // they would be lost from the end of the recording.
  pull();
  stopCapture();
  // Path and encoder are moved into locals before the wait, so a start, cancel or dispose in the
  // meantime cannot disturb this file.
  const std::optional<QString> path = std::exchange(path_, std::nullopt);
  // The encoder is this call's: a start made meanwhile gets a new one.
  std::shared_ptr<AacFileEncoder> encoder = std::move(encoder_);
  const bool complete = co_await encoder->finish(clock_, kStateLimit);
  if (!alive) co_return std::shared_ptr<VoiceClip>();
  if (!path || !files_->holds(*path)) co_return std::shared_ptr<VoiceClip>();
  if (!complete) {
    logLine(QStringLiteral("[dictation] the recording was not finished: ") +
            encoder->errorString());
    QFile::remove(*path);
    co_return std::shared_ptr<VoiceClip>();
  }
  const QFileInfo file(*path);
  if (!file.exists()) co_return std::shared_ptr<VoiceClip>();
  // An empty file holds no recording, so it is deleted and reported as no clip.
  if (file.size() == 0) {
    QFile::remove(*path);
    co_return std::shared_ptr<VoiceClip>();
  }
  co_return std::make_shared<FileVoiceClip>(*path);
}

QCoro::Task<> RecordVoiceRecorder::cancel() {
  const std::optional<QString> path = std::exchange(path_, std::nullopt);
  stopCapture();
  // Stopping the encoder closes the file, so this comes before its removal.
  if (encoder_) encoder_->abort();
  encoder_.reset();
  if (path) QFile::remove(*path);
  co_return;
}

void RecordVoiceRecorder::dispose() {
  stopCapture();
  if (encoder_) encoder_->abort();
  encoder_.reset();
  if (path_) QFile::remove(*std::exchange(path_, std::nullopt));
}

void RecordVoiceRecorder::stopCapture() {
  sampler_.cancel();
  // Disconnected before the input stops, so that stopping cannot call pull again. The device
  // belongs to the QAudioSource and goes with it.
  if (inputDevice_) disconnect(inputDevice_, nullptr, this, nullptr);
  if (input_) input_->stop();
  input_.reset();
  inputDevice_ = nullptr;
}

void RecordVoiceRecorder::pull() {
  if (!inputDevice_ || !encoder_) return;
  // readAll consumes the data, so each sample reaches the encoder and the meter once, whichever
  // caller gets here first.
  const QByteArray pcm = inputDevice_->readAll();
  const qsizetype count = pcm.size() / qsizetype(sizeof(qint16));
  if (count == 0) return;
  encoder_->push(pcm);
  const auto* samples = reinterpret_cast<const qint16*>(pcm.constData());
  // Summed as double because one full-scale square is already 2^30, and two of them would overflow
  // a 32-bit int.
  for (qsizetype i = 0; i < count; ++i) squares_ += double(samples[i]) * samples[i];
  counted_ += count;
}

void RecordVoiceRecorder::sample() {
  pull();
  double dbfs = -std::numeric_limits<double>::infinity();
  if (counted_ > 0) {
    // Dividing by 32768 makes full scale 1.0: samples of constant size 16384 give 0.5, about -6
    // dBFS. With no samples or pure silence the level stays at minus infinity, which avoids a
    // division by zero and the logarithm of zero.
    const double rms = std::sqrt(squares_ / double(counted_)) / 32768.0;
    if (rms > 0) dbfs = 20.0 * std::log10(rms);
  }
  // Starts a new window, so each level covers only the samples since the previous one.
  squares_ = 0;
  counted_ = 0;
  emit level(levelOf(dbfs));
}

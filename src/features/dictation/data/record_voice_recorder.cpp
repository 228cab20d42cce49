/*
 * Records the default microphone to a private file and reports how loud the input is meanwhile.
 * start builds the capture objects if needed, asks for a file, and starts the meter only after the
 * recorder reports that it is running. stop and cancel end the meter first, then wait for the
 * recorder to finish before they use or delete the file. Because the object may go away during
 * such a wait, each coroutine checks its lifetime token before touching members again.
 */
#include "features/dictation/data/record_voice_recorder.h"

#include <QAudioInput>
#include <QAudioSource>
#include <QFile>
#include <QFileInfo>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QUrl>
#include <cmath>

#include "core/di/core_providers.h"
#include "core/di/provider_container.h"
#include "core/utils/log.h"
#include "core/utils/one_shot.h"
#include "features/media/data/private_files.h"

const Provider<VoiceRecorder> voiceRecorderProvider([](Ref& ref) -> std::shared_ptr<VoiceRecorder> {
  auto recorder = std::make_shared<RecordVoiceRecorder>(ref.watch(privateFilesProvider),
                                                        ref.watch(clockProvider));
  // Held weakly, so the provider's callback doesn't extend the recorder's life.
  ref.onDispose([weak = std::weak_ptr<RecordVoiceRecorder>(recorder)] {
    if (auto still = weak.lock()) still->dispose();
  });
  return recorder;
});

RecordVoiceRecorder::RecordVoiceRecorder(std::shared_ptr<PrivateFiles> files,
                                         std::shared_ptr<Clock> clock)
    : files_(std::move(files)), clock_(std::move(clock)) {
  // sample reads the captured bytes as 16-bit mono values, so this format and that cast have to
  // agree.
  meterFormat_.setSampleRate(kSampleRate);
  meterFormat_.setChannelCount(1);
  meterFormat_.setSampleFormat(QAudioFormat::Int16);
}

RecordVoiceRecorder::~RecordVoiceRecorder() { dispose(); }

// Builds the capture objects once and reuses them for later recordings. dispose resets them, after
// which the next start builds a new set.
void RecordVoiceRecorder::ensure() {
  if (recorder_) return;
  session_ = std::make_unique<QMediaCaptureSession>();
  input_ = std::make_unique<QAudioInput>();
  recorder_ = std::make_unique<QMediaRecorder>();
  session_->setAudioInput(input_.get());
  session_->setRecorder(recorder_.get());
  // MPEG-4 audio: the .m4a name the file was made with is kept.
  QMediaFormat format(QMediaFormat::Mpeg4Audio);
  format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
  recorder_->setMediaFormat(format);
  recorder_->setEncodingMode(QMediaRecorder::ConstantBitRateEncoding);
  recorder_->setAudioBitRate(kBitRate);
  recorder_->setAudioSampleRate(kSampleRate);
  recorder_->setAudioChannelCount(1);
}

// Waits until the recorder reports the wanted state, using one completion shared by three sources:
// a state change, an error and a timer. Whichever comes first ends the wait, and the state is then
// read again, since the wake-up alone doesn't tell which of them it was.
QCoro::Task<bool> RecordVoiceRecorder::waitForState(int wanted) {
  const auto alive = lifetime_.token();
  QMediaRecorder* recorder = recorder_.get();
  // The recorder may have switched already, in which case no further signal would come.
  if (recorder->recorderState() == wanted) co_return true;
  auto news = std::make_shared<OneShot>();
  // More than one source can fire, so later ones must find the completion already done and leave
  // it alone. The shared pointer keeps it valid for them.
  const auto settle = [news] {
    if (!news->isComplete()) news->complete();
  };
  const QMetaObject::Connection changed =
      QObject::connect(recorder, &QMediaRecorder::recorderStateChanged, recorder, settle);
  const QMetaObject::Connection failed =
      QObject::connect(recorder, &QMediaRecorder::errorOccurred, recorder, settle);
  TimerHandle limit = clock_->singleShot(kStateLimit, settle);
  co_await news->wait();
  if (!alive) co_return false;
  QObject::disconnect(changed);
  QObject::disconnect(failed);
  if (recorder->recorderState() == wanted) co_return true;
  // A state change on the way (such as paused) is not the one asked for: wait on, within limit.
  if (recorder->error() == QMediaRecorder::NoError && limit.isActive())
    co_return co_await waitForState(wanted);
  co_return false;
}

QCoro::Task<bool> RecordVoiceRecorder::start() {
  // Without an input there is no microphone to use.
  if (QMediaDevices::audioInputs().isEmpty()) co_return false;
  const auto alive = lifetime_.token();
  ensure();
  QString path;
  try {
    path = files_->newRecordingPath();
  } catch (const std::exception& e) {
    logLine(QStringLiteral("[dictation] no private file for a recording: ") +
            QString::fromUtf8(e.what()));
    co_return false;
  }
  path_ = path;
  input_->setDevice(QMediaDevices::defaultAudioInput());
  recorder_->setOutputLocation(QUrl::fromLocalFile(path));
  // This only asks for the recording; the state change may arrive later, hence the wait.
  recorder_->record();
  const bool recording = co_await waitForState(QMediaRecorder::RecordingState);
  if (!alive) co_return false;
  if (!recording) {
    logLine(QStringLiteral("[dictation] the recorder did not start: ") + recorder_->errorString());
    // A failed start leaves no partial file behind, and path() is empty again.
    recorder_->stop();
    QFile::remove(path);
    path_.reset();
    co_return false;
  }
  startMeter();
  co_return true;
}

// Gives a clip only for a finished, non-empty file that the private store holds. The outcome of
// the wait is ignored, so after a timeout the file is judged by the same checks.
QCoro::Task<std::shared_ptr<VoiceClip>> RecordVoiceRecorder::stop() {
  if (!recorder_) co_return std::shared_ptr<VoiceClip>();
  const auto alive = lifetime_.token();
  stopMeter();
  recorder_->stop();
  (void)co_await waitForState(QMediaRecorder::StoppedState);
  if (!alive) co_return std::shared_ptr<VoiceClip>();
  const QUrl reported = recorder_->actualLocation();
  // The platform may have written to another place than the one asked for, so its own report comes
  // first and path_ is the fallback.
  QString path = reported.isLocalFile() ? reported.toLocalFile() : path_.value_or(QString());
  path_.reset();
  if (path.isEmpty() || !files_->holds(path)) co_return std::shared_ptr<VoiceClip>();
  const QFileInfo file(path);
  // QFileInfo also reports size 0 for a file that doesn't exist, so this covers a recording that
  // was never written.
  if (file.size() == 0) {
    QFile::remove(path);
    co_return std::shared_ptr<VoiceClip>();
  }
  co_return std::make_shared<FileVoiceClip>(path);
}

QCoro::Task<> RecordVoiceRecorder::cancel() {
  // Taken out before the wait, so only this recording's file is deleted even if path_ is set anew
  // meanwhile.
  const std::optional<QString> path = std::exchange(path_, std::nullopt);
  stopMeter();
  if (recorder_ && recorder_->recorderState() != QMediaRecorder::StoppedState) {
    const auto alive = lifetime_.token();
    recorder_->stop();
    (void)co_await waitForState(QMediaRecorder::StoppedState);
    if (!alive) co_return;
  }
  if (path) QFile::remove(*path);
}

// Can't wait for the recorder as cancel does, so it stops it and goes straight on. Each step copes
// with what is already gone, which lets the destructor call it again. The objects are released in
// the reverse of the order ensure made them.
void RecordVoiceRecorder::dispose() {
  stopMeter();
  if (recorder_ && recorder_->recorderState() != QMediaRecorder::StoppedState) recorder_->stop();
  if (path_) QFile::remove(*std::exchange(path_, std::nullopt));
  recorder_.reset();
  input_.reset();
  session_.reset();
}

void RecordVoiceRecorder::startMeter() {
  meter_ = std::make_unique<QAudioSource>(QMediaDevices::defaultAudioInput(), meterFormat_);
  // The source owns the device it returns. meterDevice_ is a QPointer, so it turns null once
  // stopMeter destroys the source.
  meterDevice_ = meter_->start();
  sampler_ = clock_->repeating(kLevelPeriod, [this] { sample(); });
}

void RecordVoiceRecorder::stopMeter() {
  sampler_.cancel();
  if (meter_) meter_->stop();
  meter_.reset();
}

// Reads everything captured since the last tick and turns it into one level. Without data, or with
// pure silence, the value stays at minus infinity and a level is still emitted.
void RecordVoiceRecorder::sample() {
  double dbfs = -std::numeric_limits<double>::infinity();
  if (meterDevice_) {
    const QByteArray pcm = meterDevice_->readAll();
    const qsizetype count = pcm.size() / qsizetype(sizeof(qint16));
    if (count > 0) {
      const auto* samples = reinterpret_cast<const qint16*>(pcm.constData());
      double sum = 0;
      for (qsizetype i = 0; i < count; ++i) sum += double(samples[i]) * samples[i];
      // Root mean square as a share of 16-bit full scale. Samples all at 16384 give 0.5, which is
      // about -6 dB; full scale is 0 dB.
      const double rms = std::sqrt(sum / double(count)) / 32768.0;
      if (rms > 0) dbfs = 20.0 * std::log10(rms);
    }
  }
  emit level(levelOf(dbfs));
}

/*
 * Takes one dictation from the microphone to text. start opens the recorder; finish stops it and
 * holds the transcribing phase until the words are there, while release turns idle at once and
 * hands back a task for the words. Work that resumes after a wait may find the notifier gone or
 * the dictation replaced, so it tests a lifetime token, and in start and finish also run_, before
 * touching the state. A released take is shared through a PendingClip, which the next start waits
 * for. The consent gate at the end keeps one agreement per scope.
 */
#include "features/dictation/presentation/providers/dictation_provider.h"

#include <algorithm>
#include <stdexcept>

#include "core/di/core_providers.h"
#include "core/errors/app_exception.h"
#include "core/errors/detach.h"
#include "core/errors/error_text.h"
#include "core/utils/log.h"
#include "core/utils/one_shot.h"
#include "core/utils/preference_store.h"
#include "features/dictation/data/module_voice_recorder.h"
#include "features/dictation/data/prefs_ai_consent_store.h"
#include "features/dictation/data/transcription_remote_data_source.h"
#include "features/dictation/domain/transcriber.h"
#include "features/dictation/domain/voice_recorder.h"

// One released take, shared by settleStop, which fills it, and by words and a following start,
// which wait on done. The clip stays null after a cancel or when nothing usable was recorded; a
// failure is kept here until words rethrows it.
struct DictationNotifier::PendingClip {
  OneShot done;
  std::shared_ptr<VoiceClip> clip;
  std::exception_ptr failure;
};

DictationNotifier::DictationNotifier(std::shared_ptr<Clock> clock,
                                     std::shared_ptr<VoiceRecorder> recorder,
                                     std::shared_ptr<Transcriber> transcriber)
    : clock_(std::move(clock)),
      recorder_(std::move(recorder)),
      transcriber_(std::move(transcriber)) {}

DictationNotifier::~DictationNotifier() { stopMeters(); }

QCoro::Task<bool> DictationNotifier::start() {
  if (isActive()) co_return false;
  // Taken before the first wait and tested first after it: in "!alive || run_ != run" the member
  // run_ is not read once this object is gone.
  const auto alive = lifetime_.token();
  const int run = ++run_;
  noticeTimer_.cancel();
  publish(DictationState{.phase = DictationPhase::starting});
  // Set before the wait for a released take, so that wait counts towards the 350 ms as well.
  slowStartTimer_ = clock_->singleShot(kSlowStart, [this, run] {
    if (run_ == run && state().phase == DictationPhase::starting)
      publish(state().copyWith(std::nullopt, std::nullopt, true));
  });

  // A released recording may still be finishing its file: one recording at a time.
  if (const auto pending = pendingStop_) {
    co_await pending->done.wait();
    if (!alive) co_return false;
  }

  // A local copy keeps the recorder alive through the wait even if the notifier is destroyed
  // meanwhile.
  const auto recorder = recorder_;
  bool started = false;
  if (recorder && transcriber_) {
    try {
      started = co_await recorder->start();
    } catch (const std::exception& e) {
      logLine(QStringLiteral("[dictation] the recorder failed to start: ") + errorText(e));
    }
  }
  // The dictation was given up while the microphone was opening. A recording that did begin has no
  // owner any more and would go on running, so it is thrown away here, without a notice.
  if (!alive || run_ != run) {
    if (started) {
      try {
        co_await recorder->cancel();
      } catch (const std::exception& e) {
        logLine(QStringLiteral("[dictation] cancelling a late start failed: ") + errorText(e));
      }
    }
    co_return false;
  }
  slowStartTimer_.cancel();
  // A missing recorder or transcriber, a refusal and a thrown error all end here with the same
  // notice.
  if (!started) {
    showNotice(QString::fromUtf8(kNoMicrophone));
    co_return false;
  }
  // Taken after the recorder has opened, so a slow microphone does not make a short take look long
  // enough.
  startedAt_ = clock_->now();
  publish(DictationState{.phase = DictationPhase::recording});
  levelsSub_ = connect(recorder.get(), &VoiceRecorder::level, this,
                       [this, run](double level) { addLevel(run, level); });
  // These ticks feed the shown time alone; whether a take is too short is measured from
  // startedAt_.
  ticker_ = clock_->repeating(kTick, [this, run] {
    if (run_ == run && state().phase == DictationPhase::recording)
      publish(state().copyWith(std::nullopt, state().seconds + 1, std::nullopt));
  });
  co_return true;
}

void DictationNotifier::addLevel(int run, double level) {
  if (run_ != run || state().phase != DictationPhase::recording) return;
  QList<qreal> levels = state().levels;
  levels.append(std::clamp(level, VoiceRecorder::kFloor, 1.0));
  // Drops the oldest levels first. With one level each 100 ms, 34 of them cover the last 3.4
  // seconds.
  if (levels.size() > DictationState::kMaxLevels)
    levels.remove(0, levels.size() - DictationState::kMaxLevels);
  publish(state().copyWith(std::move(levels), std::nullopt, std::nullopt));
}

// May run again when already stopped, as the destructor does after a finished take: the connection
// is cleared once it is cut.
void DictationNotifier::stopMeters() {
  ticker_.cancel();
  if (levelsSub_) disconnect(levelsSub_);
  levelsSub_ = {};
}

Clock::Duration DictationNotifier::recordedLength() const {
  // startedAt_ is not reset after a take, so the result means something during recording, which
  // finish and release check before asking.
  if (!startedAt_) return Clock::Duration{0};
  return Clock::Duration{startedAt_->msecsTo(clock_->now())};
}

namespace {

// What a take said: its words, or the notice that nothing was heard.
struct Heard {
  // hear fills exactly one of the two.
  std::optional<QString> words;
  std::optional<QString> notice;
};

// A transcription's failure passes through to the caller.
QCoro::Task<Heard> hear(std::shared_ptr<Transcriber> transcriber, QByteArray audio) {
  Heard heard;
  // A clip without bytes is answered here, with no upload.
  if (audio.isEmpty()) {
    heard.notice = QString::fromUtf8(DictationNotifier::kCouldNotHear);
    co_return heard;
  }
  const QString text =
      (co_await transcriber->transcribe(audio, QStringLiteral("audio/mp4"))).trimmed();
  if (text.isEmpty())
    heard.notice = QString::fromUtf8(DictationNotifier::kCouldNotHear);
  else
    heard.words = text;
  co_return heard;
}

}  // namespace

// Status 422 gets the same sentence as an empty transcript. Another ApiException shows its own
// message, and the remaining errors are worded by describeError.
QString DictationNotifier::failureNotice(const std::exception& error) {
  if (const auto* api = dynamic_cast<const ApiException*>(&error))
    return api->status() == 422 ? QString::fromUtf8(kCouldNotHear) : QString::fromUtf8(api->what());
  return describeError(error);
}

QCoro::Task<std::optional<QString>> DictationNotifier::finish() {
  if (state().phase != DictationPhase::recording) co_return std::nullopt;
  const auto alive = lifetime_.token();
  // The number is kept, not advanced as in release: the same run goes on into transcribing. A
  // cancel meanwhile advances it, and the result is then dropped.
  const int run = run_;
  stopMeters();
  // Measured before the recorder is stopped, so the time that stopping takes is not counted: 399
  // ms is too short, 400 ms is transcribed.
  const Clock::Duration length = recordedLength();
  publish(DictationState{.phase = DictationPhase::transcribing});

  const auto recorder = recorder_;
  const auto transcriber = transcriber_;
  std::shared_ptr<VoiceClip> clip;
  std::optional<QString> words;
  std::optional<QString> notice;
  try {
    clip = co_await recorder->stop();
    if (alive && run_ == run) {
      if (!clip) {
        notice = QString::fromUtf8(kCouldNotHear);
      } else if (length < kShortest) {
        notice = QString::fromUtf8(kTooShort);
      } else {
        // Named first: GCC 12 destroys a temporary argument inside co_await twice.
        const QByteArray audio = clip->bytes();
        Heard heard = co_await hear(transcriber, audio);
        words = std::move(heard.words);
        notice = std::move(heard.notice);
      }
    }
  } catch (const std::exception& e) {
    notice = failureNotice(e);
  }
  // Comes before the check below, so the recording is deleted after a failure, a cancel or the end
  // of the notifier too.
  if (clip) clip->remove();
  if (!alive || run_ != run) co_return std::nullopt;
  if (notice) {
    showNotice(*notice);
    co_return std::nullopt;
  }
  publish(DictationState::idle());
  co_return words;
}

// Static, so that it can finish the file after the notifier is gone: it works on its arguments
// alone.
QCoro::Task<> DictationNotifier::settleStop(std::shared_ptr<VoiceRecorder> recorder,
                                            std::shared_ptr<PendingClip> pending, bool keep) {
  try {
    if (keep)
      pending->clip = co_await recorder->stop();
    else
      co_await recorder->cancel();
  } catch (const std::exception&) {
    // Kept instead of thrown, so that done is still completed; otherwise words and the next start
    // would wait for ever.
    pending->failure = std::current_exception();
  }
  pending->done.complete();
}

std::optional<QCoro::Task<std::optional<QString>>> DictationNotifier::release() {
  if (state().phase != DictationPhase::recording) return std::nullopt;
  // Ends the run at once; a tick or level still on its way no longer matches.
  ++run_;
  stopMeters();
  const Clock::Duration length = recordedLength();
  auto pending = std::make_shared<PendingClip>();
  // Set before idle is published, so a start made in answer to it already finds the take to wait
  // for.
  pendingStop_ = pending;
  if (length < kShortest) {
    showNotice(QString::fromUtf8(kTooShort));
    detach(settleStop(recorder_, pending, false), "dictation: cancel a short take");
    return std::nullopt;
  }
  publish(DictationState::idle());
  detach(settleStop(recorder_, pending, true), "dictation: stop a released take");
  return words(pending);
}

QCoro::Task<std::optional<QString>> DictationNotifier::words(std::shared_ptr<PendingClip> pending) {
  // No run number is noted: release has already ended the run, and the words are returned even
  // when a newer dictation has begun.
  const auto alive = lifetime_.token();
  const auto transcriber = transcriber_;
  co_await pending->done.wait();
  const std::shared_ptr<VoiceClip> clip = pending->clip;
  std::optional<QString> words;
  std::optional<QString> notice;
  try {
    if (pending->failure) std::rethrow_exception(pending->failure);
    // No clip counts as empty audio, so hear answers with the notice that nothing was heard.
    const QByteArray audio = clip ? clip->bytes() : QByteArray();
    Heard heard = co_await hear(transcriber, audio);
    words = std::move(heard.words);
    notice = std::move(heard.notice);
  } catch (const std::exception& e) {
    notice = failureNotice(e);
  }
  if (clip) clip->remove();
  // Through say: a new dictation under way keeps its own state.
  if (notice && alive) say(*notice);
  co_return words;
}

QCoro::Task<> DictationNotifier::cancel(bool quiet) {
  if (!isActive()) co_return;
  // Remembered now, because the state below turns idle before the recorder is dealt with.
  const DictationPhase was = state().phase;
  ++run_;
  slowStartTimer_.cancel();
  stopMeters();
  if (quiet) {
    noticeTimer_.cancel();
    publish(DictationState::idle());
  } else {
    showNotice(QString::fromUtf8(kCancelled));
  }
  // While transcribing, the recorder has already been told to stop, and finish deletes the clip
  // itself when it resumes.
  if (was != DictationPhase::starting && was != DictationPhase::recording) co_return;
  if (const auto recorder = recorder_) {
    try {
      co_await recorder->cancel();
    } catch (const std::exception& e) {
      logLine(QStringLiteral("[dictation] cancelling the recorder failed: ") + errorText(e));
    }
  }
}

void DictationNotifier::say(const QString& sentence) {
  if (!isActive()) showNotice(sentence);
}

void DictationNotifier::showNotice(const QString& sentence) {
  publish(DictationState{.notice = sentence});
  noticeTimer_ = clock_->singleShot(kNoticeTime, [this, sentence] {
    // Compares the sentence, so a timer from an earlier notice does not clear a different one, and
    // leaves an active dictation alone.
    if (!isActive() && state().notice == sentence)
      publish(state().copyWith(std::nullopt, std::nullopt, std::nullopt, true));
  });
}

const NotifierProvider<DictationNotifier> dictationProvider([](Ref& ref) {
  return std::make_shared<DictationNotifier>(ref.read(clockProvider));
});

Binding dictationWithRecorder() {
  return bindWith(dictationProvider, [](Ref& ref) {
    return std::make_shared<DictationNotifier>(
        ref.read(clockProvider), ref.read(voiceRecorderProvider), ref.read(transcriberProvider));
  });
}

QCoro::Task<bool> PrefsAiConsentGate::ensure(QString scope, Ask ask) {
  // An agreement that cannot be kept is no agreement: nothing is asked and dictation waits.
  if (!store_) throw std::runtime_error("no preference store to keep the dictation consent in");
  const QString key = PrefsAiConsentStore::keyFor(scope);
  if (store_->getBool(key).value_or(false)) co_return true;
  const bool agreed = co_await ask();
  // A no is not stored, so the same scope is asked again next time.
  if (!agreed) co_return false;
  store_->setBool(key, true);
  co_return true;
}

const Provider<AiConsentGate> aiConsentGateProvider([](Ref& ref) -> std::shared_ptr<AiConsentGate> {
  return std::make_shared<PrefsAiConsentGate>(ref.tryRead(sharedPreferencesProvider));
});

const Provider<AiConsentSheet> aiConsentSheetProvider([](Ref&) {
  return std::make_shared<AiConsentSheet>();
});

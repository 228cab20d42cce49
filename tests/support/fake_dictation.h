/*
 * Test doubles for recording, transcription, dictation state and consent, steered through public
 * fields and read back through counters and logs. Calls are counted or logged before a coroutine
 * can suspend, so a test sees that a call arrived while its answer is still pending. Pending
 * answers end when a OneShot gate opens or the given Clock passes the delay. The dictation double
 * publishes its states directly and uses neither the recorder nor the transcriber.
 */
#pragma once

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

#include "core/utils/one_shot.h"
#include "features/dictation/domain/transcriber.h"
#include "features/dictation/domain/voice_recorder.h"
#include "features/dictation/presentation/providers/dictation_provider.h"

class FakeClip final : public VoiceClip {
 public:
  explicit FakeClip(QByteArray audio) : audio_(std::move(audio)) {}
  QByteArray bytes() const override { return audio_; }
  void remove() override { removed = true; }
  bool removed = false;

 private:
  QByteArray audio_;
};

// Opens after openAfter on the fake clock (or refuses), and stops with its clip once the test
// opens the stop gate (at once when there is none).
class FakeRecorder final : public VoiceRecorder {
 public:
  explicit FakeRecorder(std::shared_ptr<Clock> clock) : clock_(std::move(clock)) {}
  QCoro::Task<bool> start() override {
    ++starts;
    const auto clock = clock_;
    // The delay is fixed when the call begins, but opens is read after the wait, so a test can
    // still turn a pending start into a refusal. A nonzero delay needs a non-null clock.
    const auto wait = openAfter;
    if (wait.count() > 0) co_await clock->sleep(wait);
    co_return opens;
  }
  QCoro::Task<std::shared_ptr<VoiceClip>> stop() override {
    ++stops;
    // The local copy keeps the gate alive through the wait even if the test replaces or clears
    // stopGate meanwhile.
    if (const auto gate = stopGate) co_await gate->wait();
    // The recorder keeps its own reference, so a test can check clip->removed after the caller has
    // let go of the clip.
    co_return std::shared_ptr<VoiceClip>(clip);
  }
  QCoro::Task<> cancel() override {
    ++cancels;
    if (const auto gate = stopGate) co_await gate->wait();
  }
  void dispose() override {}
  void say(double value) { emit level(value); }

  Clock::Duration openAfter{0};
  bool opens = true;
  std::shared_ptr<FakeClip> clip = std::make_shared<FakeClip>("m4a-audio");
  std::shared_ptr<OneShot> stopGate;
  int starts = 0;
  int stops = 0;
  int cancels = 0;

 private:
  std::shared_ptr<Clock> clock_;
};

class FakeTranscriber final : public Transcriber {
 public:
  QCoro::Task<QString> transcribe(QByteArray audio, QString mime) override {
    uploads.push_back({audio, mime});
    if (const auto gate = replyGate) co_await gate->wait();
    // Checked after the gate, so a failure set while the upload waits still takes effect, and it
    // wins over text.
    if (failure) std::rethrow_exception(failure);
    co_return text;
  }
  QString text = QStringLiteral("  book a table  ");
  std::exception_ptr failure;
  std::shared_ptr<OneShot> replyGate;
  std::vector<std::pair<QByteArray, QString>> uploads;
};

// Dictation moved by the test: starting records at once, and the transcript is the test's. A
// released transcript arrives a second later on the fake clock.
class FakeDictation final : public DictationNotifier {
 public:
  explicit FakeDictation(std::shared_ptr<Clock> clock)
      : DictationNotifier(clock), clock_(std::move(clock)) {}

  // Publishes a fresh state: a notice shown earlier is not carried over.
  void move(DictationPhase phase, bool slowStart = false) {
    publish(DictationState{.phase = phase, .slowStart = slowStart});
  }
  void notice(const QString& text) { publish(DictationState{.notice = text}); }
  void put(DictationState state) { publish(std::move(state)); }

  QCoro::Task<bool> start() override {
    ++starts;
    move(DictationPhase::recording);
    co_return true;
  }
  QCoro::Task<std::optional<QString>> finish() override {
    ++finishes;
    move(DictationPhase::idle);
    co_return std::optional<QString>(transcript);  // a copy: co_return moves a member
  }
  // An empty outer optional means there is nothing to wait for; an empty transcript instead
  // arrives through the task as an empty inner one. The phase is idle before the words arrive.
  std::optional<QCoro::Task<std::optional<QString>>> release() override {
    ++releases;
    move(DictationPhase::idle);
    if (tooShort) return std::nullopt;
    return later(clock_, transcript);
  }
  QCoro::Task<> cancel(bool quiet) override {
    cancels.push_back(quiet);
    move(DictationPhase::idle);
    co_return;
  }

  std::optional<QString> transcript = QStringLiteral("words I said");
  bool tooShort = false;
  int starts = 0;
  int finishes = 0;
  int releases = 0;
  std::vector<bool> cancels;  // the quiet flag of each

 private:
  // Static with by-value parameters, so the wait never touches the notifier, and changing
  // transcript after the release does not alter the words delivered.
  static QCoro::Task<std::optional<QString>> later(std::shared_ptr<Clock> clock,
                                                   std::optional<QString> words) {
    co_await clock->sleep(std::chrono::seconds(1));
    co_return words;
  }
  std::shared_ptr<Clock> clock_;
};

// The consent sheet's answer, set by the test.
class FakeConsentSheet final : public AiConsentSheet {
 public:
  QCoro::Task<bool> ask(QWidget*) override {
    ++asks;
    co_return answer;
  }
  bool answer = true;
  int asks = 0;
};

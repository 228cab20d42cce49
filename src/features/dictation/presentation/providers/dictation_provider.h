#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/di/provider_container.h"
#include "core/utils/clock.h"
#include "core/utils/lifetime_guard.h"
#include "features/dictation/domain/dictation_state.h"

class PreferenceStore;
class QWidget;
class Transcriber;
class VoiceClip;
class VoiceRecorder;

// The one dictation of the application, which every microphone control watches.
//
// Without a recorder (the default of this provider; start-up binds one with the desktop's
// recorder) a start is refused with the microphone notice. Every step after a wait checks the
// run number it began with, so a late start, stop or transcript of an abandoned dictation never
// touches a newer one.
class DictationNotifier : public Notifier<DictationState> {
  Q_OBJECT
 public:
  static constexpr auto kNoMicrophone = "Brivo needs the microphone to hear you.";
  static constexpr auto kCouldNotHear = "I couldn't make that out. Try again.";
  static constexpr auto kTooShort = "That was too short. Try again.";
  static constexpr auto kCancelled = "Recording cancelled";
  // How long a notice stays before it clears itself.
  static constexpr Clock::Duration kNoticeTime{3000};
  // A microphone slower than this to open is worth saying so.
  static constexpr Clock::Duration kSlowStart{350};
  static constexpr Clock::Duration kTick{1000};
  // Shorter takes are almost always a slip of the finger: never uploaded.
  static constexpr Clock::Duration kShortest{400};

  explicit DictationNotifier(std::shared_ptr<Clock> clock,
                             std::shared_ptr<VoiceRecorder> recorder = nullptr,
                             std::shared_ptr<Transcriber> transcriber = nullptr);
  ~DictationNotifier() override;

  // True when recording began; false at once unless idle.
  virtual QCoro::Task<bool> start();
  // Stops the recording and waits for its transcript; none when there is no text (a notice says
  // why) or nothing was recording.
  virtual QCoro::Task<std::optional<QString>> finish();
  // Stops the recording and gives its transcript to come, leaving dictation idle at once; none
  // when nothing was recording or the take was too short.
  virtual std::optional<QCoro::Task<std::optional<QString>>> release();
  // Ends a dictation in any phase but idle and throws the recording away; quiet leaves no notice.
  virtual QCoro::Task<> cancel(bool quiet = false);
  // Shows a sentence as the notice, only while idle.
  void say(const QString& sentence);

  bool isActive() const { return state().phase != DictationPhase::idle; }

 protected:
  // Idle with the sentence as its notice, cleared after kNoticeTime unless replaced.
  void showNotice(const QString& sentence);
  void publish(DictationState next) { setState(std::move(next)); }

 private:
  struct PendingClip;
  void stopMeters();
  Clock::Duration recordedLength() const;
  void addLevel(int run, double level);
  QCoro::Task<std::optional<QString>> words(std::shared_ptr<PendingClip> pending);
  static QCoro::Task<> settleStop(std::shared_ptr<VoiceRecorder> recorder,
                                  std::shared_ptr<PendingClip> pending, bool keep);
  // The notice for a failed transcription.
  static QString failureNotice(const std::exception& error);

  std::shared_ptr<Clock> clock_;
  std::shared_ptr<VoiceRecorder> recorder_;
  std::shared_ptr<Transcriber> transcriber_;
  int run_ = 0;
  // The stop or cancel begun by the last release: a new start waits for it.
  std::shared_ptr<PendingClip> pendingStop_;
  TimerHandle slowStartTimer_;
  TimerHandle ticker_;
  TimerHandle noticeTimer_;
  QMetaObject::Connection levelsSub_;
  std::optional<QDateTime> startedAt_;
  LifetimeGuard lifetime_;
};

// The application's one dictation; without a binding it has no recorder. Start-up binds
// dictationWithRecorder.
extern const NotifierProvider<DictationNotifier> dictationProvider;
// Dictation over the desktop's recorder and the service's transcription.
Binding dictationWithRecorder();

// Whether a scope (a user id, or "signed-out") has agreed to dictation, asking when it has not.
class AiConsentGate {
 public:
  using Ask = std::function<QCoro::Task<bool>()>;
  virtual ~AiConsentGate() = default;
  // True when dictation may start. Without an agreement on record, runs ask and records a yes.
  virtual QCoro::Task<bool> ensure(QString scope, Ask ask) = 0;
};

// The gate over the device's preferences (one flag per scope); with no preference store bound,
// it fails without asking, so dictation does not start on an agreement it could not keep.
class PrefsAiConsentGate final : public AiConsentGate {
 public:
  explicit PrefsAiConsentGate(std::shared_ptr<PreferenceStore> store) : store_(std::move(store)) {}
  QCoro::Task<bool> ensure(QString scope, Ask ask) override;

 private:
  std::shared_ptr<PreferenceStore> store_;
};

extern const Provider<AiConsentGate> aiConsentGateProvider;

// Asks the user over a screen to agree to dictation; true only when the user agreed.
class AiConsentSheet {
 public:
  virtual ~AiConsentSheet() = default;
  // No sheet to show: nobody has agreed, so the answer is no.
  virtual QCoro::Task<bool> ask(QWidget* over) {
    (void)over;
    co_return false;
  }
};

// The consent sheet of the dictation screens is bound here; the default declines.
extern const Provider<AiConsentSheet> aiConsentSheetProvider;

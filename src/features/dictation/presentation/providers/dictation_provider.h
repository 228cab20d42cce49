#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/di/provider_container.h"
#include "core/utils/clock.h"
#include "features/dictation/domain/dictation_state.h"

class PreferenceStore;
class QWidget;

// The one dictation of the application, which every microphone control watches.
//
// This notifier has no recorder: a start is refused with the microphone notice, and with nothing
// ever recording, finish, release and cancel have nothing to do. The recorder-backed notifier
// derives from it and is bound in its place; tests bind fakes the same way.
class DictationNotifier : public Notifier<DictationState> {
  Q_OBJECT
 public:
  static constexpr auto kNoMicrophone = "Brivo needs the microphone to hear you.";
  // How long a notice stays before it clears itself.
  static constexpr Clock::Duration kNoticeTime{3000};

  explicit DictationNotifier(std::shared_ptr<Clock> clock) : clock_(std::move(clock)) {}
  ~DictationNotifier() override = default;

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
  std::shared_ptr<Clock> clock_;
  TimerHandle noticeTimer_;
};

// The application's one dictation; the recorder-backed notifier is bound here when it exists.
extern const NotifierProvider<DictationNotifier> dictationProvider;

// Whether a scope (a user id, or "signed-out") has agreed to dictation, asking when it has not.
class AiConsentGate {
 public:
  using Ask = std::function<QCoro::Task<bool>()>;
  virtual ~AiConsentGate() = default;
  // True when dictation may start. Without an agreement on record, runs ask and records a yes.
  virtual QCoro::Task<bool> ensure(QString scope, Ask ask) = 0;
};

// The gate over the device's preferences (one flag per scope); with no preference store bound,
// it asks every time and remembers nothing.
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

#include "features/dictation/presentation/providers/dictation_provider.h"

#include "core/di/core_providers.h"
#include "core/utils/preference_store.h"
#include "features/dictation/data/prefs_ai_consent_store.h"

QCoro::Task<bool> DictationNotifier::start() {
  if (isActive()) co_return false;
  showNotice(QString::fromUtf8(kNoMicrophone));
  co_return false;
}

QCoro::Task<std::optional<QString>> DictationNotifier::finish() { co_return std::nullopt; }

std::optional<QCoro::Task<std::optional<QString>>> DictationNotifier::release() {
  return std::nullopt;
}

QCoro::Task<> DictationNotifier::cancel(bool quiet) {
  if (!isActive()) co_return;
  if (quiet) {
    noticeTimer_.cancel();
    publish(DictationState::idle());
  } else {
    showNotice(QStringLiteral("Recording cancelled"));
  }
}

void DictationNotifier::say(const QString& sentence) {
  if (!isActive()) showNotice(sentence);
}

void DictationNotifier::showNotice(const QString& sentence) {
  publish(DictationState{.notice = sentence});
  noticeTimer_ = clock_->singleShot(kNoticeTime, [this, sentence] {
    if (!isActive() && state().notice == sentence)
      publish(DictationState{.phase = state().phase,
                             .levels = state().levels,
                             .seconds = state().seconds,
                             .slowStart = state().slowStart});
  });
}

const NotifierProvider<DictationNotifier> dictationProvider([](Ref& ref) {
  return std::make_shared<DictationNotifier>(ref.read(clockProvider));
});

QCoro::Task<bool> PrefsAiConsentGate::ensure(QString scope, Ask ask) {
  const QString key = PrefsAiConsentStore::keyFor(scope);
  if (store_ && store_->getBool(key).value_or(false)) co_return true;
  const bool agreed = co_await ask();
  if (!agreed) co_return false;
  if (store_) store_->setBool(key, true);
  co_return true;
}

const Provider<AiConsentGate> aiConsentGateProvider([](Ref& ref) -> std::shared_ptr<AiConsentGate> {
  return std::make_shared<PrefsAiConsentGate>(ref.tryRead(sharedPreferencesProvider));
});

const Provider<AiConsentSheet> aiConsentSheetProvider([](Ref&) {
  return std::make_shared<AiConsentSheet>();
});

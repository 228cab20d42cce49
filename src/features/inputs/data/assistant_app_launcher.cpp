/*
 * Answers at once that no app opened, behind a provider tests can rebind.
 */
#include "features/inputs/data/assistant_app_launcher.h"

QCoro::Task<bool> openAssistantApp(ImportAssistant) { co_return false; }

const Provider<AssistantAppOpener> assistantAppOpenerProvider([](Ref&) {
  return AssistantAppOpener(&openAssistantApp);
});

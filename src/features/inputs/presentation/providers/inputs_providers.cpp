/*
 * Supplies the Inputs page with the import prompt, the connected mailboxes and the assistants it
 * offers. Both notifiers follow other providers through the ref they are built with. The prompt
 * load starts in its notifier's constructor, and callers of prompt() sleep on the notifier's
 * change signal until that load ends. The mailbox list is filtered from the apps state on
 * construction.
 */
#include "features/inputs/presentation/providers/inputs_providers.h"

#include <qcoro/qcorosignal.h>

#include "core/errors/detach.h"
#include "features/apps/presentation/providers/apps_providers.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/inputs/data/memory_import_api.h"

const NotifierProvider<ImportPromptNotifier> importPromptProvider([](Ref& ref) {
  return std::make_shared<ImportPromptNotifier>(ref);
});

const NotifierProvider<ConnectedMailboxesNotifier> connectedMailboxesProvider(
    [](Ref& ref) { return std::make_shared<ConnectedMailboxesNotifier>(ref); },
    Lifetime::whileWatched);

ImportPromptNotifier::ImportPromptNotifier(Ref& ref) {
  (void)ref.watchState(currentUidProvider);
  auto api = ref.watch(memoryImportApiProvider);
  detach(load([api] { return api->prompt(); }), "import prompt load");
}

QCoro::Task<QString> ImportPromptNotifier::prompt() {
  // A change need not mean the load has ended, so the state is tested again after every wake-up.
  while (state().isLoading())
    co_await qCoro(static_cast<NotifierBase*>(this), &NotifierBase::changed);
  if (const QString* held = state().valueOrNull()) co_return *held;
  // This relies on the state holding an error here, since rethrowing a null exception pointer is
  // undefined.
  std::rethrow_exception(state().error());
}

QStringList chipLabels(const ConnectedApp& mailbox) {
  QStringList addresses;
  for (const AccountRef& account : mailbox.accounts) addresses << account.address;
  // A linked account with an empty address still counts, so the fallbacks apply only when no
  // account is linked.
  if (!addresses.isEmpty()) return addresses;
  if (mailbox.account && !mailbox.account->isEmpty()) return {*mailbox.account};
  return {mailbox.name};
}

namespace {

QList<ConnectedApp> mailboxesOf(const AsyncValue<QList<ConnectedApp>>& apps) {
  QList<ConnectedApp> out;
  // Loading or failed: no apps to tell of (a reload keeps the list it had).
  for (const ConnectedApp& app : apps.hasValue() ? apps.value() : QList<ConnectedApp>()) {
    const QString slug = app.slug.toLower();
    if (app.connected && (slug == QLatin1String("gmail") || slug == QLatin1String("outlook")))
      out.append(app);
  }
  return out;
}

}  // namespace

ConnectedMailboxesNotifier::ConnectedMailboxesNotifier(Ref& ref)
    : Notifier(mailboxesOf(ref.watchState(appsProvider))) {}

QList<ImportAssistant> sourceAssistants() {
  return {assistantFor(QStringLiteral("chatgpt")), assistantFor(QStringLiteral("gemini")),
          assistantFor(QStringLiteral("claude"))};
}

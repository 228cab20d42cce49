/*
 * Keeps the linked accounts as asynchronous state and carries out the changes the user makes to
 * them. The constructor starts the first load, and later reloads go through refresh and its gate.
 * Each change asks the service first, then records analytics, then updates or reloads the list.
 * The notifier can go away during any wait, so the methods take lifetime() and the services they
 * need beforehand and check it before touching their own state again. Adding an account also
 * depends on the apps list, which is why both lists are reloaded together.
 */
#include "features/apps/presentation/providers/accounts_providers.h"

#include <QSet>

#include "core/analytics/analytics.h"
#include "core/analytics/connect_timing.h"
#include "core/analytics/product_events.h"
#include "core/di/core_providers.h"
#include "core/di/notifier_wait.h"
#include "core/errors/detach.h"
#include "core/errors/error_text.h"
#include "core/errors/settle.h"
#include "features/apps/data/accounts_api.h"
#include "features/apps/data/apps_api.h"
#include "features/apps/presentation/providers/apps_providers.h"
#include "features/auth/presentation/providers/auth_providers.h"

namespace {

// Takes the API by value, so the coroutine holds it across the wait and needs nothing of the
// notifier. A failure is logged and then rethrown for load to deal with.
QCoro::Task<QList<Account>> loadAccounts(std::shared_ptr<AccountsApi> api) {
  const auto read = [&api] { return api->list(); };
  auto [accounts, failure] = co_await settle(read);
  if (failure) {
    logAppError(AppAction::load, failure);
    std::rethrow_exception(failure);
  }
  // A reply without a list counts as no linked accounts.
  QList<Account> list = accounts->value_or(QList<Account>());
  co_return list;
}

QSet<QString> idsOf(const QList<Account>& accounts) {
  QSet<QString> ids;
  for (const Account& account : accounts) ids.insert(account.id);
  return ids;
}

}  // namespace

// The uid itself is not used; watching it ties the list to the signed-in user. A constructor
// cannot await, so the load is detached.
AccountsNotifier::AccountsNotifier(Ref& ref) : ref_(ref) {
  (void)ref.watchState(currentUidProvider);
  auto api = ref.watch(accountsApiProvider);
  detach(load([api] { return loadAccounts(api); }), "load the linked accounts");
}

const NotifierProvider<AccountsNotifier> accountsProvider([](Ref& ref) {
  return std::make_shared<AccountsNotifier>(ref);
});

// Gives an empty list both when there are no accounts and when none have loaded; a caller that
// must tell these apart reads state() itself.
QList<Account> AccountsNotifier::current() const {
  const QList<Account>* list = state().valueOrNull();
  return list ? *list : QList<Account>();
}

QCoro::Task<> AccountsNotifier::refresh() {
  return refreshes_.run([this] { return fetchList(); });
}

QCoro::Task<> AccountsNotifier::fetchList() {
  const auto alive = lifetime();
  auto api = ref_.read(accountsApiProvider);
  const auto read = [&api] { return api->list(); };
  auto [accounts, failure] = co_await settle(read);
  // First check after the wait: neither the state nor the log call below is reached once the
  // notifier is gone.
  if (!alive) co_return;
  if (failure) {
    logAppError(AppAction::load, failure);
    // A list already held is worth more than an error, so the error state is set only when there
    // is nothing to show.
    if (state().hasValue()) co_return;
    setState(AsyncValue<QList<Account>>::error(failure));
    co_return;
  }
  setData(accounts->value_or(QList<Account>()));
}

void AccountsNotifier::replaceAll(QList<Account> accounts) { setData(std::move(accounts)); }

// Looks up the app's references without creating the apps list: if that list does not exist or has
// not loaded, refs stays empty and only the linked accounts can match.
QList<Account> AccountsNotifier::accountsFor(const QString& app) const {
  QList<AccountRef> refs;
  if (const AppsNotifier* apps = ref_.container().existing(appsProvider))
    if (const QList<ConnectedApp>* list = apps->state().valueOrNull())
      for (const ConnectedApp& connected : *list)
        if (connected.slug == app) {
          refs = connected.accounts;
          break;
        }
  return accountsForApp(app, current(), refs);
}

// Both tasks are started before either is awaited, so the two requests overlap and the wait is
// about as long as the slower one.
QCoro::Task<> AccountsNotifier::refreshBoth() {
  auto apps = ref_.read(appsProvider);
  QCoro::Task<> appsDone = apps->refresh();
  QCoro::Task<> accountsDone = refresh();
  co_await appsDone;
  co_await accountsDone;
}

// Finds the new account by comparing the ids that serve the app before and after the consent: with
// {a} before and {a, b} after, b is the one added and its address is returned.
QCoro::Task<AddedAccount> AccountsNotifier::connectAnother(QString app) {
  const auto alive = lifetime();
  auto apps = ref_.read(appsProvider);
  // The ids before come from loaded lists, not from loads still under way.
  const std::function<bool()> appsLoaded = [apps] { return !apps->state().isLoading(); };
  co_await untilState(apps.get(), appsLoaded);
  if (!alive) co_return AddedAccount{std::nullopt, AddAccountOutcome::notAdded};
  const std::function<bool()> accountsLoaded = [this] { return !state().isLoading(); };
  co_await untilState(this, accountsLoaded);
  if (!alive) co_return AddedAccount{std::nullopt, AddAccountOutcome::notAdded};
  const QSet<QString> before = idsOf(accountsFor(app));

  auto api = ref_.read(appsApiProvider);
  const ConnectReply reply = co_await api->connect(app, true);
  if (!alive) co_return AddedAccount{std::nullopt, AddAccountOutcome::notAdded};
  // No address means there is no consent page to open; the lists are still reloaded so they show
  // what the service already has.
  if (reply.url.isEmpty()) {
    co_await refreshBoth();
    co_return AddedAccount{std::nullopt, AddAccountOutcome::alreadyConnected};
  }
  auto page = ref_.read(consentPageProvider);
  const ConsentOutcome outcome = co_await page->open(reply.url);
  if (!alive) co_return AddedAccount{std::nullopt, AddAccountOutcome::notAdded};
  // Reloaded before the outcome is looked at, so the lists are brought up to date even when the
  // page failed or opened outside.
  co_await refreshBoth();
  switch (outcome) {
    case ConsentOutcome::failed:
      co_return AddedAccount{std::nullopt, AddAccountOutcome::failed};
    case ConsentOutcome::openedOutside:
      co_return AddedAccount{std::nullopt, AddAccountOutcome::openedOutside};
    case ConsentOutcome::alreadyConnected:
      co_return AddedAccount{std::nullopt, AddAccountOutcome::alreadyConnected};
    // Neither of these proves that an account came, so the comparison of ids below decides.
    case ConsentOutcome::returned:
    case ConsentOutcome::closed:
      break;
  }
  if (alive)
    for (const Account& account : accountsFor(app))
      if (!before.contains(account.id))
        co_return AddedAccount{account.address, AddAccountOutcome::added};
  co_return AddedAccount{std::nullopt, AddAccountOutcome::notAdded};
}

// Wraps connectAnother so that a failure is recorded before it goes on to the caller. The clock
// and analytics are taken first, because the event is sent even if the notifier went away during
// the consent.
QCoro::Task<AddedAccount> AccountsNotifier::addAnother(QString app, AppEntry entry) {
  auto clock = ref_.read(clockProvider);
  auto analytics = ref_.read(analyticsProvider);
  const QDateTime startedAt = clock->now();
  const auto run = [this, &app] { return connectAnother(app); };
  auto [added, failure] = co_await settle(run);
  Json properties{{"app", toStd(app)}, {"source", toStd(sourceOf(entry))}};
  if (failure) {
    properties["outcome"] = "failed";
    properties["error"] = toStd(errorKind(failure));
    track(*analytics, QStringLiteral("app_account_added"), properties);
    std::rethrow_exception(failure);
  }
  properties["outcome"] = toStd(nameOf(added->outcome));
  const Json timing =
      connectTiming(added->outcome == AddAccountOutcome::added, clock->now(), startedAt);
  // The timing entries join the same event; connectTiming is told whether an account was really
  // added.
  for (const auto& [key, value] : timing.items()) properties[key] = value;
  track(*analytics, QStringLiteral("app_account_added"), properties);
  AddedAccount result = std::move(*added);
  co_return result;
}

QCoro::Task<> AccountsNotifier::useFallback(QString accountId, QString app, QString useAccountId) {
  const auto alive = lifetime();
  auto api = ref_.read(accountsApiProvider);
  auto analytics = ref_.read(analyticsProvider);
  co_await api->useFallback(accountId, app, useAccountId);
  track(*analytics, QStringLiteral("app_fallback_used"), Json{{"app", toStd(app)}});
  // The change stands at the service whether or not the notifier is still there; only the reload
  // needs it.
  if (alive) co_await refresh();
}

QCoro::Task<> AccountsNotifier::stopFallback(QString accountId, QString app) {
  const auto alive = lifetime();
  auto api = ref_.read(accountsApiProvider);
  auto analytics = ref_.read(analyticsProvider);
  co_await api->stopFallback(accountId, app);
  track(*analytics, QStringLiteral("app_fallback_stopped"), Json{{"app", toStd(app)}});
  if (alive) co_await refresh();
}

// Needs no reload: the service answers with the whole updated account, which replaces the one with
// the same id.
QCoro::Task<> AccountsNotifier::setGroup(QString accountId, AccountGroup group) {
  const auto alive = lifetime();
  auto api = ref_.read(accountsApiProvider);
  auto analytics = ref_.read(analyticsProvider);
  const Account updated = co_await api->setGroup(accountId, group);
  track(*analytics, QStringLiteral("app_account_group_changed"),
        Json{{"group", toStd(wireName(group))}});
  if (!alive) co_return;
  // Read after the wait, not before it, so a list published meanwhile is not overwritten with an
  // older one.
  QList<Account> next = current();
  for (Account& account : next)
    if (account.id == updated.id) account = updated;
  setData(std::move(next));
}

QCoro::Task<> AccountsNotifier::disconnect(QString accountId) {
  const auto alive = lifetime();
  auto api = ref_.read(accountsApiProvider);
  auto analytics = ref_.read(analyticsProvider);
  co_await api->disconnect(accountId);
  track(*analytics, QStringLiteral("app_account_disconnected"));
  if (!alive) co_return;
  // Uses the state and not current(), so a list that has not loaded is not published as an empty
  // one. The account disappears here, before the slower reload.
  if (const QList<Account>* list = state().valueOrNull()) {
    QList<Account> next = *list;
    next.removeIf([&accountId](const Account& a) { return a.id == accountId; });
    setData(std::move(next));
  }
  // The apps list is reloaded too, since the app records carry account references of their own.
  co_await refreshBoth();
}

/*
 * Reads linked accounts from the service's JSON and answers which of them serve an app.
 * Account::fromJson takes lists through textsOf and fallbacksOf, which turn a value of the wrong
 * shape into an empty list instead of failing. accountsForApp and connectLanded then work on the
 * parsed list alone, by its toolkits and ids.
 */
#include "features/apps/domain/linked_accounts.h"

#include <QHash>

#include "core/utils/json.h"

namespace {

QStringList textsOf(const Json& value) {
  QStringList texts;
  if (!value.is_array()) return texts;
  for (const Json& item : value) texts.append(jsonText(item));
  return texts;
}

QList<AccountFallback> fallbacksOf(const Json& value) {
  QList<AccountFallback> fallbacks;
  if (!value.is_array()) return fallbacks;
  for (const Json& item : value) {
    if (!item.is_object()) continue;
    const Json& app = readMember(item, "app");
    const Json& use = readMember(item, "use");
    // The type check must come before get<std::string>(), which throws on any other JSON type and
    // would fail the whole account.
    if (!app.is_string() || !use.is_string()) continue;
    AccountFallback fallback{toQString(app.get<std::string>()), toQString(use.get<std::string>())};
    // Both halves are needed: an entry with an app but an empty "use" names no account to borrow
    // from, so it is dropped and the rest are kept.
    if (fallback.app.isEmpty() || fallback.use.isEmpty()) continue;
    fallbacks.append(std::move(fallback));
  }
  return fallbacks;
}

}  // namespace

Account Account::fromJson(const Json& object) {
  Account account;
  account.id = readString(object, "id");
  account.provider = readString(object, "provider");
  account.address = readString(object, "address");
  account.group = accountGroupFromWire(readStringOrNull(object, "group"));
  account.groupConfirmed = readBool(object, "groupConfirmed", true);
  account.apps = textsOf(readMember(object, "apps"));
  account.fallbacks = fallbacksOf(readMember(object, "fallbacks"));
  return account;
}

// Covers the same members as the defaulted operator==, so equal accounts hash alike. Hashing
// something that equality ignores would break lookups in hashed containers.
size_t qHash(const Account& account, size_t seed) {
  QtPrivate::QHashCombine combine;
  seed = combine(seed, account.id);
  seed = combine(seed, account.provider);
  seed = combine(seed, account.address);
  seed = combine(seed, int(account.group));
  seed = combine(seed, account.groupConfirmed);
  seed = combine(seed, account.apps);
  for (const AccountFallback& f : account.fallbacks) {
    seed = combine(seed, f.app);
    seed = combine(seed, f.use);
  }
  return seed;
}

QString nameOf(AddAccountOutcome outcome) {
  switch (outcome) {
    case AddAccountOutcome::added:
      return QStringLiteral("added");
    case AddAccountOutcome::alreadyConnected:
      return QStringLiteral("alreadyConnected");
    case AddAccountOutcome::notAdded:
      return QStringLiteral("notAdded");
    case AddAccountOutcome::openedOutside:
      return QStringLiteral("openedOutside");
    case AddAccountOutcome::failed:
      return QStringLiteral("failed");
  }
  return QStringLiteral("failed");
}

QList<Account> accountsForApp(const QString& app, const QList<Account>& accounts,
                              const QList<AccountRef>& refs) {
  QList<Account> found;
  for (const Account& account : accounts)
    if (account.apps.contains(app)) found.append(account);
  // References count only when no account lists the app: with none listed and two references, two
  // accounts come back, each with just this app. An account that merely borrows the app through a
  // fallback is not a match.
  if (!found.isEmpty()) return found;
  for (const AccountRef& ref : refs)
    found.append(Account{.id = ref.id,
                         .provider = QStringLiteral("google"),
                         .address = ref.address,
                         .group = ref.group,
                         .groupConfirmed = true,
                         .apps = {app},
                         .fallbacks = {}});
  return found;
}

bool connectLanded(const QString& toolkit, const QString& accountId,
                   const QList<Account>& accounts) {
  // The first account with the id decides; an unknown id gives false.
  for (const Account& account : accounts)
    if (account.id == accountId) return account.apps.contains(toolkit);
  return false;
}

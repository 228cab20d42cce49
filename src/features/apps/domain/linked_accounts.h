#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/utils/json_types.h"
#include "features/apps/domain/connected_apps.h"

// For an app this account has not connected, the connection of another account of the same user
// that it borrows until it connects its own.
struct AccountFallback {
  QString app;  // a toolkit slug
  QString use;  // the id of the account whose connection stands in
  bool operator==(const AccountFallback&) const = default;
};

// A linked account: its address, its group (Personal or Work, guessed by the service until the
// user confirms it), the toolkits connected through it and its fallbacks.
struct Account {
  QString id;
  QString provider;
  QString address;
  AccountGroup group = AccountGroup::personal;
  bool groupConfirmed = true;
  QStringList apps;
  QList<AccountFallback> fallbacks;

  // Never fails: missing texts read empty, a missing "groupConfirmed" as confirmed, and a
  // fallback counts only with two non-empty texts.
  static Account fromJson(const Json& object);
  bool operator==(const Account&) const = default;
};
size_t qHash(const Account& account, size_t seed = 0);

// How adding one more account of an app ended.
enum class AddAccountOutcome { added, alreadyConnected, notAdded, openedOutside, failed };
// The value's own name ("added", "alreadyConnected", ...), as analytics carries it.
QString nameOf(AddAccountOutcome outcome);

// What adding one more account gave: the new account's address when one was found.
struct AddedAccount {
  std::optional<QString> address;
  AddAccountOutcome outcome = AddAccountOutcome::notAdded;
  bool operator==(const AddedAccount&) const = default;
};

// The accounts that serve an app: those of the list that connected it, in list order; when
// none did, one account per reference the app record carries (provider "google", confirmed).
QList<Account> accountsForApp(const QString& app, const QList<Account>& accounts,
                              const QList<AccountRef>& refs);

// Whether the account with that id lists the toolkit among its apps.
bool connectLanded(const QString& toolkit, const QString& accountId,
                   const QList<Account>& accounts);

#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "core/utils/json_types.h"

// An account of the app a connect card is about.
struct AccountChoice {
  QString address;
  QString id;

  bool operator==(const AccountChoice&) const = default;
};

// The accounts a connect card offers: the one already linked, and those the user may use.
struct ConnectAccounts {
  std::optional<AccountChoice> account;
  QList<AccountChoice> use;

  // Read from the card object itself (its `account` and `use`); none when it offers nothing.
  // Only entries with both an id and an address count.
  static std::optional<ConnectAccounts> parse(const Json& card);
  // `account` and `use`, each only when there is something to write.
  Json toJson() const;
  // The address of the first usable account whose id is the answer.
  std::optional<QString> useAddressOf(const std::optional<QString>& answer) const;

  bool operator==(const ConnectAccounts&) const = default;
};

size_t qHash(const AccountChoice& choice, size_t seed = 0);
size_t qHash(const ConnectAccounts& accounts, size_t seed = 0);

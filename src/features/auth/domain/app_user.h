#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "core/utils/json_types.h"
#include "features/auth/domain/account_access.h"

// The account as the service describes it (GET /v1/me), with its access and interface switches.
struct AppUser {
  QString id;
  std::optional<QString> email;
  std::optional<QString> name;
  std::optional<QString> photoUrl;
  QDateTime createdAt;
  std::optional<QString> provider;
  std::optional<QString> phoneEnding;
  AccountAccess access;
  bool mailView = false;
  bool multiAccount = false;
  bool signInChoice = false;
  QStringList passwordSites;

  static AppUser fromJson(const Json& json);
  Json toJson() const;
  // Whether the browser sign-in sheet offers a saved password for a site that passes the test.
  bool offersPassword(const std::function<bool(const QString&)>& matchesSite) const;

  bool operator==(const AppUser&) const = default;
};

size_t qHash(const AppUser& user, size_t seed = 0);

#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

#include "core/utils/json_types.h"
#include "features/settings/domain/secret_store_kind.h"

// A sign-in to a site that the service keeps, so the next browser task there starts signed in.
struct SavedSession {
  QString id;
  QString site;
  SecretStoreKind store = SecretStoreKind::local;
  QDateTime savedAt;

  static SavedSession fromJson(const Json& json);
  Json toJson() const;

  bool operator==(const SavedSession&) const = default;
};

size_t qHash(const SavedSession& session, size_t seed = 0);

#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <optional>

#include "core/utils/json_types.h"
#include "features/settings/domain/secret_store_kind.h"

// A site password the assistant may type for the user. The password itself is not part of it:
// the service never sends one back, and the device keeps none.
struct SavedPassword {
  QString id;
  QString site;
  QString username;
  QDateTime createdAt;
  SecretStoreKind store = SecretStoreKind::local;
  std::optional<QString> note;

  static SavedPassword fromJson(const Json& json);
  // "note" only when there is one, last.
  Json toJson() const;

  bool operator==(const SavedPassword&) const = default;
};

size_t qHash(const SavedPassword& password, size_t seed = 0);

#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "core/utils/json_types.h"
#include "features/inputs/domain/memory_import.h"
#include "features/settings/domain/memory.h"

// One fact the service found in a pasted answer.
struct ReviewItem {
  QString id;  // the key of its choice within the review
  QString text;
  ImportCategory category = ImportCategory::other;
  ImportCertainty certainty = ImportCertainty::uncertain;
  bool sensitive = false;
  std::optional<QString> date;  // shown as it comes
  std::optional<Memory> duplicateOf;
  std::optional<Memory> conflictsWith;

  static ReviewItem fromJson(const Json& json);
  bool operator==(const ReviewItem&) const = default;
};

// The service's reading of one paste.
struct ImportReview {
  QList<ReviewItem> items;  // in the service's order; none without an id or a text
  int excludedSecrets = 0;  // items dropped for holding a login or payment secret
  QString limitations;

  static ImportReview fromJson(const Json& json);
  bool operator==(const ImportReview&) const = default;
};

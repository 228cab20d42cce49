/*
 * Reads the service's review reply leniently: a malformed part is dropped or given a default
 * instead of failing the whole review. ImportReview filters the items first and hands the
 * remaining ones to ReviewItem, which maps words to enums and nested memories to optionals.
 */
#include "features/inputs/domain/import_review.h"

#include <algorithm>
#include <limits>

#include "core/utils/json.h"

namespace {

// A memory object whose id reads as text that is not empty.
std::optional<Memory> memoryOrNone(const Json& json) {
  if (!json.is_object() || readString(json, "id").isEmpty()) return std::nullopt;
  return Memory::fromJson(json);
}

}  // namespace

ReviewItem ReviewItem::fromJson(const Json& json) {
  // Counts as sensitive only when the value is the JSON boolean true; the text "true" or the
  // number 1 reads as false.
  const Json& sensitive = readMember(json, "sensitive");
  return ReviewItem{
      .id = readString(json, "id"),
      .text = readString(json, "text"),
      .category = parseCategory(readString(json, "category")),
      .certainty = parseCertainty(readString(json, "certainty")),
      .sensitive = sensitive.is_boolean() && sensitive.get<bool>(),
      .date = readStringOrNull(json, "date"),
      .duplicateOf = memoryOrNone(readMember(json, "duplicateOf")),
      .conflictsWith = memoryOrNone(readMember(json, "conflictsWith")),
  };
}

ImportReview ImportReview::fromJson(const Json& json) {
  ImportReview review;
  for (const Json& element : asJsonList(readMember(json, "items"))) {
    // The id keys the user's choice, so an item without one could not be decided on.
    if (readString(element, "id").isEmpty()) continue;
    if (readString(element, "text").trimmed().isEmpty()) continue;
    review.items.append(ReviewItem::fromJson(element));
  }
  const qint64 excluded = readInt(json, "excludedSecrets");
  // Clamped while still 64 bits wide, since narrowing first could wrap: -5 becomes 0 and
  // 3000000000 becomes 2147483647.
  review.excludedSecrets = int(std::clamp<qint64>(excluded, 0, std::numeric_limits<int>::max()));
  review.limitations = readString(json, "limitations").trimmed();
  return review;
}

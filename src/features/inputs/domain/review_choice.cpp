/*
 * Decides which reviewed facts are saved, from the service's items and the user's choices keyed by
 * item id. willKeep() is the single gate, and approvedFacts() applies it to build the list that is
 * sent. The functions change nothing they are given: each returns a new value for the caller to
 * store.
 */
#include "features/inputs/domain/review_choice.h"

namespace {

// A fact shorter than this says nothing worth remembering.
constexpr int kMinFactLength = 3;

}  // namespace

ReviewChoice ReviewChoice::defaultFor(const ReviewItem& item) { return ReviewChoice{item.text}; }

// An empty optional keeps the present value, so a change to false must be set explicitly.
ReviewChoice ReviewChoice::copyWith(const Changes& changes) const {
  return ReviewChoice{
      .text = changes.text.value_or(text),
      .selected = changes.selected.value_or(selected),
      .approvedSensitive = changes.approvedSensitive.value_or(approvedSensitive),
      .confirmed = changes.confirmed.value_or(confirmed),
      .conflict = changes.conflict.value_or(conflict),
  };
}

bool willKeep(const ReviewItem& item, const ReviewChoice& choice) {
  if (!choice.selected) return false;
  // Measured after trimming, as the text is saved: " ab " has 2 characters and is refused.
  if (choice.text.trimmed().size() < kMinFactLength) return false;
  if (item.sensitive && !choice.approvedSensitive) return false;
  // Both inferred and uncertain facts need the user's confirmation.
  if (item.certainty != ImportCertainty::confirmed && !choice.confirmed) return false;
  // Keeping the existing memory is the default, so a conflicting fact stays out until the user
  // decides otherwise.
  if (item.conflictsWith && choice.conflict == ConflictChoice::keepExisting) return false;
  return true;
}

QList<ApprovedFact> approvedFacts(const QList<ReviewItem>& items, const ReviewChoices& choices) {
  QList<ApprovedFact> out;
  for (const ReviewItem& item : items) {
    const auto choice = choices.constFind(item.id);
    if (choice == choices.cend() || !willKeep(item, *choice)) continue;
    std::optional<QString> replaces;
    // Only useImported names the memory to replace; with keepBoth the fact is saved beside it.
    if (item.conflictsWith && choice->conflict == ConflictChoice::useImported)
      replaces = item.conflictsWith->id;
    out.append({choice->text.trimmed(), replaces});
  }
  return out;
}

ReviewChoices withNonSensitiveSelected(const QList<ReviewItem>& items,
                                       const ReviewChoices& choices) {
  ReviewChoices out = choices;
  for (const ReviewItem& item : items) {
    // A choice already made is the starting point, so edited text and earlier ticks survive.
    ReviewChoice choice = choices.value(item.id, ReviewChoice::defaultFor(item));
    if (!item.sensitive && item.certainty == ImportCertainty::confirmed && !item.conflictsWith &&
        !item.duplicateOf)
      choice.selected = true;
    out.insert(item.id, choice);
  }
  return out;
}

QList<std::pair<ImportCategory, QList<ReviewItem>>> groupedByCategory(
    const QList<ReviewItem>& items) {
  QList<std::pair<ImportCategory, QList<ReviewItem>>> out;
  // Going through the categories first fixes the group order, while items keep their review order
  // inside each group.
  for (ImportCategory category : importCategories()) {
    QList<ReviewItem> group;
    for (const ReviewItem& item : items)
      if (item.category == category) group.append(item);
    if (!group.isEmpty()) out.append({category, group});
  }
  return out;
}

#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <optional>
#include <utility>

#include "features/inputs/domain/import_review.h"

// The user's decision on one fact of a review.
struct ReviewChoice {
  QString text;  // the fact as the user edited it
  bool selected = false;
  bool approvedSensitive = false;
  bool confirmed = false;
  ConflictChoice conflict = ConflictChoice::keepExisting;

  // The item's text, nothing ticked, the existing memory kept.
  static ReviewChoice defaultFor(const ReviewItem& item);

  struct Changes {
    std::optional<QString> text;
    std::optional<bool> selected;
    std::optional<bool> approvedSensitive;
    std::optional<bool> confirmed;
    std::optional<ConflictChoice> conflict;
  };
  ReviewChoice copyWith(const Changes& changes) const;

  bool operator==(const ReviewChoice&) const = default;
};

// The choices of a review, by item id.
using ReviewChoices = QMap<QString, ReviewChoice>;

// A fact to save, and the memory it replaces.
struct ApprovedFact {
  QString text;
  std::optional<QString> replaces;
  bool operator==(const ApprovedFact&) const = default;
};

// Whether the fact will be saved as the user has chosen.
bool willKeep(const ReviewItem& item, const ReviewChoice& choice);
// The facts to save, in review order.
QList<ApprovedFact> approvedFacts(const QList<ReviewItem>& items, const ReviewChoices& choices);
// Every item gets a choice, and the confirmed, non-sensitive facts that neither repeat nor
// contradict a memory are ticked; nothing is unticked.
ReviewChoices withNonSensitiveSelected(const QList<ReviewItem>& items,
                                       const ReviewChoices& choices);
// The items by category, in category order; categories without items are left out.
QList<std::pair<ImportCategory, QList<ReviewItem>>> groupedByCategory(
    const QList<ReviewItem>& items);

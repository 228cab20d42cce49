#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "features/inputs/domain/import_review.h"
#include "features/inputs/domain/memory_import.h"
#include "features/inputs/domain/review_choice.h"

enum class ImportStage { pick, paste, review, done };

// Where one context import stands: the step, the assistant the answer comes from, the pasted
// parts, the service's review with the user's choice per fact, and the lines the sheet shows.
struct ContextImportState {
  ImportStage stage = ImportStage::pick;
  ImportAssistant assistant = otherAssistant();
  QStringList parts{QString()};  // never empty; at most kMaxImportParts
  std::optional<ImportReview> review;
  ReviewChoices choices;
  bool busy = false;  // a review or a save is running
  QString status;     // the line about the prompt hand-off
  bool showPrompt = false;
  QString draftNote;  // the line about the device draft
  std::optional<QString> error;
  int saved = 0;  // facts the last save stored

  // Some part holds more than blanks.
  bool hasPaste() const;
  bool operator==(const ContextImportState&) const = default;
};

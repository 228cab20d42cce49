/*
 * Tells whether a pasted response holds anything besides whitespace.
 */
#include "features/inputs/presentation/providers/context_import_state.h"

bool ContextImportState::hasPaste() const {
  for (const QString& part : parts)
    if (!part.trimmed().isEmpty()) return true;
  return false;
}

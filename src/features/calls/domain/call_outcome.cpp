#include "features/calls/domain/call_outcome.h"

bool isCallOutcome(const std::optional<QString>& title, const QString& text) {
  return title && title->startsWith(QLatin1String("Call with ")) &&
         !text.startsWith(QLatin1String("Message from "));
}

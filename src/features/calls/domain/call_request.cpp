/*
 * Prepares text typed in call mode so that it reads as a request for a call.
 */
#include "features/calls/domain/call_request.h"

#include <QRegularExpression>

QString callRequest(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return trimmed;
  // Word boundaries matter: "Ring Asha" passes unchanged, while "recall the order" gets the
  // prefix.
  static const QRegularExpression asksForACall(
      QStringLiteral("\\b(call|phone|ring|dial)\\b"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
  if (asksForACall.match(trimmed).hasMatch()) return trimmed;
  return QStringLiteral("Make a phone call for me: ") + trimmed;
}

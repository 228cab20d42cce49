/*
 * Matches a copy stripped of spaces, hyphens and parentheses, and regroups only a full match.
 */
#include "core/utils/phone_number.h"

#include <QRegularExpression>

QString phoneForDisplay(const QString& number) {
  const QString trimmed = number.trimmed();
  QString compact = trimmed;
  compact.remove(QRegularExpression(QStringLiteral("[\\s\\-()]")));
  static const QRegularExpression indian(QStringLiteral("^\\+91(\\d{5})(\\d{5})$"));
  const QRegularExpressionMatch match = indian.match(compact);
  // "+91 (98765) 43-210" compacts to "+919876543210" and passes; "98765 43210" does not.
  if (!match.hasMatch()) return trimmed;
  return QStringLiteral("+91 ") + match.captured(1) + QLatin1Char(' ') + match.captured(2);
}

#include "features/calls/domain/contacts.h"

#include <QRegularExpression>

QString contactLine(const QString& name, const QString& number) {
  return name + QStringLiteral(": ") + number;
}

bool asksForPhoneNumber(const QString& text) {
  static const QRegularExpression number(QStringLiteral(R"(\b(numbers?|mobile|phone)\b)"),
                                         QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression thing(
      QStringLiteral(
          R"(\b(card|order|account|flight|booking|tracking|seat|room|table|reference|)"
          R"(confirmation|pnr|otp|pin|upi|aadhaar|pan|gst|vehicle|policy|invoice|ticket))"
          R"(\s+(no\.?|numbers?)\b)"),
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression contacts(QStringLiteral(R"(\bcontacts?\b)"),
                                           QRegularExpression::CaseInsensitiveOption);
  if (!number.match(text).hasMatch() || thing.match(text).hasMatch()) return false;
  return text.contains(u'?') || contacts.match(text).hasMatch();
}

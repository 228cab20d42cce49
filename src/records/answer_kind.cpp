/*
 * Decides from a question's wording what kind of answer it wants, gives the field settings for
 * that kind, and prepares what is typed or selected for sending. The kind from answerKindFor is
 * what answerFieldSpec takes. The remaining functions keep no state and work on option lists and
 * text alone.
 */
#include "records/answer_kind.h"

#include <QHash>
#include <QRegularExpression>
#include <initializer_list>

namespace {

bool containsAny(const QString& text, std::initializer_list<const char*> words) {
  for (const char* word : words)
    if (text.contains(QLatin1String(word))) return true;
  return false;
}

}  // namespace

// The first matching rule wins, so the order of the tests matters. Matching is by lower-case
// substring, apart from the whole word "pin".
AnswerKind answerKindFor(const QString& question, bool secret) {
  const QString q = question.toLower();
  if (q.contains(QStringLiteral("captcha"))) return AnswerKind::text;
  // Must come before the code and password rules: "Enter the promo code we emailed" would
  // otherwise match "code" with "email", and "pin code" would match the whole word "pin".
  if (containsAny(q, {"promo", "coupon", "discount", "referral", "voucher", "pin code", "postal",
                      "zip", "qr code"}))
    return AnswerKind::text;
  if (containsAny(q, {"otp", "one-time", "one time", "verification code", "security code",
                      "confirmation code", "login code", "2fa", "two-factor"}))
    return AnswerKind::code;
  // A bare "code" is not enough; it also needs a hint of delivery, as in "Enter the code we sent
  // you".
  if (q.contains(QStringLiteral("code")) &&
      containsAny(q, {"sms", "text message", "sent", "texted", "email", "phone"}))
    return AnswerKind::code;
  // The word boundaries keep "shipping" and "opinion" from counting as a PIN.
  static const QRegularExpression pin(QStringLiteral("\\bpin\\b"),
                                      QRegularExpression::UseUnicodePropertiesOption);
  if (containsAny(q, {"password", "passcode", "cvv"}) || pin.match(q).hasMatch())
    return AnswerKind::password;
  // From here the wording has decided nothing, so secret does: a hidden "Card number" becomes
  // cardDetails, and other hidden questions become password.
  if (!secret) return AnswerKind::text;
  if (containsAny(q, {"card", "expiry", "expiration", "mm/yy"})) return AnswerKind::cardDetails;
  return AnswerKind::password;
}

AnswerFieldSpec answerFieldSpec(AnswerKind kind) {
  switch (kind) {
    case AnswerKind::text:
      return {"Your answer", 1, 10, false, false, false, false, 0, true};
    case AnswerKind::code:
      return {"The code", 1, 2, true, false, true, true, 2, false};
    case AnswerKind::password:
      return {"Password", 1, 2, true, true, false, true, 0, false};
    case AnswerKind::cardDetails:
      return {"Your answer", 1, 2, true, false, false, true, 0, false};
  }
  return {};
}

QString codeFieldText(const QString& typed) {
  QString kept;
  for (const QChar c : typed)
    if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) kept += c;
  return kept;
}

std::optional<QString> answerToSend(const QString& typed) {
  const QString trimmed = typed.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

std::pair<QList<QuestionOption>, QList<PhotoOption>> splitByPhoto(
    const QList<QuestionOption>& options, const QList<OptionPhoto>& photos) {
  QHash<QString, MediaRef> byOption;
  // Inserting an existing key replaces its value, which is how a later photo wins.
  for (const OptionPhoto& p : photos) byOption.insert(p.option, p.photo);
  std::pair<QList<QuestionOption>, QList<PhotoOption>> split;
  for (const QuestionOption& o : options) {
    const auto it = byOption.constFind(o.value);
    if (it == byOption.constEnd())
      split.first.append(o);
    else
      split.second.append({o.label, o.value, *it});
  }
  return split;
}

QList<std::pair<QString, int>> choicePhotoEventProperties(int index, int count) {
  return {{QStringLiteral("index"), index}, {QStringLiteral("count"), count}};
}

QString multiChoiceAnswer(const QList<QuestionOption>& options, const QStringList& selected) {
  QStringList picked;
  // Walking the options rather than the selection fixes the order and drops values that are not
  // offered. With options a, b, c and selection c, a the result is "a, c"; options sharing a value
  // add it once.
  for (const QuestionOption& o : options)
    if (selected.contains(o.value) && !picked.contains(o.value)) picked.append(o.value);
  return picked.join(QStringLiteral(", "));
}

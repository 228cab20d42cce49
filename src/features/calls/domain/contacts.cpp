/*
 * Cleans raw address book entries into contacts, searches and orders them for the picker, and
 * recognises texts that ask for someone's number. Reading may leave a contact without numbers;
 * searching skips those, so they never reach its result. Number checks work on digits alone, which
 * makes spacing and punctuation irrelevant, while the stored number keeps its written form.
 */
#include "features/calls/domain/contacts.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

#include "core/text/text_patterns.h"
#include "features/connections/domain/connection_rules.h"

namespace {

constexpr int kFewestSearchDigits = 3;

// Skipping empty parts keeps doubled or outer blanks from yielding empty words, which would match
// the start of every name.
QStringList wordsOf(const QString& text) {
  static const QRegularExpression blanks = humanizer::jsRegex(uR"(\s+)");
  return text.split(blanks, Qt::SkipEmptyParts);
}

}  // namespace

QString ContactNumber::digits() const { return digitsOf(number); }

namespace {

constexpr int kFewestNumberDigits = 7;

std::optional<QString> labelOf(const AddressBookPhone& phone) {
  // A custom label wins whatever the kind says, and a blank one falls back to the kind.
  if (const QString custom = phone.customLabel.trimmed(); !custom.isEmpty()) return custom;
  switch (phone.kind) {
    case PhoneLabelKind::mobile:
      return QStringLiteral("mobile");
    case PhoneLabelKind::home:
      return QStringLiteral("home");
    case PhoneLabelKind::work:
      return QStringLiteral("work");
    case PhoneLabelKind::main:
      return QStringLiteral("main");
    case PhoneLabelKind::fax:
      return QStringLiteral("fax");
    case PhoneLabelKind::pager:
      return QStringLiteral("pager");
    case PhoneLabelKind::other:
    // A custom kind whose label is blank has no useful word to show, so it ends without a label,
    // as does other.
    case PhoneLabelKind::custom:
      break;
  }
  return std::nullopt;
}

}  // namespace

QList<PhoneContact> readAddressBook(const QList<AddressBookEntry>& entries) {
  QList<PhoneContact> contacts;
  for (const AddressBookEntry& entry : entries) {
    const QString name = entry.displayName.value_or(QString()).trimmed();
    if (name.isEmpty()) continue;
    PhoneContact contact{name, {}};
    for (const AddressBookPhone& phone : entry.phones) {
      const QString number = phone.number.trimmed();
      if (digitsOf(number).size() < kFewestNumberDigits) continue;
      // Service codes can be long enough to pass the digit count: "*1234567#" has 7 digits and is
      // dropped only here.
      if (number.contains(u'*') || number.contains(u'#')) continue;
      contact.numbers.append({number, labelOf(phone)});
    }
    contacts.append(std::move(contact));
  }
  return contacts;
}

QList<PhoneContact> searchContacts(const QList<PhoneContact>& contacts, const QString& query) {
  const QString q = query.trimmed().toLower();
  QList<PhoneContact> found;
  for (const PhoneContact& contact : contacts) {
    if (contact.numbers.isEmpty()) continue;
    if (q.isEmpty()) {
      found.append(contact);
      continue;
    }
    const QStringList nameWords = wordsOf(contact.name.toLower());
    const QStringList queryWords = wordsOf(q);
    // Word order does not matter: "ku as" finds "Asha Kumar", since each query word begins some
    // word of the name. Two query words may match the same name word.
    const bool byName = std::all_of(queryWords.begin(), queryWords.end(), [&](const QString& w) {
      return std::any_of(nameWords.begin(), nameWords.end(),
                         [&](const QString& n) { return n.startsWith(w); });
    });
    // Digits are gathered from the whole query, so "flat 123" looks for 123 in the numbers once
    // the name has failed to match.
    const QString digits = digitsOf(q);
    const bool byNumber =
        !byName && digits.size() >= kFewestSearchDigits &&
        std::any_of(contact.numbers.begin(), contact.numbers.end(),
                    [&](const ContactNumber& n) { return n.digits().contains(digits); });
    if (byName || byNumber) found.append(contact);
  }
  // A stable sort keeps contacts whose names differ only in case in address book order.
  std::stable_sort(found.begin(), found.end(), [&](const PhoneContact& a, const PhoneContact& b) {
    const QString first = a.name.toLower();
    const QString second = b.name.toLower();
    if (!q.isEmpty()) {
      const bool aLeads = first.startsWith(q);
      const bool bLeads = second.startsWith(q);
      // When just one name begins with the query it goes first; otherwise the names decide. For
      // "ra", "Ravi" comes before "Asha Rao", though A sorts before R.
      if (aLeads != bLeads) return aLeads;
    }
    return first < second;
  });
  return found;
}

QString contactLine(const QString& name, const QString& number) {
  return name + QStringLiteral(": ") + number;
}

bool asksForPhoneNumber(const QString& text) {
  static const QRegularExpression number(QStringLiteral(R"(\b(numbers?|mobile|phone)\b)"),
                                         QRegularExpression::CaseInsensitiveOption);
  // Needs the thing directly before "no" or "number": "card number" matches, "number on the card"
  // does not.
  static const QRegularExpression thing(
      QStringLiteral(
          R"(\b(card|order|account|flight|booking|tracking|seat|room|table|reference|)"
          R"(confirmation|pnr|otp|pin|upi|aadhaar|pan|gst|vehicle|policy|invoice|ticket))"
          R"(\s+(no\.?|numbers?)\b)"),
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression contacts(QStringLiteral(R"(\bcontacts?\b)"),
                                           QRegularExpression::CaseInsensitiveOption);
  // One mention of a thing's number rules out the whole text, even if it also asks for a person's
  // phone.
  if (!number.match(text).hasMatch() || thing.match(text).hasMatch()) return false;
  // "What is Asha's number?" passes by its question mark, "Find Asha's number in my contacts" by
  // the word contacts; "Her number changed" has neither and fails.
  return text.contains(u'?') || contacts.match(text).hasMatch();
}

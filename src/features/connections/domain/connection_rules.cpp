/*
 * Answers four questions about connections: may a draft be saved, may someone be contacted now,
 * through which link, and how the list is searched, sorted and given a first routine. Numbers stay
 * as typed until a rule needs them: reachable judges the shape, while digitsOf reduces the text
 * for comparing, searching and linking. handoffUri looks only at the number, so a caller that has
 * to respect a disconnection, an opt-out or quiet hours asks contactBlock as well. Callers pass in
 * the local time; nothing here reads the clock.
 */
#include "features/connections/domain/connection_rules.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>

#include "core/network/url_encoding.h"
#include "core/text/text_patterns.h"

namespace {

// Both bounds are inclusive and count digits alone: "12-34-567" has 7 and passes.
constexpr int kFewestDigits = 7;
constexpr int kMostDigits = 15;
// A shorter number of at least this many digits at the end of a longer one is the same line with
// its country code left out; fewer could be any local number.
constexpr int kFewestSuffixDigits = 8;
// Below this, a query such as "12" would hit a large share of all numbers.
constexpr int kFewestSearchDigits = 3;

// Lets a number written with a leading 0 or 00 line up with its "+" form in sameNumber. A text of
// zeros alone becomes empty, which sameNumber takes as no number.
QString withoutLeadingZeros(const QString& digits) {
  qsizetype zeros = 0;
  while (zeros < digits.size() && digits[zeros] == u'0') ++zeros;
  return digits.mid(zeros);
}

// Minutes of the day of an "HH:MM" text, without a range check; nothing for any other text.
std::optional<int> minutesOf(const QString& time) {
  // Both parts need exactly two digits: "07:30" gives 450, while "7:30" gives nothing.
  static const QRegularExpression pattern = humanizer::jsRegex(uR"(^(\d{2}):(\d{2})$)");
  const QRegularExpressionMatch m = pattern.match(time);
  if (!m.hasMatch()) return std::nullopt;
  return m.captured(1).toInt() * 60 + m.captured(2).toInt();
}

// Names that differ only in case count as equal here, so the stable sorts leave them in their
// incoming order.
bool nameBefore(const Connection& a, const Connection& b) {
  return a.draft.name.toLower() < b.draft.name.toLower();
}

// Latest contact first; connections never contacted after every one that was; then by name.
bool recentBefore(const Connection& a, const Connection& b) {
  // Equal times must fall through to the name; returning true for both orders would break the
  // strict ordering that std::stable_sort requires.
  if (a.lastContactedAt && b.lastContactedAt) {
    if (*a.lastContactedAt != *b.lastContactedAt) return *a.lastContactedAt > *b.lastContactedAt;
    return nameBefore(a, b);
  }
  // Just one of the two has a time at this point, so the answer is whether it is a.
  if (a.lastContactedAt || b.lastContactedAt) return a.lastContactedAt.has_value();
  return nameBefore(a, b);
}

// Patterns are written in lower case because suggestedRoutine matches them against lowered text
// with no case option.
struct SuggestionRule {
  const char* pattern;
  const char* name;         // followed by the connection's name
  const char* instruction;  // %1: the connection's name
  std::array<int, 7> days;  // 0 ends the list
  int hour;
  int minute;
};

// Order matters, as the first matching rule wins: a role of "driver and cook" gets the meal plan.
// Patterns match inside longer words too, so "clean" covers "cleaner", and the optional blank
// accepts both "househelp" and "house help".
constexpr std::array<SuggestionRule, 4> kSuggestions{{
    {"cook|chef",
     "Meal plan with ",
     "Every morning, draft a message asking %1 about today's meal plan and grocery needs, for my "
     "approval.",
     {1, 2, 3, 4, 5, 6, 7},
     8,
     0},
    {"driver",
     "Pickups with ",
     "Every morning, check today's calendar and draft a message to %1 with pickup times and "
     "places, for my approval.",
     {1, 2, 3, 4, 5, 0, 0},
     7,
     30},
    {"maid|clean|house ?help",
     "Household tasks with ",
     "Every morning, draft a message to %1 with today's household tasks and anything left from "
     "yesterday, for my approval.",
     {1, 2, 3, 4, 5, 6, 7},
     9,
     0},
    {"pilates|yoga|studio|gym|trainer",
     "Book classes at ",
     "Every Sunday, ask me which classes I want at %1 this week and draft the booking message.",
     {7, 0, 0, 0, 0, 0, 0},
     18,
     0},
}};

}  // namespace

// The "+" goes as well, so a number typed with it and one typed without it compare alike.
QString digitsOf(const QString& text) {
  QString digits;
  for (const QChar c : text)
    if (c >= u'0' && c <= u'9') digits.append(c);
  return digits;
}

// Shape and count are both needed: "ext 5551234" has enough digits but contains letters, and
// "(---)" has a fitting shape but no digits.
bool reachable(const QString& number) {
  static const QRegularExpression shape = humanizer::jsRegex(uR"(^\+?[\d\s().-]+$)");
  const QString trimmed = number.trimmed();
  if (!shape.match(trimmed).hasMatch()) return false;
  const qsizetype digits = digitsOf(trimmed).size();
  return digits >= kFewestDigits && digits <= kMostDigits;
}

// Calls and SMS take number(), which falls back to the WhatsApp number, so a connection with only
// that one can still be called.
QString numberFor(const Connection& connection, ConnectionChannel channel) {
  if (channel == ConnectionChannel::whatsapp && !connection.draft.whatsapp.isEmpty())
    return connection.draft.whatsapp;
  return connection.number();
}

// For example, "020 7946 0000" becomes 2079460000 and "+44 20 7946 0000" becomes 442079460000; the
// first has 10 digits and ends the second, so they are one line.
bool sameNumber(const QString& a, const QString& b) {
  const QString first = withoutLeadingZeros(digitsOf(a));
  const QString second = withoutLeadingZeros(digitsOf(b));
  // Without this, two connections that both lack a number would count as sharing one.
  if (first.isEmpty() || second.isEmpty()) return false;
  if (first == second) return true;
  const bool firstShorter = first.size() < second.size();
  const QString& shorter = firstShorter ? first : second;
  const QString& longer = firstShorter ? second : first;
  // Different numbers of equal length fail here too, since neither can end the other.
  return shorter.size() >= kFewestSuffixDigits && longer.endsWith(shorter);
}

// Compares crosswise: the draft's phone is also held against a saved WhatsApp number and the other
// way round. An entry that matches on both is still listed once.
QList<Connection> duplicatesOf(const ConnectionDraft& draft, const QList<Connection>& saved,
                               const std::optional<QString>& skip) {
  QStringList numbers;
  for (const QString& number : {draft.phone, draft.whatsapp})
    if (!number.trimmed().isEmpty()) numbers << number;
  QList<Connection> found;
  if (numbers.isEmpty()) return found;
  for (const Connection& connection : saved) {
    if (skip && connection.id == *skip) continue;
    const bool shared = std::any_of(numbers.begin(), numbers.end(), [&](const QString& number) {
      return sameNumber(connection.draft.phone, number) ||
             sameNumber(connection.draft.whatsapp, number);
    });
    if (shared) found.append(connection);
  }
  return found;
}

std::optional<QString> draftProblem(const ConnectionDraft& draft) {
  if (draft.name.trimmed().isEmpty()) return QString::fromUtf8(kNameMissing);
  for (const QString& number : {draft.phone, draft.whatsapp})
    if (!number.trimmed().isEmpty() && !reachable(number))
      return QString::fromUtf8(kNumberMalformed);
  // Each number that isn't blank has passed the loop above, so this is reached with a true
  // condition only when both are blank.
  if (!reachable(draft.phone) && !reachable(draft.whatsapp))
    return QString::fromUtf8(kNumberMissing);
  // Both empty is fine and means no quiet hours.
  if (draft.quietStart.isEmpty() != draft.quietEnd.isEmpty())
    return QString::fromUtf8(kQuietHoursHalfSet);
  return std::nullopt;
}

bool inQuietHours(const ConnectionDraft& draft, const QDateTime& localTime) {
  const std::optional<int> start = minutesOf(draft.quietStart);
  const std::optional<int> end = minutesOf(draft.quietEnd);
  if (!start || !end || *start == *end) return false;
  const QTime time = localTime.time();
  const int now = time.hour() * 60 + time.minute();
  // The start is inside the span and the end outside: with 13:00 to 14:00, 13:00 is quiet and
  // 14:00 is not.
  if (*start < *end) return *start <= now && now < *end;
  // Past midnight the span is two pieces of the day, hence "or". With 22:00 to 07:00 (1320 and
  // 420), 23:30 is 1410 and quiet, 06:59 is 419 and quiet, 07:00 is not.
  return now >= *start || now < *end;
}

// Only the first reason is returned. The states that last until someone changes them come before
// quiet hours, so nobody is told to try later when waiting won't help.
std::optional<QString> contactBlock(const Connection& connection, const QDateTime& localTime) {
  const QString& name = connection.draft.name;
  if (connection.disconnected)
    return name + QStringLiteral(" is disconnected. Reconnect them first.");
  if (connection.draft.optedOut)
    return name + QStringLiteral(" has opted out. Brivo won't open a message or call.");
  if (inQuietHours(connection.draft, localTime))
    return QStringLiteral("It's ") + name + QStringLiteral("'s quiet hours (") +
           connection.draft.quietStart + QChar(0x2013) + connection.draft.quietEnd +
           QStringLiteral("). Try again later.");
  return std::nullopt;
}

std::optional<QUrl> handoffUri(const Connection& connection, ConnectionChannel channel,
                               const QString& message) {
  const QString number = numberFor(connection, channel);
  if (!reachable(number)) return std::nullopt;
  // reachable has allowed a "+" only at the front, so keeping every "+" can't leave one in the
  // middle.
  QString dialled;
  for (const QChar c : number)
    if (c == u'+' || (c >= u'0' && c <= u'9')) dialled.append(c);
  const QString text = message.trimmed();
  QString link;
  switch (channel) {
    case ConnectionChannel::sms:
      link = QStringLiteral("sms:") + dialled;
      // Left unencoded, a "&" or "#" in the message would cut it short.
      if (!text.isEmpty()) link += QStringLiteral("?body=") + encodePathComponent(text);
      break;
    case ConnectionChannel::call:
      // A tel: link has no place for a text, so the message is dropped.
      link = QStringLiteral("tel:") + dialled;
      break;
    case ConnectionChannel::whatsapp:
      // wa.me takes the full international number without its "+", hence digitsOf and not dialled.
      link = QStringLiteral("https://wa.me/") + digitsOf(number);
      if (!text.isEmpty()) link += QStringLiteral("?text=") + encodeQueryValue(text);
      break;
  }
  // The link already holds percent escapes; reading it as encoded keeps them from being escaped
  // again.
  return QUrl::fromEncoded(link.toUtf8(), QUrl::StrictMode);
}

bool matchesQuery(const Connection& connection, const QString& query) {
  const QString q = query.trimmed().toLower();
  if (q.isEmpty()) return true;
  const ConnectionDraft& d = connection.draft;
  // Joined with blanks, so a query can run from the end of the name into the role.
  if ((d.name + u' ' + d.role + u' ' + d.category).toLower().contains(q)) return true;
  const QString digits = digitsOf(q);
  // Also guards the lines below: every text contains the empty one, so a query without digits
  // would otherwise match each connection.
  if (digits.size() < kFewestSearchDigits) return false;
  return digitsOf(d.phone).contains(digits) || digitsOf(d.whatsapp).contains(digits);
}

QList<Connection> sortConnections(QList<Connection> connections, ConnectionSort sort) {
  if (sort == ConnectionSort::frequent)
    std::stable_sort(connections.begin(), connections.end(),
                     [](const Connection& a, const Connection& b) {
                       // Equal counts fall back to the recent order, then to the name.
                       if (a.contactCount != b.contactCount) return a.contactCount > b.contactCount;
                       return recentBefore(a, b);
                     });
  else
    std::stable_sort(connections.begin(), connections.end(), recentBefore);
  return connections;
}

RoutineSuggestion suggestedRoutine(const Connection& connection) {
  // Compiled once, on the first call, and kept in the order of kSuggestions, because the loop
  // below uses one index for both.
  static const std::array<QRegularExpression, kSuggestions.size()> patterns = [] {
    std::array<QRegularExpression, kSuggestions.size()> compiled;
    for (size_t i = 0; i < kSuggestions.size(); ++i)
      compiled[i] = QRegularExpression(QString::fromLatin1(kSuggestions[i].pattern));
    return compiled;
  }();
  const QString& name = connection.draft.name;
  // The name counts too, so a place called "Yoga Loft" gets the class routine even with no role
  // filled in.
  const QString about = (connection.draft.role + u' ' + name).toLower();
  for (size_t i = 0; i < kSuggestions.size(); ++i) {
    if (!patterns[i].match(about).hasMatch()) continue;
    const SuggestionRule& rule = kSuggestions[i];
    RoutineSuggestion suggestion{
        .name = QString::fromLatin1(rule.name) + name,
        .instruction = QString::fromLatin1(rule.instruction).arg(name),
        .hour = rule.hour,
        .minute = rule.minute,
    };
    // Skipping the filler turns {1, 2, 3, 4, 5, 0, 0} into Monday to Friday.
    for (const int day : rule.days)
      if (day != 0) suggestion.days.append(day);
    return suggestion;
  }
  // No rule matched: a weekly reminder on Monday at 10:00.
  return RoutineSuggestion{
      .name = QStringLiteral("Check in with ") + name,
      .instruction =
          QStringLiteral("Every week, remind me of anything I need to coordinate with ") + name +
          u'.',
      .days = {1},
      .hour = 10,
      .minute = 0,
  };
}

// Ends with the category a new draft starts with, so that default can be found among the choices.
QStringList defaultConnectionCategories() {
  return {QStringLiteral("Family & Friends"),    QStringLiteral("Household Staff"),
          QStringLiteral("Fitness & Wellness"),  QStringLiteral("Beauty & Grooming"),
          QStringLiteral("Health & Care"),       QStringLiteral("Food & Dining"),
          QStringLiteral("Home Services"),       QStringLiteral("Transport & Travel"),
          QStringLiteral("Work & Professional"), QString::fromLatin1(kOtherCategory)};
}

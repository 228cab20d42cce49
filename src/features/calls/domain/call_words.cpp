/*
 * Derives the texts a screen shows for a call, and checks what the user types to search calls or
 * to dial. The title feeds the initial, and the state stands in for a missing summary, so a change
 * to either shows in both places. Results depend only on the arguments, apart from the default
 * time zone.
 */
#include "features/calls/domain/call_words.h"

#include <QRegularExpression>

#include "core/text/bounded_markdown.h"
#include "core/utils/phone_number.h"
#include "core/utils/time_format.h"
#include "features/connections/domain/connection_rules.h"

namespace {

// Pads the minutes but not the hour: five past nine gives "9:05".
QString clockOf(const QTime& time) {
  return QString::number(time.hour()) + u':' +
         QStringLiteral("%1").arg(time.minute(), 2, 10, QLatin1Char('0'));
}

}  // namespace

QString callState(const PhoneCall& call) {
  switch (call.phase()) {
    case CallPhase::placing:
      return QStringLiteral("Calling…");
    case CallPhase::ringing:
      return QStringLiteral("Ringing…");
    case CallPhase::live:
      return call.pendingQuestion ? QStringLiteral("Waiting on you")
                                  : QStringLiteral("On the call");
    case CallPhase::done:
      return QStringLiteral("Call ended");
    case CallPhase::missed:
      return call.status == QLatin1String("busy") ? QStringLiteral("The line was busy")
                                                  : QStringLiteral("Didn't pick up");
    case CallPhase::failed:
      // Failed leaves the switch for the wording below, which also covers a value outside the
      // enum.
      break;
  }
  return QStringLiteral("Couldn't connect");
}

QString callTitle(const PhoneCall& call) {
  static const QRegularExpression trailing(QStringLiteral("[\\s,.;:!?]+$"),
                                           QRegularExpression::UseUnicodePropertiesOption);
  QString name = call.callerName.trimmed();
  // Removing the trailing marks may leave nothing: a name of "?!" ends up empty and the number is
  // shown instead.
  name.remove(trailing);
  if (name.isEmpty()) return phoneForDisplay(call.to);
  // One line shows the title: the rest of a name the service sent at any length is left out,
  // so no row or header lays out or elides millions of characters.
  const QString shown = textForLines(name, 1);
  return shown.left(1).toUpper() + shown.mid(1);
}

QString callInitial(const PhoneCall& call) {
  // Takes the first ASCII letter anywhere in the title, not just at its start: "Élan" gives "L",
  // and a name with no such letter gives "#".
  for (const QChar c : callTitle(call))
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) return QString(c.toUpper());
  return QStringLiteral("#");
}

QString callLine(const PhoneCall& call) {
  const QString summary = call.summary.value_or(QString()).trimmed();
  // A summary on a call that has not finished is passed over, so the row keeps showing the live
  // state.
  if (!summary.isEmpty() && call.isFinished()) return summary;
  return callState(call);
}

QString formatCallLength(qint64 seconds) {
  const qint64 s = std::max<qint64>(0, seconds);
  const auto two = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
  // Minutes go unpadded below an hour and padded above it: 65 gives "1:05", 3661 gives "1:01:01".
  if (s < 3600) return QString::number(s / 60) + u':' + two(s % 60);
  return QString::number(s / 3600) + u':' + two(s / 60 % 60) + u':' + two(s % 60);
}

QString callWhen(const QDateTime& time, const QDateTime& now, const QTimeZone& zone) {
  const QDateTime local = time.toTimeZone(zone);
  const QDate today = now.toTimeZone(zone).date();
  const QString clock = clockOf(local.time());
  // Counts calendar days in the zone, not spans of 24 hours: a call at 23:50 seen at 0:10 is
  // already "Yesterday". A date after today gives a negative count and falls through to the
  // written date.
  const qint64 daysBack = local.date().daysTo(today);
  if (daysBack == 0) return QStringLiteral("Today, ") + clock;
  if (daysBack == 1) return QStringLiteral("Yesterday, ") + clock;
  QString date = QString::number(local.date().day()) + u' ' + monthName(local.date().month());
  if (local.date().year() != today.year()) date += u' ' + QString::number(local.date().year());
  return date + QStringLiteral(", ") + clock;
}

bool callMatches(const PhoneCall& call, const QString& query) {
  const QString q = query.trimmed().toLower();
  if (q.isEmpty()) return true;
  for (const auto& field : {std::optional(call.callerName), call.note, call.summary})
    if (field && field->toLower().contains(q)) return true;
  // Both sides are reduced to digits, so "98 76" finds a number written "+91 9-876…". Fewer than
  // three digits would match too many calls.
  const QString digits = digitsOf(q);
  return digits.size() >= 3 && digitsOf(call.to).contains(digits);
}

std::optional<QString> dialable(const QString& text) {
  const QString digits = digitsOf(text);
  // With a plus the country code is the user's own, so only the digit count is checked and the
  // national rules below are not tried.
  if (text.trimmed().startsWith(u'+')) {
    if (digits.size() >= 8 && digits.size() <= 15) return u'+' + digits;
    return std::nullopt;
  }
  if (digits.size() == 10) return digits;
  // The leading 0 is a trunk prefix and is dropped, leaving the 10 digits of the first form.
  if (digits.size() == 11 && digits.startsWith(u'0')) return digits.right(10);
  if (digits.size() == 12 && digits.startsWith(QLatin1String("91"))) return u'+' + digits;
  return std::nullopt;
}

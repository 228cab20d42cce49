#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

#include "features/connections/domain/connection.h"

// The rules of trusted people and places, as pure functions.

// The text with every character but the ASCII digits 0-9 removed.
QString digitsOf(const QString& text);
// A usable number: trimmed, an optional leading "+" then digits, blanks, brackets, dots and
// dashes, and 7 to 15 digits in all.
bool reachable(const QString& number);
// The number a hand-off on the channel uses: the WhatsApp number for WhatsApp when there is one,
// else the connection's number.
QString numberFor(const Connection& connection, ConnectionChannel channel);
// Whether two numbers denote one line: their digits without leading zeros are equal, or the
// shorter, of at least 8 digits, ends the longer (the same number with and without its country
// code).
bool sameNumber(const QString& a, const QString& b);
// The saved connections, in order, that share a phone or WhatsApp number with the draft; `skip` is
// the id of the entry being edited, never its own duplicate.
QList<Connection> duplicatesOf(const ConnectionDraft& draft, const QList<Connection>& saved,
                               const std::optional<QString>& skip);

inline constexpr auto kNameMissing = "Add a name.";
inline constexpr auto kNumberMalformed = "Check the number: 7 to 15 digits, with its country code.";
inline constexpr auto kNumberMissing = "Add a phone or WhatsApp number.";
inline constexpr auto kQuietHoursHalfSet = "Quiet hours need a start and an end.";
// The first problem that keeps the draft from being saved, or none.
std::optional<QString> draftProblem(const ConnectionDraft& draft);

// Whether the local time lies in the draft's quiet hours. Both ends must read as "HH:MM"; a span
// whose start is after its end crosses midnight; equal ends mean no quiet hours.
bool inQuietHours(const ConnectionDraft& draft, const QDateTime& localTime);
// Why the connection may not be contacted now (disconnected, opted out, quiet hours), or none.
std::optional<QString> contactBlock(const Connection& connection, const QDateTime& localTime);
// The link that hands the message off: WhatsApp's click-to-chat page, an sms: or a tel: link. None
// without a usable number.
std::optional<QUrl> handoffUri(const Connection& connection, ConnectionChannel channel,
                               const QString& message);

// Whether the connection matches a search: its name, role and category, or (from 3 digits on) its
// numbers.
bool matchesQuery(const Connection& connection, const QString& query);
// A sorted copy.
QList<Connection> sortConnections(QList<Connection> connections, ConnectionSort sort);

// A first routine to propose for a connection, from its role and name.
struct RoutineSuggestion {
  QString name;
  QString instruction;
  QList<int> days;  // 1 (Monday) to 7 (Sunday)
  int hour = 0;
  int minute = 0;

  bool operator==(const RoutineSuggestion&) const = default;
};
RoutineSuggestion suggestedRoutine(const Connection& connection);

// The categories offered while the service has sent none, in order.
QStringList defaultConnectionCategories();

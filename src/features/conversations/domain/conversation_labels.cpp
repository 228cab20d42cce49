/*
 * Builds the short texts that describe a conversation and picks the web links out of a text. Time
 * and zone both come from the Clock passed in, so the day labels depend on nothing else.
 */
#include "features/conversations/domain/conversation_labels.h"

#include <QRegularExpression>
#include <QSet>
#include <array>

#include "core/text/markdown_links.h"
#include "core/text/readable_text.h"
#include "core/utils/time_format.h"

QString threadCaption(const Conversation& conversation, const Clock& clock) {
  QStringList parts;
  if (conversation.category) {
    const QString category = conversation.category->trimmed();
    if (!category.isEmpty()) parts << category;
  }
  // The day is added even without a category, so the caption is then just "TODAY".
  parts << relativeDay(conversation.updatedAt, clock);
  return parts.join(QStringLiteral(" · ")).toUpper();
}

QString relativeDay(const QDateTime& instant, const Clock& clock) {
  // Monday comes first because QDate counts weekdays from 1 for Monday to 7 for Sunday.
  static const std::array<QString, 7> weekdays{"Monday", "Tuesday",  "Wednesday", "Thursday",
                                               "Friday", "Saturday", "Sunday"};
  const QTimeZone zone = clock.timeZone();
  // Both instants become dates in the same zone before they are compared: 23:50 seen at 00:10 is
  // one day apart, hence Yesterday.
  const QDate day = instant.toTimeZone(zone).date();
  const qint64 days = day.daysTo(clock.now().toTimeZone(zone).date());
  // A negative count, from an instant ahead of the clock, also reads Today.
  if (days < 1) return QStringLiteral("Today");
  if (days == 1) return QStringLiteral("Yesterday");
  // Stops at 6 days, since at 7 the name would be that of today's weekday.
  if (days < 7) return weekdays[day.dayOfWeek() - 1];
  return QString::number(day.day()) + u' ' + monthName(day.month());
}

QString intentStatusLine(const Conversation& conversation) {
  // Comes before the working state, so a waiting request is not hidden by ongoing activity.
  if (conversation.needsYou > 0)
    return QString::number(conversation.needsYou) + QStringLiteral(" needs you");
  if (conversation.status == ConversationStatus::working) {
    const QString activity = readableTitle(conversation.activity.value_or(QString())).trimmed();
    return activity.isEmpty() ? QStringLiteral("Brivo is on it…") : activity;
  }
  if (!conversation.lastMessage) return QString();
  return readableTitle(plainMarkdown(*conversation.lastMessage)).trimmed();
}

QList<QUrl> linksIn(const QString& text) {
  static const QRegularExpression link(
      QStringLiteral("https?://[^\\s<>()\\[\\]\"'`]+"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
  static const QString trailing = QStringLiteral(".,;:!?*_");
  QList<QUrl> out;
  QSet<QString> taken;
  for (auto it = link.globalMatch(text); it.hasNext();) {
    QString found = it.next().captured();
    while (!found.isEmpty() && trailing.contains(found.back())) found.chop(1);
    // Compared after the trailing punctuation is cut, so a link counts once even if it is repeated
    // at the end of a sentence.
    if (taken.contains(found)) continue;
    // Strict mode rejects a malformed link where the tolerant mode would try to repair it.
    const QUrl url(found, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) continue;
    taken.insert(found);
    out.append(url);
  }
  return out;
}

QString linkLabel(const QUrl& link) {
  QString host = link.host();
  if (host.startsWith(QStringLiteral("www."))) host.remove(0, 4);
  return host;
}

#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include "core/utils/clock.h"
#include "records/conversation.h"

// The thread header's caption: the category and the day of the last change, upper-cased
// (TRAVEL · YESTERDAY).
QString threadCaption(const Conversation& conversation, const Clock& clock);
// Today, Yesterday, the weekday within a week, else 5 Mar. Counted in calendar days of the
// clock's zone, so a day of 23 or 25 hours is still one day.
QString relativeDay(const QDateTime& instant, const Clock& clock);
// What an intent row says: what waits for the user, what the assistant is doing, or the last
// message.
QString intentStatusLine(const Conversation& conversation);
// The web links of a text, in order of first appearance, each once.
QList<QUrl> linksIn(const QString& text);
// A link's host without a leading "www.".
QString linkLabel(const QUrl& link);

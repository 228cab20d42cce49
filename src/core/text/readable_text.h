#pragma once

#include <QString>
#include <QStringList>

#include "core/text/readable_detail.h"

class Clock;

// The text humaniser: service text (assistant replies, tool results, error messages) often holds
// the remains of machine output — JSON whole or cut off, "key": value lines, internal ids, tool
// slugs. These functions turn it into lines a person can read. They never fail and keep no
// state; text that needs no change comes back as the very same string.
//
// Dates found inside values are written in the local time of `clock` (the system zone when none
// is given).

// The whole text made readable, keeping its line structure.
QString readableText(const QString& text, const Clock* clock = nullptr);
// readableText folded into one line, for titles, toasts and error sentences.
QString readableTitle(const QString& text, const Clock* clock = nullptr);
// One prose line cleaned, for callers that already hold a single line.
QString readableLine(const QString& text, const Clock* clock = nullptr);
// The text as plain lines and labelled rows, for detail views.
ReadableDetail readableDetail(const QString& text, const Clock* clock = nullptr);
// Assistant Markdown with JSON turned into bullet lists; other code fences stay as they are.
QString readableMarkdown(const QString& text, const Clock* clock = nullptr);

// The label people see for a service key: "startDateTime" reads "When", "upi_id" "UPI ID".
QString humanizeKey(const QString& key);
// Keys that only the machinery cares about (ids, cursors, tokens) and that are never shown.
bool isPlumbingKey(const QString& key);
// Keys naming a booking, payment or similar reference, whose value is shown whole.
bool isReferenceKey(const QString& key);
// The display name of a connected-app toolkit slug: "googlecalendar" reads "Google Calendar".
QString toolkitName(const QString& toolkit);

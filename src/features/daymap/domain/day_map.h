#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <optional>

#include "core/utils/json_types.h"

// What a day's entry is; anything unknown reads as an event.
enum class DayItemKind { event, routine, free };
// How firm an entry is; anything unknown reads as fixed.
enum class DayCertainty { fixed, flexible, tentative };

DayItemKind parseDayItemKind(const std::optional<QString>& wire);
DayCertainty parseDayCertainty(const std::optional<QString>& wire);

// One entry of a day: a timed event, a routine or a free stretch.
struct DayItem {
  DayItemKind kind = DayItemKind::event;
  QString title;  // never empty
  QDateTime start;
  QDateTime end;  // never before start; equal to it for a point in time
  std::optional<QString> location;
  std::optional<QString> source;
  DayCertainty certainty = DayCertainty::fixed;

  bool operator==(const DayItem&) const = default;

  // None for an entry without a readable start, or a non-free one without a title. Times without
  // a zone are read in `zone`.
  static std::optional<DayItem> tryParse(const Json& object, const QTimeZone& zone);
};

// One day of the user as the service composes it.
struct DayMap {
  QString summary;
  QList<DayItem> items;  // earliest start first
  bool calendarConnected = true;

  bool operator==(const DayMap&) const = default;

  // Anything that is not an object reads as an empty day. The record keeps no date of its own:
  // whoever asked knows the day.
  static DayMap fromJson(const Json& reply, const QTimeZone& zone);
};

// "YYYY-MM-DD" of a calendar date, the year padded to four digits.
QString isoDate(const QDate& day);

#pragma once

#include <qcoro/qcorotask.h>

#include <QDate>

#include "core/di/async_value.h"
#include "core/di/provider_container.h"
#include "features/daymap/domain/day_map.h"

// Today's local date, for everything the day map measures from today. It is read from the clock
// whenever the day map opens and again at each local midnight while it is shown, so a window
// left open overnight does not go on calling yesterday "Today".
class DayMapTodayNotifier final : public Notifier<QDate> {
  Q_OBJECT
 public:
  explicit DayMapTodayNotifier(Ref& ref);

  // Reads the date from the clock; publishes when it moved on.
  void readNow();

 private:
  Ref& ref_;
};

extern const NotifierProvider<DayMapTodayNotifier> dayMapTodayProvider;

// The day on screen. It starts at today and lives while a day map shows it, so each visit starts
// again at today.
using DayMapDateNotifier = ValueNotifier<QDate>;
extern const NotifierProvider<DayMapDateNotifier> dayMapDateProvider;

// One day's map, fetched when first watched (and anew for another user).
class DayMapNotifier final : public AsyncNotifier<DayMap> {
  Q_OBJECT
 public:
  DayMapNotifier(Ref& ref, QDate day);

  // Fetches the day again, keeping what is shown until the answer arrives; completes then. A
  // failure over a shown map keeps the map.
  QCoro::Task<> refresh();

 private:
  Ref& ref_;
  QDate day_;
};

extern const NotifierFamily<DayMapNotifier, QDate> dayMapProvider;

#pragma once

#include <qcoro/qcorotask.h>

#include <QDate>
#include <QWidget>
#include <vector>

#include "core/di/provider_container.h"
#include "core/navigation/screen_registry.h"
#include "core/utils/clock.h"

class QScrollArea;
class QVBoxLayout;
class StyledText;

// Whole days from today's calendar date to the day's: 1 for tomorrow, -1 for yesterday.
int dayOffset(QDate day, QDate today);
// "Today, Sunday 13 December", "Tomorrow, …", "Yesterday, …", or for any other day "Tuesday 15
// December".
QString dayTitle(QDate day, QDate today);

// One day of the day map (route "/day-map") as a timeline, moving between days and telling the
// assistant about something that is happening. Today is read from the clock when the screen
// opens and again at each local midnight while it is there: the day shown stays, and its title
// follows ("Today, …" becomes "Yesterday, …"). F5 and the refresh button reload the day.
class DayMapScreen : public QWidget {
  Q_OBJECT
 public:
  static constexpr auto kEmptySummary =
      "Nothing fixed yet. Tell Brivo what's happening and it will keep track.";
  static constexpr int kBottomRoom = 88;

  explicit DayMapScreen(ProviderContainer& container, QWidget* parent = nullptr);

  QDate shownDay() const;
  QDate today() const;
  void showDay(QDate day);
  void step(int days);
  void jump(int offset);
  QCoro::Task<> chooseDate();
  QCoro::Task<> addToDay();
  QCoro::Task<> refresh();

  // The picker's range: 1 January of last year to 1 January of the year after next.
  static std::pair<QDate, QDate> pickerRange(QDate today);

  StyledText* titleText() const { return title_; }
  // "loading", "error", "timed" or "empty".
  QString shownState() const { return shown_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void renderDay();
  void renderContent();
  void watchDay();
  void armMidnight();

  ProviderContainer& container_;
  QScrollArea* scroll_;
  StyledText* title_;
  QList<StyledText*> jumps_;
  QVBoxLayout* contentSlot_;
  QWidget* content_ = nullptr;
  QWidget* floating_;
  QString shown_;
  QDate watched_;
  Subscription day_;
  TimerHandle midnight_;
  std::vector<Subscription> subscriptions_;
};

void registerDayMapScreens(ScreenRegistry& registry);

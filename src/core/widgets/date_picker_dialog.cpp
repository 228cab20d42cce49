/*
 * Lets the user pick a day within a range on a month calendar. The constructor builds the card and
 * limits the calendar; OK and activating a day both go to submit(), which answers with the
 * selected date. The two free functions open it with a callback or as a task.
 */
#include "core/widgets/date_picker_dialog.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QLocale>
#include <QVBoxLayout>
#include <algorithm>

#include "core/widgets/dialog_parts.h"
#include "core/widgets/dialogs.h"

DatePickerDialog::DatePickerDialog(QWidget* window, QDate initial, QDate first, QDate last,
                                   Done done)
    : AnswerDialog(window, std::move(done)) {
  setObjectName(QStringLiteral("date-picker"));
  auto* column = dialogColumn(panel_, QStringLiteral("Select date"));
  column->addSpacing(16);
  calendar_ = new QCalendarWidget(panel_);
  calendar_->setObjectName(QStringLiteral("date-calendar"));
  // Month and day names stay English whatever the system language, to match the dialog's own
  // texts.
  calendar_->setLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
  calendar_->setFirstDayOfWeek(Qt::Monday);
  calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  calendar_->setGridVisible(false);
  calendar_->setDateRange(first, last);
  // With a range of 10 to 20 March, 5 March becomes the 10th. std::clamp requires that first is
  // not after last.
  calendar_->setSelectedDate(std::clamp(initial, first, last));
  calendar_->setMinimumHeight(240);
  column->addWidget(calendar_);
  column->addSpacing(16);

  ok_ = addActions(column, QStringLiteral("OK"), QStringLiteral("dialog-confirm"));
  connect(ok_, &QAbstractButton::clicked, this, &DatePickerDialog::submit);
  // Qt emits this for a double-click and for Enter. The day is already selected by then, so its
  // argument is dropped.
  connect(calendar_, &QCalendarWidget::activated, this, [this] { submit(); });
  QWidget::show();
  // With focus on the calendar, the arrow keys move the day at once.
  calendar_->setFocus(Qt::PopupFocusReason);
}

void DatePickerDialog::submit() { answer(calendar_->selectedDate()); }

DatePickerDialog* openDatePicker(QWidget* context, QDate initial, QDate first, QDate last,
                                 std::function<void(std::optional<QDate>)> done) {
  return openAnswerDialog<DatePickerDialog>(context, std::move(done), initial, first, last);
}

QCoro::Task<std::optional<QDate>> pickDate(QWidget* context, QDate initial, QDate first,
                                           QDate last) {
  // Not a coroutine itself: it hands on the task it gets.
  return awaitAnswerDialog<DatePickerDialog>(context, initial, first, last);
}

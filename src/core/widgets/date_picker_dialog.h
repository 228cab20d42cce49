#pragma once

#include <qcoro/qcorotask.h>

#include <QDate>
#include <functional>
#include <optional>

#include "core/widgets/answer_dialog.h"

class QAbstractButton;
class QCalendarWidget;

// A modal choice of a day between two dates, on a month calendar, then "Cancel" and "OK".
// Double-clicking a day chooses it too; closing the dialog any other way is no choice.
class DatePickerDialog : public AnswerDialog<QDate> {
  Q_OBJECT
 public:
  // The calendar opens on initial, brought inside [first, last] when it lies outside.
  DatePickerDialog(QWidget* window, QDate initial, QDate first, QDate last, Done done);

  QCalendarWidget* calendar() const { return calendar_; }
  QAbstractButton* okButton() const { return ok_; }

  // Chooses the day shown ("OK").
  void submit();

 private:
  QCalendarWidget* calendar_;
  QAbstractButton* ok_;
};

// Opens the dialog over the context's window; without a window the answer is no choice at once.
DatePickerDialog* openDatePicker(QWidget* context, QDate initial, QDate first, QDate last,
                                 std::function<void(std::optional<QDate>)> done);
// The chosen day, or nothing when the picker was closed without one.
QCoro::Task<std::optional<QDate>> pickDate(QWidget* context, QDate initial, QDate first,
                                           QDate last);

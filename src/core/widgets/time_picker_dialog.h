#pragma once

#include <qcoro/qcorotask.h>

#include <QTime>
#include <functional>
#include <optional>

#include "core/widgets/answer_dialog.h"

class QAbstractButton;
class QLineEdit;
class SegmentedPills;

// A modal choice of a time of day: the hour and the minute (stepped with their arrows, the wheel
// or the arrow keys, or typed) and AM or PM, then "Cancel" and "OK". Closing it any other way is
// no choice.
class TimePickerDialog : public AnswerDialog<QTime> {
  Q_OBJECT
 public:
  TimePickerDialog(QWidget* window, QTime initial, Done done);

  QTime time() const;
  void setTime(QTime time);
  QLineEdit* hourField() const { return hour_; }
  QLineEdit* minuteField() const { return minute_; }
  QAbstractButton* okButton() const { return ok_; }

  // Chooses the time shown ("OK").
  void submit();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void step(QLineEdit* field, int delta);
  void display(QTime time);

  QLineEdit* hour_;
  QLineEdit* minute_;
  SegmentedPills* half_;
  QAbstractButton* ok_;
};

// Opens the picker over the context's window and reports the answer through done. Without a
// window the answer is no choice at once.
TimePickerDialog* openTimePicker(QWidget* context, QTime initial,
                                 std::function<void(std::optional<QTime>)> done);
// The same as a coroutine: the chosen time, or nothing when the picker was closed without one.
QCoro::Task<std::optional<QTime>> pickTime(QWidget* context, QTime initial);

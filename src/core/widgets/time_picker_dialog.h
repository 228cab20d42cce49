#pragma once

#include <qcoro/qcorotask.h>

#include <QTime>
#include <functional>
#include <optional>

#include "core/widgets/modal_overlay.h"

class QAbstractButton;
class QLineEdit;
class SegmentedPills;

// A modal choice of a time of day: the hour and the minute (stepped with their arrows, the wheel
// or the arrow keys, or typed) and AM or PM, then "Cancel" and "OK". Closing it any other way is
// no choice.
class TimePickerDialog : public ModalOverlay {
  Q_OBJECT
 public:
  TimePickerDialog(QWidget* window, QTime initial, std::function<void(std::optional<QTime>)> done);
  ~TimePickerDialog() override;

  QTime time() const;
  void setTime(QTime time);
  QLineEdit* hourField() const { return hour_; }
  QLineEdit* minuteField() const { return minute_; }
  QAbstractButton* okButton() const { return ok_; }
  QAbstractButton* cancelButton() const { return cancel_; }

  // Chooses the time shown ("OK").
  void submit();

 protected:
  QWidget* panel() const override { return panel_; }
  void layoutPanel() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void step(QLineEdit* field, int delta);
  void display(QTime time);

  QWidget* panel_;
  QLineEdit* hour_;
  QLineEdit* minute_;
  SegmentedPills* half_;
  QAbstractButton* cancel_;
  QAbstractButton* ok_;
  std::function<void(std::optional<QTime>)> done_;
};

// Opens the picker over the context's window and reports the answer through done. Without a
// window the answer is no choice at once.
TimePickerDialog* openTimePicker(QWidget* context, QTime initial,
                                 std::function<void(std::optional<QTime>)> done);
// The same as a coroutine: the chosen time, or nothing when the picker was closed without one.
QCoro::Task<std::optional<QTime>> pickTime(QWidget* context, QTime initial);

#pragma once

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

class QLineEdit;
class PillButton;

// The device contacts to pick one number from. Completes with the contact's name and that number,
// or none when the sheet is closed without a choice. Where the address book cannot be read (as on
// this desktop) the sheet says so, and the number can be typed instead.
QCoro::Task<std::optional<std::pair<QString, QString>>> showContactPickerSheet(QWidget* context);

// The answer input of a step that asks for a phone number: tell it in words ("My cook is Tavni,
// her number is…"), which the service reads into a name and a number, or pick a device contact.
// Either way one line goes up, the name, ": " and the number; told words the service cannot read
// go up as they are. One answer at a time: both ways rest while the card's answer is on its way or
// the words are being read.
class ContactStepField final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kShortest = 3;  // fewer characters say nothing worth reading

  ContactStepField(std::function<void(QString)> onAnswer, bool busy, QWidget* parent = nullptr);

  QLineEdit* field() const { return field_; }
  bool parsing() const { return parsing_; }
  // Sends the told words (nothing when too short, busy or already reading).
  void tell();
  void pick();

 protected:
  bool event(QEvent* event) override;

 private:
  void sync();
  void answer(const QString& text);

  std::function<void(QString)> onAnswer_;
  bool busy_;
  bool parsing_ = false;
  QLineEdit* field_;
  PillButton* send_;
  PillButton* pick_;
};

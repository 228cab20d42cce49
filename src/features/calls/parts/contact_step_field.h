#pragma once

#include <QPointer>
#include <QWidget>

class PillButton;
class ProviderContainer;
class TellBrivoBox;

// The answer input of a step that asks for a phone number: tell it in words ("My cook is Tavni,
// her number is…"), which the service reads into a name and a number, or pick a device contact.
// Either way one line goes up (answered), the name, ": " and the number; told words the service
// cannot read go up as they are. One answer at a time: both ways rest while the card's answer is on
// its way or the words are being read. Without a container the words are sent with the send button
// alone.
class ContactStepField final : public QWidget {
  Q_OBJECT
 public:
  explicit ContactStepField(bool busy, ProviderContainer* container = nullptr,
                            QWidget* parent = nullptr);

  TellBrivoBox* tellBox() const { return tell_; }
  bool parsing() const { return parsing_; }
  // Sends the told words (nothing when too short, busy or already reading).
  void tell(const QString& text);
  void pick();

 signals:
  void answered(const QString& answer);

 private:
  void sync();

  bool busy_;
  bool parsing_ = false;
  ProviderContainer* container_;
  TellBrivoBox* tell_;
  PillButton* pick_;
};

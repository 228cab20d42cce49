#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QTime>
#include <QWidget>
#include <optional>

#include "features/connections/domain/connection.h"

class BrivoField;
class CheckRow;
class ClockAnimation;
class FieldLabel;
class PillDropdown;
class TextAction;
class TimeField;

// The nine less common texts of a connection, each in its field: role, services, instructions,
// language, address, location, contact person, hours and contact times. The texts live in the
// fields until the form takes its draft.
struct PreferenceControllers {
  BrivoField* role = nullptr;
  BrivoField* services = nullptr;
  BrivoField* instructions = nullptr;
  BrivoField* language = nullptr;
  BrivoField* address = nullptr;
  BrivoField* location = nullptr;
  BrivoField* contactPerson = nullptr;
  BrivoField* hours = nullptr;
  BrivoField* contactTimes = nullptr;

  // In the order above.
  QList<BrivoField*> all() const;
  // Each field takes the draft's text of the same name.
  void fill(const ConnectionDraft& draft) const;
  // The draft with the nine texts as typed.
  ConnectionDraft readInto(ConnectionDraft draft) const;
};

// "HH:MM" read as a time of day; nothing for any other text.
std::optional<QTime> parseQuietTime(const QString& text);
// A time as "HH:MM" (07:05).
QString quietTimeText(QTime time);

// The collapsible "Preferences & private notes" section of the connection form. It edits the
// form's texts in place and reports every choice (channel, quiet hours, opted out) to the form,
// which shows it back through the setters and saves it with the connection.
class ConnectionPreferences : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    bool business = false;
    ConnectionChannel channel = ConnectionChannel::whatsapp;
    QString quietStart;
    QString quietEnd;
    bool optedOut = false;
    bool startsOpen = false;
  };

  explicit ConnectionPreferences(Options options, QWidget* parent = nullptr);

  const PreferenceControllers& controllers() const { return controllers_; }
  bool isOpen() const { return open_; }
  // Flips the section (what the header does).
  void toggle();
  // Takes the open state anew from the rule, as a section built afresh would.
  void restart(bool startsOpen);

  void setBusiness(bool business);
  void setChannel(ConnectionChannel channel);
  void setQuietHours(const QString& start, const QString& end);
  void setOptedOut(bool optedOut);

  // Asks for the start or the end of the quiet hours, from the current text or 22:00 / 07:00.
  QCoro::Task<> pickQuietTime(bool start);

  TimeField* startField() const { return start_; }
  TimeField* endField() const { return end_; }
  TextAction* clearButton() const { return clear_; }
  // The icon's turn now, 0 (a plus) to 1 (an eighth of a turn: a cross).
  qreal turn() const;

 signals:
  void channelChosen(ConnectionChannel channel);
  void quietHoursChosen(const QString& start, const QString& end);
  void optedOutChosen(bool optedOut);

 private:
  class Header;
  void sync();

  Options options_;
  PreferenceControllers controllers_;
  bool open_ = false;
  Header* header_;
  QWidget* body_;
  QList<QWidget*> businessOnly_;
  PillDropdown* channel_ = nullptr;
  QWidget* channelSlot_;
  TimeField* start_;
  TimeField* end_;
  TextAction* clear_;
  CheckRow* optedOut_;
  ClockAnimation* spin_;
};

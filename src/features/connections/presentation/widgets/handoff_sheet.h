#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <optional>

#include "features/connections/domain/connection.h"

class BrivoField;
class BrivoSheet;
class PillButton;

// Where the user checks the words before another app (WhatsApp, the SMS app, the phone) opens
// with them. Brivo never sends: the open button closes the sheet with the message trimmed (the
// empty text for a call), and the caller opens the link.
class HandoffSheet : public QWidget {
  Q_OBJECT
 public:
  HandoffSheet(BrivoSheet& sheet, ConnectionChannel channel, const Connection& connection,
               const QString& startingText, QWidget* parent = nullptr);

  static QString titleFor(ConnectionChannel channel, const Connection& connection);
  static QString openLabel(ConnectionChannel channel);
  static QString noteFor(ConnectionChannel channel);

  BrivoField* messageField() const { return message_; }  // none for a call
  PillButton* openButton() const { return open_; }
  // What the open button closes the sheet with.
  QString result() const;
  void openNow();

 private:
  BrivoSheet* sheet_;
  ConnectionChannel channel_;
  BrivoField* message_ = nullptr;
  PillButton* open_;
};

// The sheet's result: the message to send, the empty text for a call, or none when dismissed.
QCoro::Task<std::optional<QString>> showHandoffSheet(QWidget* context, ConnectionChannel channel,
                                                     Connection connection, QString startingText);

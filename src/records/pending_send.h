#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "core/utils/json_types.h"

// Where a pending send stands. sent, stopped and failed are over; from stopped and failed the
// user may send it again.
enum class SendState { waiting, sending, sent, stopped, failed };

QString wireName(SendState state);
// The value whose name is the text, exactly; waiting for none or anything else.
SendState sendStateNamed(const std::optional<QString>& wire);
bool isTerminal(SendState state);

// A message the assistant sends for the user through a connected app once the service's
// countdown ends, unless the user stops it first.
struct PendingSend {
  QString id;
  QDateTime at;        // when it goes out
  qint64 seconds = 0;  // the countdown's full length; 0: no bar can be drawn
  QString to;          // the recipient as the user reads it
  QString text;
  SendState state = SendState::waiting;
  std::optional<QString> note;  // the service's explanation after a failure
  QString app;                  // the sending app's display name
  QString toolkit;              // its catalogue slug; empty: no logo
  QString doing;
  QString done;
  QString stopped;
  QString failed;
  QString now;    // the send-now button
  QString again;  // the send-again button

  // None unless the value is an object with a non-empty id and a readable time. Display texts
  // the service left out take their defaults.
  static std::optional<PendingSend> parse(const Json& value);
  Json toJson() const;

  bool operator==(const PendingSend&) const = default;
};

size_t qHash(const PendingSend& send, size_t seed = 0);

#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "core/utils/json_types.h"

// The last call the assistant answered for the user.
struct AnsweredCall {
  QDateTime at;
  std::optional<QString> caller;

  static AnsweredCall fromJson(const Json& json);
  bool operator==(const AnsweredCall&) const = default;
};

// The user's call-forwarding set-up as the service reports it; every field none is the empty
// set-up (a user who never set it up).
struct ForwardSetup {
  std::optional<QString> phone;      // the user's own mobile number, as saved
  std::optional<QString> line;       // the assistant's line calls are forwarded to
  std::optional<QString> suggested;  // a number the service proposes as the user's own
  std::optional<AnsweredCall> lastAnswered;
  std::optional<qint64> ringSeconds;  // how long the phone rings before forwarding

  static ForwardSetup fromJson(const Json& json);
  // The set-up with the number saved: the suggestion is spent.
  ForwardSetup withPhone(const QString& number) const;
  bool operator==(const ForwardSetup&) const = default;
};

// The network's control strings for forwarding unanswered calls: register it with a ring time,
// erase every conditional forwarding, and ask where unanswered calls go.
struct ForwardCodes {
  QString turnOn;
  QString turnOff;
  QString check;
  bool operator==(const ForwardCodes&) const = default;
};

inline constexpr auto kTurnOffCode = "##002#";
inline constexpr auto kCheckCode = "*#61#";

// The ring time: the given seconds when they lie in 5..30 and are a multiple of 5, else 20.
qint64 forwardRingSeconds(std::optional<qint64> ringSeconds);
// The national form of a number: its last 10 digits (all of them when fewer) after a 0.
QString nationalNumber(const QString& text);
ForwardCodes forwardCodes(const QString& line, std::optional<qint64> ringSeconds);
// The code without blanks and hyphens, as a keypad takes it.
QString plainCode(const QString& code);

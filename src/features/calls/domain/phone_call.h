#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/utils/json_types.h"

// Who started a call: the assistant answered one made to the user, or called out.
enum class CallDirection { inbound, outbound };
// Exactly "inbound" is inbound; anything else (none included) is outbound.
CallDirection callDirectionNamed(const std::optional<QString>& wire);

// Who said a turn of the transcript.
enum class CallSpeaker { brivo, caller };

// Where a call stands, in this order. The last three are finished, the others running.
enum class CallPhase { placing, ringing, live, done, missed, failed };

// The phase of the service's status word (compared exactly); a word it does not know is done
// for a call with an end time and live for one without.
CallPhase callPhaseOf(const QString& status, bool ended);
bool isFinished(CallPhase phase);

// The longest a call can last. A length, or a time within a call, beyond it (or as far below
// zero) reads as none: no call lasts a week, and a number of that size overflows what is worked
// out from it (a length in milliseconds, a turn's estimated time).
inline constexpr qint64 kMaxCallSeconds = 7 * 24 * 60 * 60;

// One turn of what was said.
struct CallTurn {
  CallSpeaker speaker = CallSpeaker::caller;
  QString text;
  std::optional<qint64> at;  // seconds from the start of the call

  static CallTurn fromJson(const Json& json);
  bool operator==(const CallTurn&) const = default;
};

// A question the assistant asks the user after a call; only open ones are offered.
struct PostCallQuestion {
  QString id;
  QString question;
  QStringList options;
  bool open = false;

  static PostCallQuestion fromJson(const Json& json);
  bool operator==(const PostCallQuestion&) const = default;
};

// One phone call the assistant placed or answered for the user.
struct PhoneCall {
  QString id;
  CallDirection direction = CallDirection::outbound;
  QString to;          // the number the call went to
  QString callerName;  // the other party's name; may be blank
  std::optional<QString> note;
  QString status;  // the service's word, unchanged
  std::optional<QString> summary;
  std::optional<qint64> durationSeconds;
  bool hasRecording = false;
  std::optional<QString> conversationId;
  std::optional<QString> pendingQuestion;  // the assistant waits on the user during the call
  QDateTime startedAt;
  std::optional<QDateTime> endedAt;
  // None (not sent) differs from empty: an update without one keeps what was held.
  std::optional<QList<CallTurn>> transcript;
  QList<PostCallQuestion> questions;

  // Every field falls back, so any object gives a call; anything else is a FormatError.
  static PhoneCall fromJson(const Json& json);

  CallPhase phase() const { return callPhaseOf(status, endedAt.has_value()); }
  bool isFinished() const { return ::isFinished(phase()); }
  // The live stream reports a deleted call with the status "deleted".
  bool isDeleted() const { return status == QLatin1String("deleted"); }
  // The call to hold after a live update: the update, keeping the held transcript and questions
  // when the update brings no transcript.
  PhoneCall updatedBy(const PhoneCall& update) const;

  // Compares what can change while a call is shown: id, status, summary, length, recording,
  // pending question, end, transcript and questions.
  bool operator==(const PhoneCall& other) const;
};

/*
 * Builds calls, transcript turns and after-call questions from JSON, and derives a call's phase
 * from its status word. PhoneCall::fromJson drives the reading and hands each nested entry to that
 * type's own fromJson. Times and lengths pass through roundedNumber, so later arithmetic meets
 * only bounded values. updatedBy then merges a newer copy into a held one, with the presence of a
 * transcript deciding which parts survive.
 */
#include "features/calls/domain/phone_call.h"

#include <cmath>

#include "core/utils/json.h"

namespace {

// A JSON number rounded to the nearest whole number, halves away from zero; none for anything
// else, and for a number beyond ±limit.
std::optional<qint64> roundedNumber(const Json& object, std::string_view key, qint64 limit) {
  const Json& value = readMember(object, key);
  if (!value.is_number()) return std::nullopt;
  if (value.is_number_float()) {
    // std::round takes halves away from zero.
    const double rounded = std::round(value.get<double>());
    // Both checks come before the cast, since converting an infinite or too large double to qint64
    // is undefined. With the limit of 604800, 12.5 gives 13 and 700000.0 gives none.
    if (!std::isfinite(rounded) || std::fabs(rounded) > double(limit)) return std::nullopt;
    return qint64(rounded);
  }
  // A whole number past what 64 bits hold reads as the fallback, which is out of range too.
  const qint64 whole = readInt(object, key, limit + 1);
  if (whole > limit || whole < -limit) return std::nullopt;
  return whole;
}

}  // namespace

CallDirection callDirectionNamed(const std::optional<QString>& wire) {
  return wire == QStringLiteral("inbound") ? CallDirection::inbound : CallDirection::outbound;
}

CallPhase callPhaseOf(const QString& status, bool ended) {
  static const struct {
    const char* word;
    CallPhase phase;
  } kPhases[] = {
      {"placing", CallPhase::placing},   {"queued", CallPhase::placing},
      {"initiated", CallPhase::placing}, {"ringing", CallPhase::ringing},
      {"in-progress", CallPhase::live},  {"call-disconnected", CallPhase::live},
      {"completed", CallPhase::done},    {"no-answer", CallPhase::missed},
      {"busy", CallPhase::missed},       {"failed", CallPhase::failed},
      {"canceled", CallPhase::failed},   {"stopped", CallPhase::failed},
      {"error", CallPhase::failed},      {"balance-low", CallPhase::failed},
  };
  // Several words share a phase: "in-progress" and "call-disconnected" are both live, "no-answer"
  // and "busy" both missed.
  for (const auto& [word, phase] : kPhases)
    if (status == QLatin1String(word)) return phase;
  // "deleted" is not in the table, so a deleted call gets its phase from its end time; isDeleted
  // has to be asked separately.
  return ended ? CallPhase::done : CallPhase::live;
}

bool isFinished(CallPhase phase) {
  return phase == CallPhase::done || phase == CallPhase::missed || phase == CallPhase::failed;
}

CallTurn CallTurn::fromJson(const Json& json) {
  CallTurn turn;
  // A missing role, or one other than "assistant", counts as the caller.
  turn.speaker = readStringOrNull(json, "role") == QStringLiteral("assistant")
                     ? CallSpeaker::brivo
                     : CallSpeaker::caller;
  turn.text = readString(json, "text");
  turn.at = roundedNumber(json, "at", kMaxCallSeconds);
  return turn;
}

PostCallQuestion PostCallQuestion::fromJson(const Json& json) {
  PostCallQuestion q;
  q.id = readString(json, "id");
  q.question = readString(json, "question");
  q.options = readStringListOrNull(json, "options").value_or(QStringList());
  q.open = readBool(json, "open");
  return q;
}

PhoneCall PhoneCall::fromJson(const Json& value) {
  const Json& json = asJson(value);
  PhoneCall call;
  call.id = readString(json, "id");
  call.direction = callDirectionNamed(readStringOrNull(json, "direction"));
  call.to = readString(json, "to");
  call.callerName = readString(json, "callerName");
  call.note = readStringOrNull(json, "note");
  call.status = readString(json, "status");
  call.summary = readStringOrNull(json, "summary");
  call.durationSeconds = roundedNumber(json, "durationSeconds", kMaxCallSeconds);
  call.hasRecording = readBool(json, "hasRecording");
  call.conversationId = readStringOrNull(json, "conversationId");
  call.pendingQuestion = readStringOrNull(json, "pendingQuestion");
  call.startedAt = readDate(json, "startedAt", QTimeZone::utc());
  call.endedAt = readDateOrNull(json, "endedAt", QTimeZone::utc());
  // A null or non-array transcript stays none, which updatedBy takes as not sent. An empty array
  // gives an empty list, which does replace the held one.
  if (const auto it = json.find("transcript"); it != json.end() && it->is_array()) {
    QList<CallTurn> turns;
    for (const Json& turn : asJsonList(*it)) turns.append(CallTurn::fromJson(turn));
    call.transcript = std::move(turns);
  }
  // Questions have no such "not sent" state: a missing member and an empty list look the same
  // afterwards, so updatedBy goes by the transcript alone.
  if (const auto it = json.find("questions"); it != json.end())
    for (const Json& question : asJsonList(*it))
      call.questions.append(PostCallQuestion::fromJson(question));
  return call;
}

PhoneCall PhoneCall::updatedBy(const PhoneCall& update) const {
  // An update with a transcript wins whole, so its questions replace the held ones even when it
  // has none.
  if (update.transcript) return update;
  PhoneCall next = update;
  next.transcript = transcript;
  next.questions = questions;
  return next;
}

bool PhoneCall::operator==(const PhoneCall& other) const {
  // Fields left out, such as note, callerName and startedAt, can differ while the calls still
  // compare equal.
  return id == other.id && status == other.status && summary == other.summary &&
         durationSeconds == other.durationSeconds && hasRecording == other.hasRecording &&
         pendingQuestion == other.pendingQuestion && endedAt == other.endedAt &&
         transcript == other.transcript && questions == other.questions;
}

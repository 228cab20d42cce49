/*
 * Converts a pending send from JSON and back, and hashes it for hash containers. parse gives
 * nothing for a value without a usable id or time, and fills other absent fields with defaults.
 * toJson writes those filled texts out, so its output no longer tells which of them the service
 * had left out. Both directions share wireName for the state.
 */
#include "records/pending_send.h"

#include <QHashFunctions>

#include "core/utils/json.h"

QString wireName(SendState state) {
  switch (state) {
    case SendState::sending:
      return QStringLiteral("sending");
    case SendState::sent:
      return QStringLiteral("sent");
    case SendState::stopped:
      return QStringLiteral("stopped");
    case SendState::failed:
      return QStringLiteral("failed");
    case SendState::waiting:
      break;
  }
  return QStringLiteral("waiting");
}

SendState sendStateNamed(const std::optional<QString>& wire) {
  if (!wire) return SendState::waiting;
  // waiting is absent from the list because it is the fallback. A state added to the enum must be
  // added here as well as to wireName, or its own name reads back as waiting.
  for (SendState s : {SendState::sending, SendState::sent, SendState::stopped, SendState::failed})
    if (*wire == wireName(s)) return s;
  return SendState::waiting;
}

bool isTerminal(SendState state) {
  return state == SendState::sent || state == SendState::stopped || state == SendState::failed;
}

std::optional<PendingSend> PendingSend::parse(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  PendingSend s;
  s.id = readString(value, "id");
  if (s.id.isEmpty()) return std::nullopt;
  const std::optional<QDateTime> at = readDateOrNull(value, "at", QTimeZone::utc());
  if (!at) return std::nullopt;
  s.at = *at;
  // Read as every integer is: a text holding a number counts, anything unreadable is 0.
  s.seconds = readInt(value, "seconds");
  s.to = readString(value, "to");
  s.text = readString(value, "text");
  s.state = sendStateNamed(readStringOrNull(value, "state"));
  s.note = readStringOrNull(value, "note");
  s.app = readString(value, "app");
  s.toolkit = readString(value, "toolkit");
  // The recipient must already be read here, since two defaults are built from it: with "Asha" in
  // to and no "doing", the text is "Sending to Asha".
  s.doing = readStringOrNull(value, "doing").value_or(QStringLiteral("Sending to ") + s.to);
  s.done = readStringOrNull(value, "done").value_or(QStringLiteral("Sent to ") + s.to);
  s.stopped = readStringOrNull(value, "stopped").value_or(QStringLiteral("Stopped, not sent"));
  s.failed = readStringOrNull(value, "failed").value_or(QStringLiteral("Not sent"));
  s.now = readStringOrNull(value, "now").value_or(QStringLiteral("Send now"));
  s.again = readStringOrNull(value, "again").value_or(QStringLiteral("Send again"));
  return s;
}

Json PendingSend::toJson() const {
  Json out = Json::object();
  out["id"] = toStd(id);
  out["at"] = toStd(iso(at));
  out["seconds"] = seconds;
  out["to"] = toStd(to);
  out["text"] = toStd(text);
  out["state"] = toStd(wireName(state));
  // Left out when there is none, so that no note and an empty note stay distinct in the output.
  if (note) out["note"] = toStd(*note);
  out["app"] = toStd(app);
  out["toolkit"] = toStd(toolkit);
  out["doing"] = toStd(doing);
  out["done"] = toStd(done);
  out["stopped"] = toStd(stopped);
  out["failed"] = toStd(failed);
  out["now"] = toStd(now);
  out["again"] = toStd(again);
  return out;
}

size_t qHash(const PendingSend& s, size_t seed) {
  // The time goes in as its instant because QDateTime equality compares instants: equal times in
  // different zones must hash alike.
  seed = qHashMulti(seed, s.id, s.at.toMSecsSinceEpoch(), s.seconds, s.to, s.text, int(s.state));
  seed = s.note ? qHashMulti(seed, true, *s.note) : qHash(false, seed);
  return qHashMulti(seed, s.app, s.toolkit, s.doing, s.done, s.stopped, s.failed, s.now, s.again);
}

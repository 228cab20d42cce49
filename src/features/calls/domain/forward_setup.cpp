/*
 * Turns JSON into a forwarding set-up, and a line with a ring time into the strings a phone dials.
 * Reading keeps ring times that no code carries, such as 7; forwardRingSeconds narrows them only
 * when forwardCodes builds its string. The functions share no state, and withPhone returns a
 * changed copy.
 */
#include "features/calls/domain/forward_setup.h"

#include <cmath>

#include "core/utils/json.h"

AnsweredCall AnsweredCall::fromJson(const Json& json) {
  return {readDate(json, "at", QTimeZone::utc()), readStringOrNull(json, "caller")};
}

ForwardSetup ForwardSetup::fromJson(const Json& json) {
  ForwardSetup setup;
  setup.phone = readStringOrNull(json, "phone");
  setup.line = readStringOrNull(json, "line");
  setup.suggested = readStringOrNull(json, "suggested");
  if (!json.is_object()) return setup;
  if (const auto it = json.find("lastAnswered"); it != json.end() && it->is_object())
    setup.lastAnswered = AnsweredCall::fromJson(*it);
  if (const auto it = json.find("ringSeconds"); it != json.end() && it->is_number()) {
    if (it->is_number_integer()) {
      setup.ringSeconds = readInt(json, "ringSeconds");
    } else {
      // Cut towards zero; a number past any ring time is no ring time.
      const double seconds = std::trunc(it->get<double>());
      // The range is checked before the cast, because a double that qint64 cannot hold has no
      // defined conversion: 12.9 gives 12, while 1e12 leaves the field none.
      if (std::isfinite(seconds) && std::fabs(seconds) < 1e9) setup.ringSeconds = qint64(seconds);
    }
  }
  return setup;
}

ForwardSetup ForwardSetup::withPhone(const QString& number) const {
  ForwardSetup next = *this;
  next.phone = number;
  next.suggested.reset();
  return next;
}

qint64 forwardRingSeconds(std::optional<qint64> ringSeconds) {
  if (ringSeconds && *ringSeconds >= 5 && *ringSeconds <= 30 && *ringSeconds % 5 == 0)
    return *ringSeconds;
  return 20;
}

QString nationalNumber(const QString& text) {
  QString digits;
  for (const QChar c : text)
    if (c >= u'0' && c <= u'9') digits.append(c);
  // 911234567890 becomes 01234567890; a text without digits gives just "0".
  if (digits.size() >= 10) digits = digits.right(10);
  return u'0' + digits;
}

ForwardCodes forwardCodes(const QString& line, std::optional<qint64> ringSeconds) {
  return {QStringLiteral("**61*") + nationalNumber(line) + QStringLiteral("**") +
              QString::number(forwardRingSeconds(ringSeconds)) + u'#',
          QString::fromLatin1(kTurnOffCode), QString::fromLatin1(kCheckCode)};
}

QString plainCode(const QString& code) {
  QString plain;
  for (const QChar c : code)
    if (!c.isSpace() && c != u'-') plain.append(c);
  return plain;
}

/*
 * Converts a remote-browser frame to and from JSON, derives the path of its image and hashes it by
 * the same five fields that its equality compares.
 */
#include "features/browser/domain/browser_frame.h"

#include <QHashFunctions>
#include <cmath>

#include "core/network/url_encoding.h"
#include "core/utils/json.h"

BrowserFrame BrowserFrame::fromJson(const Json& json) {
  BrowserFrame frame;
  frame.frameId = readString(json, "frameId");
  frame.url = readString(json, "url");
  frame.at = readDateOrNull(json, "at", QTimeZone::utc());
  frame.taskId = readStringOrNull(json, "taskId");
  // A numeric text is not a step: the service sends numbers.
  if (json.is_object())
    if (const auto step = json.find("step"); step != json.end() && step->is_number())
      frame.step = readInt(json, "step");
  return frame;
}

Json BrowserFrame::toJson() const {
  Json out = Json::object();
  out["frameId"] = toStd(frameId);
  out["url"] = toStd(url);
  if (const auto when = isoOrNull(at))
    out["at"] = toStd(*when);
  else
    out["at"] = nullptr;
  if (taskId) out["taskId"] = toStd(*taskId);
  if (step) out["step"] = *step;
  return out;
}

QString BrowserFrame::imagePath() const {
  return QStringLiteral("/v1/browser/frames/") + encodePathComponent(frameId);
}

size_t qHash(const BrowserFrame& f, size_t seed) {
  seed = qHashMulti(seed, f.frameId, f.url);
  // Equal frames must hash alike. Date-times compare by instant, so the hash takes the
  // milliseconds since the epoch, which do not depend on the time zone. The true or false mixed in
  // separates a missing value from a present one, such as no step from step 0.
  seed = f.at ? qHashMulti(seed, true, f.at->toMSecsSinceEpoch()) : qHash(false, seed);
  seed = f.taskId ? qHashMulti(seed, true, *f.taskId) : qHash(false, seed);
  return f.step ? qHashMulti(seed, true, *f.step) : qHash(false, seed);
}

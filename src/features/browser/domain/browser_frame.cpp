#include "features/browser/domain/browser_frame.h"

#include <limits>

#include "core/utils/json.h"

BrowserFrame BrowserFrame::fromJson(const Json& json) {
  const Json& object = asJson(json);
  BrowserFrame frame;
  frame.frameId = readString(object, "frameId");
  frame.url = readString(object, "url");
  frame.at = readDateOrNull(object, "at");
  frame.taskId = readStringOrNull(object, "taskId");
  constexpr qint64 kUnread = std::numeric_limits<qint64>::min();
  if (const qint64 step = readInt(object, "step", kUnread); step != kUnread) frame.step = step;
  return frame;
}

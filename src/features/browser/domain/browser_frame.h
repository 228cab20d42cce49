#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "core/utils/json_types.h"

// One screenshot of the assistant's remote browser, as a "browser.frame" event announces it.
struct BrowserFrame {
  QString frameId;
  QString url;  // the page shown
  std::optional<QDateTime> at;
  std::optional<QString> taskId;
  std::optional<qint64> step;

  // Never fails: missing texts read as empty, and a step counts only when it is a number.
  static BrowserFrame fromJson(const Json& json);
  // frameId, url and at always (at as null when unknown); taskId and step when set.
  Json toJson() const;
  // "/v1/browser/frames/" and the id as one encoded path segment.
  QString imagePath() const;

  bool operator==(const BrowserFrame&) const = default;
};

size_t qHash(const BrowserFrame& frame, size_t seed = 0);

// How wide a frame is drawn: as wide as the window, the zoomable full page, or as stored (for
// payment QR codes, which must stay sharp).
enum class FrameWidth { screen, zoom, original };

#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "core/utils/json_types.h"

// One frame of the assistant's remote browser, as a "browser.frame" event announces it.
struct BrowserFrame {
  QString frameId;
  QString url;
  std::optional<QDateTime> at;
  std::optional<QString> taskId;
  std::optional<qint64> step;

  static BrowserFrame fromJson(const Json& json);
  bool operator==(const BrowserFrame&) const = default;
};

#pragma once

#include <QString>
#include <QStringView>
#include <optional>

#include "core/utils/json_types.h"

// One live event as the service sends it on the event stream.
struct AppEvent {
  qint64 seq = 0;
  QString type;
  std::optional<QString> conversationId;
  Json data = Json::object();  // always an object
  std::optional<QString> at;   // the service's time stamp, kept as sent

  // Never fails: missing or mistyped fields read as their defaults.
  static AppEvent fromJson(const Json& json);
  static AppEvent fromJson(Json&& json);
  // A frame's data: JSON text that must hold an object. Throws FormatError otherwise.
  static AppEvent fromFrameData(QStringView text);

  Json toJson() const;
  QString toString() const;
  bool operator==(const AppEvent&) const = default;
};

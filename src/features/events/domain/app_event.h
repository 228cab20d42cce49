#pragma once

#include <QString>
#include <QStringView>
#include <optional>

#include "core/utils/json.h"
#include "core/utils/json_types.h"

// A frame too large to read, of which not even the envelope could be made out.
class EventTooLarge : public FormatError {
 public:
  using FormatError::FormatError;
};

// One live event as the service sends it on the event stream. Its envelope is read once, when
// the event is; what its data means is read by the kind of event its type names (LiveEvent).
struct AppEvent {
  qint64 seq = 0;
  QString type;
  std::optional<QString> conversationId;  // the envelope's
  Json data = Json::object();             // always an object
  std::optional<QString> at;              // the service's time stamp, kept as sent
  // The conversation the event beats the pulse of: the envelope's id; else the data's `id` for
  // "conversation.updated" and the data's `conversationId` for every other type.
  std::optional<QString> subjectId;
  // The frame held more than a text from outside may (json_limits.h): `data` holds only the
  // data's fields that are not lists or objects (those read as null), enough to tell what the
  // event is about so that it can be reloaded.
  bool tooLarge = false;

  // Never fails: missing or mistyped fields read as their defaults.
  static AppEvent fromJson(const Json& json);
  static AppEvent fromJson(Json&& json);
  // A frame's data: JSON text that must hold an object. Throws FormatError otherwise, and
  // EventTooLarge when not even the outline of a text too large to read whole can be read.
  static AppEvent fromFrameData(QStringView text);

  Json toJson() const;
  QString toString() const;
  bool operator==(const AppEvent&) const = default;
};

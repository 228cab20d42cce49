#pragma once

#include <QString>
#include <QStringView>
#include <optional>

#include "core/utils/json_types.h"

// The kinds of live event the application knows; every other type is `other`.
enum class AppEventType {
  ready,
  conversationUpdated,
  conversationDeleted,
  messageCreated,
  messageUpdated,
  messageDelta,
  taskUpdated,
  taskStep,
  workspaceUpdated,
  workspaceStep,
  forYouUpdated,
  forYouInvites,
  callUpdated,
  browserFrame,
  appUpdated,
  accountsUpdated,
  notify,
  other,
};

AppEventType appEventTypeOf(QStringView type);

// One live event as the service sends it on the event stream. Its envelope is read once, when
// the event is: `kind` and `subjectId` come from the type, the envelope and the data.
struct AppEvent {
  qint64 seq = 0;
  QString type;
  AppEventType kind = AppEventType::other;
  std::optional<QString> conversationId;  // the envelope's
  Json data = Json::object();             // always an object
  std::optional<QString> at;              // the service's time stamp, kept as sent
  // The conversation the event beats the pulse of: the envelope's id; else the data's `id` for
  // "conversation.updated" and the data's `conversationId` for every other type.
  std::optional<QString> subjectId;

  // Never fails: missing or mistyped fields read as their defaults.
  static AppEvent fromJson(const Json& json);
  static AppEvent fromJson(Json&& json);
  // A frame's data: JSON text that must hold an object. Throws FormatError otherwise.
  static AppEvent fromFrameData(QStringView text);

  Json toJson() const;
  QString toString() const;
  bool operator==(const AppEvent&) const = default;
};

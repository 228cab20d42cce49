#pragma once

#include <QMap>
#include <QString>
#include <optional>

// The kinds of push the service sends, by the `kind` of its data.
enum class PushKind { needsYou, done, update, forYou, reminder, stopped, access, other };

struct PushKindInfo {
  const char* name;
  const char* wire;
  const char* channelId;  // the channel texts serve platforms with notification channels
  const char* channelName;
  const char* resource;
};
const PushKindInfo& infoOf(PushKind kind);
// "PushKind." followed by the value's name.
QString toString(PushKind kind);
PushKind pushKindFromWire(const std::optional<QString>& wire);

// The in-app location a push points to: its `route`, else its `link` (or `deeplink`) when the
// router knows it, else the thread of a well-formed `conversationId`; nothing otherwise.
std::optional<QString> pushLocation(const QMap<QString, QString>& data);

#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "core/utils/json_types.h"

// Whether the assistant is on a conversation, and whether it waits for the user.
enum class ConversationStatus { idle, working, waiting };

QString wireName(ConversationStatus status);
// The status of a wire string; anything unknown or missing is idle.
ConversationStatus conversationStatusNamed(const QString& wire);

// One conversation of the user, as the list and the drawer read it.
struct Conversation {
  QString id;
  QString title;  // may be blank
  ConversationStatus status = ConversationStatus::idle;
  std::optional<QString> lastMessage;
  QDateTime updatedAt;  // lists are ordered by it, newest first

  static Conversation fromJson(const Json& json);
  // The title, or "New chat" when it is blank.
  QString displayTitle() const;

  bool operator==(const Conversation&) const = default;
};

#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "core/utils/json_types.h"

// What a conversation is: a chat, a routine's run or a phone call.
enum class ConversationKind { chat, routine, call };
// Whether the assistant is on a conversation, and whether it waits for the user.
enum class ConversationStatus { idle, working, waiting };

QString wireName(ConversationKind kind);
QString wireName(ConversationStatus status);
// The value of a wire string, compared exactly; anything unknown or missing is chat.
ConversationKind conversationKindNamed(const QString& wire);
// Anything unknown or missing is idle.
ConversationStatus conversationStatusNamed(const QString& wire);

// One conversation of the user.
struct Conversation {
  QString id;
  QString title;  // may be blank
  ConversationKind kind = ConversationKind::chat;
  ConversationStatus status = ConversationStatus::idle;
  std::optional<QString> activity;     // what the assistant is doing while it works
  std::optional<QString> lastMessage;  // Markdown
  std::optional<QString> emoji;        // never blank
  std::optional<QString> category;     // a topic word such as "travel"; never blank
  qint64 needsYou = 0;                 // things waiting for the user; never negative
  std::optional<QString> callId;       // the phone call a call conversation belongs to
  QDateTime createdAt;
  QDateTime updatedAt;  // lists are ordered by it, newest first

  // Never fails: missing or mistyped values read as their defaults.
  static Conversation fromJson(const Json& json);
  // All twelve keys, none written as null.
  Json toJson() const;
  // The optimistic copy a send makes: working, with no activity line yet.
  Conversation markedWorking() const;

  // The title, or "New chat" when it is blank.
  QString displayTitle() const;
  bool isActive() const;
  // The service's emoji, else the one of the category.
  QString displayEmoji() const;
  // The emoji of a category word; the speech balloon for none or an unknown word.
  static QString categoryEmoji(const std::optional<QString>& category);

  bool operator==(const Conversation&) const = default;
};

size_t qHash(const Conversation& conversation, size_t seed = 0);

// The trimmed text of the key, or none when it is missing, null or blank.
std::optional<QString> readNonBlank(const Json& object, std::string_view key);

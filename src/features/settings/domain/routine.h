#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <optional>

#include "core/utils/json_types.h"

// An instruction the assistant carries out by itself on a weekly schedule, in its own chat.
struct Routine {
  QString id;
  QString name;
  QString instruction;
  QString schedule;  // five-field cron text (see cron_schedule.h)
  QString timezone;  // set by the service; the client never sends one
  bool enabled = true;
  std::optional<QString> conversationId;
  std::optional<QString> connectionId;  // the trusted person or place it was made for
  std::optional<QDateTime> lastRunAt;
  std::optional<QDateTime> nextRunAt;
  QDateTime createdAt;

  static Routine fromJson(const Json& json);
  // All eleven keys in field order, absent values as null.
  Json toJson() const;
  // A copy with the given fields changed; nothing given keeps the old value (so a conversation
  // id cannot be cleared this way).
  Routine copyWith(std::optional<QString> conversationId = std::nullopt,
                   std::optional<bool> enabled = std::nullopt) const;

  bool operator==(const Routine&) const = default;
};

size_t qHash(const Routine& routine, size_t seed = 0);

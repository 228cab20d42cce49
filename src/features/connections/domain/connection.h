#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "core/utils/json_types.h"
#include "features/settings/domain/routine.h"

// A trusted person (a cook, a driver, family) or a business or place (a studio, a clinic) that the
// assistant may reach or prepare messages for.
enum class ConnectionKind { person, business };
// "business" is a business; anything else, nothing included, a person.
ConnectionKind parseConnectionKind(const std::optional<QString>& wire);
QString wireOf(ConnectionKind kind);

// The way the user prefers to reach a connection.
enum class ConnectionChannel { whatsapp, call, sms };
// "call" and "sms" as they are; anything else, nothing and the empty text included, WhatsApp.
ConnectionChannel parseConnectionChannel(const std::optional<QString>& wire);
QString wireOf(ConnectionChannel channel);
// "WhatsApp", "Call", "SMS".
QString labelOf(ConnectionChannel channel);

// One entry of a connection's activity: a request given to the assistant, a message or call the
// user opened from here, or anything else.
enum class ActivityKind { request, handoff, note };

// The orders of the connections list.
enum class ConnectionSort { recent, frequent };
QString labelOf(ConnectionSort sort);

inline constexpr auto kOtherCategory = "Others";

// A change to a draft: every field given replaces the draft's, the others stay.
struct ConnectionDraftChange;

// The editable fields of a connection. Texts are held as typed and trimmed when sent.
struct ConnectionDraft {
  ConnectionKind kind = ConnectionKind::person;
  QString name;
  QString phone;  // as typed: spaces, brackets, dots, dashes and a leading "+"
  QString whatsapp;
  QString category = QString::fromLatin1(kOtherCategory);
  QString role;
  QString services;
  QString instructions;  // private to the assistant; never part of a handed-off message
  QString language;
  QString address;
  QString location;
  QString contactPerson;
  QString hours;
  QString contactTimes;
  ConnectionChannel channel = ConnectionChannel::whatsapp;
  QString quietStart;  // "HH:MM", 24-hour local time, or empty
  QString quietEnd;
  bool optedOut = false;

  // The body of a create or edit: every key, texts trimmed; a person's address, contact person and
  // hours go as empty texts, which clears what a business version of the record held.
  Json toJson() const;
  ConnectionDraft copyWith(const ConnectionDraftChange& change) const;
  // What the service read of a sentence about a person or place. `category` is the fallback for a
  // reply without one (the category the form shows). Nothing is trimmed here.
  static ConnectionDraft fromParsed(const Json& reply, const QString& category);
  // What the form holds once a sentence was read into it: what the user typed wins, a business is
  // never turned into a person, the category changes only to one other than "Others", the
  // channel only when the reply names one; location, contact person, quiet hours and the opt-out
  // are never touched.
  ConnectionDraft mergedWith(const Json& reply) const;

  bool operator==(const ConnectionDraft&) const = default;
};

struct ConnectionDraftChange {
  std::optional<ConnectionKind> kind;
  std::optional<QString> name;
  std::optional<QString> phone;
  std::optional<QString> whatsapp;
  std::optional<QString> category;
  std::optional<QString> role;
  std::optional<QString> services;
  std::optional<QString> instructions;
  std::optional<QString> language;
  std::optional<QString> address;
  std::optional<QString> location;
  std::optional<QString> contactPerson;
  std::optional<QString> hours;
  std::optional<QString> contactTimes;
  std::optional<ConnectionChannel> channel;
  std::optional<QString> quietStart;
  std::optional<QString> quietEnd;
  std::optional<bool> optedOut;
};

// One saved trusted person or place.
struct Connection {
  QString id;  // never empty
  ConnectionDraft draft;
  bool disconnected = false;  // paused: not contacted, its routines paused
  bool suggestionDismissed = false;
  std::optional<QString> lastActivity;  // the summary of the last activity
  std::optional<QDateTime> lastContactedAt;
  qint64 contactCount = 0;
  qint64 activeRoutines = 0;

  // The phone, else the WhatsApp number.
  QString number() const;

  // Nothing for a value that is not an object, or whose trimmed id or name is empty. Only those
  // two are trimmed.
  static std::optional<Connection> tryParse(const Json& value);

  bool operator==(const Connection&) const = default;
};

struct ConnectionActivity {
  QString id;
  ActivityKind kind = ActivityKind::note;
  QString summary;
  QString request;  // what was asked: the starting text of a hand-off
  bool needsAttention = false;
  bool dismissed = false;
  std::optional<QString> conversationId;
  QDateTime createdAt;

  // Nothing for a value that is not an object, without an id or without a readable createdAt.
  static std::optional<ConnectionActivity> tryParse(const Json& value);

  bool operator==(const ConnectionActivity&) const = default;
};

// One connection's page: the connection, its activity in the service's order and the routines
// about it.
struct ConnectionDetail {
  Connection connection;
  QList<ConnectionActivity> activity;
  QList<Routine> routines;

  // Nothing when the connection itself cannot be read; unreadable activity entries are dropped.
  static std::optional<ConnectionDetail> tryParse(const Json& value);

  bool operator==(const ConnectionDetail&) const = default;
};

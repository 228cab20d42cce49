#pragma once

#include <QList>
#include <QString>

#include "core/utils/json_types.h"

// The kinds of mail the assistant may read once Gmail is connected, in the order of their rows.
enum class InboxClass { transactional, threads, money, health };
inline constexpr InboxClass kInboxClasses[] = {InboxClass::transactional, InboxClass::threads,
                                               InboxClass::money, InboxClass::health};
// The JSON key of the switch, also the analytics "control".
QString wireName(InboxClass kind);
QString titleOf(InboxClass kind);
QString descriptionOf(InboxClass kind);
// How the turn-off question names the kind ("receipts and bills").
QString nounOf(InboxClass kind);

// The four switches as the service holds them.
struct InboxControls {
  bool transactional = true;
  bool threads = false;
  bool money = false;
  bool health = false;

  // Each switch when it is a boolean; else receipts and bills on and the others off.
  static InboxControls fromJson(const Json& object);
  bool isOn(InboxClass kind) const;
  InboxControls withClass(InboxClass kind, bool on) const;
  bool operator==(const InboxControls&) const = default;
};

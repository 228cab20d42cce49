#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "features/whatsapp_link/domain/whatsapp_link.h"

// What the new-chats screen is given and what the user chose on it.
struct WaNewChatsInputs {
  QList<WaChat> followed;   // the link's picked chats, in their order
  QList<WaChat> newChats;   // in the service's order
  qint64 maxContacts = 10;  // never negative
  qint64 maxGroups = 5;
  QSet<QString> adds;            // new chats to add
  QSet<QString> preferredDrops;  // followed chats the user chose to stop reading
};

// What the new-chats screen shows.
struct WaNewChatsView {
  QSet<QString> drops;     // followed chats the assistant stops reading to make room
  qsizetype contacts = 0;  // how many each list counts after adding and dropping
  qsizetype groups = 0;
  QStringList keysToSave;    // kept followed chats in their order, then the added new ones
  QList<WaChat> candidates;  // followed chats that may make room, last to first
};

// For each list (contacts, then groups), the followed chats that stop being read so the added
// ones fit: never more than are added, never a chat marked `cook`, the preferred ones first, else
// the last followed first.
QSet<QString> makeRoom(const WaNewChatsInputs& in);

WaNewChatsView waNewChatsView(const WaNewChatsInputs& in);

// The preferred drops after the user taps a candidate that is not dropped: it is dropped in place
// of the earliest-listed dropped chat of its kind.
QSet<QString> swapDrop(const WaNewChatsInputs& in, const WaNewChatsView& view,
                       const WaChat& tapped);

#include "features/whatsapp_link/domain/wa_new_chats.h"

#include <algorithm>

namespace {

int capOf(const WaNewChatsInputs& in, WaTab tab) {
  return tab == WaTab::contacts ? in.maxContacts : in.maxGroups;
}

QList<WaChat> followedIn(const WaNewChatsInputs& in, WaTab tab) {
  QList<WaChat> out;
  for (const WaChat& chat : in.followed)
    if (chat.tab() == tab) out << chat;
  return out;
}

int addsIn(const WaNewChatsInputs& in, WaTab tab) {
  return int(std::count_if(in.newChats.begin(), in.newChats.end(), [&](const WaChat& chat) {
    return chat.tab() == tab && in.adds.contains(chat.chatKey);
  }));
}

bool full(const WaNewChatsInputs& in, WaTab tab) {
  const int adds = addsIn(in, tab);
  return adds > 0 && capOf(in, tab) < adds + int(followedIn(in, tab).size());
}

}  // namespace

QSet<QString> makeRoom(const WaNewChatsInputs& in) {
  QSet<QString> drops;
  for (const WaTab tab : kWaTabs) {
    const QList<WaChat> followed = followedIn(in, tab);
    const int adds = addsIn(in, tab);
    const int toDrop = std::clamp(adds + int(followed.size()) - capOf(in, tab), 0, adds);
    QList<WaChat> preferred;
    QList<WaChat> others;
    for (auto it = followed.crbegin(); it != followed.crend(); ++it) {
      if (it->cook) continue;
      (in.preferredDrops.contains(it->chatKey) ? preferred : others) << *it;
    }
    QList<WaChat> order = preferred.mid(0, toDrop) + others;
    for (int i = 0; i < toDrop && i < order.size(); ++i) drops.insert(order[i].chatKey);
  }
  return drops;
}

WaNewChatsView waNewChatsView(const WaNewChatsInputs& in) {
  WaNewChatsView view;
  view.drops = makeRoom(in);
  for (const WaTab tab : kWaTabs) {
    const QList<WaChat> followed = followedIn(in, tab);
    const int dropped = int(std::count_if(followed.begin(), followed.end(), [&](const WaChat& c) {
      return view.drops.contains(c.chatKey);
    }));
    (tab == WaTab::contacts ? view.contacts : view.groups) =
        addsIn(in, tab) + int(followed.size()) - dropped;
  }
  for (const WaChat& chat : in.followed)
    if (!view.drops.contains(chat.chatKey)) view.keysToSave << chat.chatKey;
  for (const WaChat& chat : in.newChats)
    if (in.adds.contains(chat.chatKey)) view.keysToSave << chat.chatKey;
  for (auto it = in.followed.crbegin(); it != in.followed.crend(); ++it)
    if (full(in, it->tab()) && !it->cook) view.candidates << *it;
  return view;
}

QSet<QString> swapDrop(const WaNewChatsInputs& in, const WaNewChatsView& view,
                       const WaChat& tapped) {
  QSet<QString> preferred = view.drops;
  for (const WaChat& chat : in.followed) {
    if (chat.kind != tapped.kind || !view.drops.contains(chat.chatKey)) continue;
    preferred.remove(chat.chatKey);
    break;
  }
  preferred.insert(tapped.chatKey);
  return preferred;
}

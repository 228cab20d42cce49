/*
 * Decides which followed chats give way when new ones are added, treating contacts and groups
 * separately, each under its own cap. Tabs makes one pass over the inputs, makeRoom picks the
 * drops from it, and waNewChatsView derives the counts, the keys to save and the candidates from
 * both. swapDrop returns a set meant as the preferredDrops of the next build. No state is kept
 * between calls.
 */
#include "features/whatsapp_link/domain/wa_new_chats.h"

#include <algorithm>

namespace {

qint64 capOf(const WaNewChatsInputs& in, WaTab tab) {
  return tab == WaTab::contacts ? in.maxContacts : in.maxGroups;
}

int indexOf(WaTab tab) { return tab == WaTab::contacts ? 0 : 1; }

// What each list holds, counted once per build: the service may follow and offer tens of
// thousands of chats, so nothing here is looked at again per chat.
struct Tabs {
  QList<WaChat> followed[2];
  qsizetype adds[2] = {0, 0};
  bool full[2] = {false, false};

  explicit Tabs(const WaNewChatsInputs& in) {
    for (const WaChat& chat : in.followed) followed[indexOf(chat.tab())] << chat;
    // Counted through newChats, so a key in adds that is no longer offered takes no room and
    // forces no drop.
    for (const WaChat& chat : in.newChats)
      if (in.adds.contains(chat.chatKey)) ++adds[indexOf(chat.tab())];
    for (const WaTab tab : kWaTabs) {
      const int i = indexOf(tab);
      // The cap is never negative and the lists fit memory, so nothing here overflows.
      full[i] = adds[i] > 0 && capOf(in, tab) < adds[i] + followed[i].size();
    }
  }
};

QSet<QString> makeRoom(const WaNewChatsInputs& in, const Tabs& tabs) {
  QSet<QString> drops;
  for (const WaTab tab : kWaTabs) {
    const int i = indexOf(tab);
    const QList<WaChat>& followed = tabs.followed[i];
    const qint64 adds = tabs.adds[i];
    // With a cap of 10, 9 followed and 3 added, 3 + 9 - 10 = 2 must go. With 14 followed and 1
    // added the excess is 5, but the clamp allows 1: a list already over its cap is not cut
    // further than the additions require.
    const qint64 toDrop = std::clamp<qint64>(adds + followed.size() - capOf(in, tab), 0, adds);
    QList<WaChat> preferred;
    QList<WaChat> others;
    // Walked backwards so that the last followed chat is the first to go. Chats marked `cook`
    // enter neither list and so cannot be dropped.
    for (auto it = followed.crbegin(); it != followed.crend(); ++it) {
      if (it->cook) continue;
      (in.preferredDrops.contains(it->chatKey) ? preferred : others) << *it;
    }
    const QList<WaChat> order = preferred.mid(0, toDrop) + others;
    // Preferred chats go first and the others fill up: for 2 drops, preferred A and others D, C,
    // the result is A and D. When too few chats may be dropped the loop ends early, and the list
    // stays over its cap.
    for (qsizetype n = 0; n < toDrop && n < order.size(); ++n) drops.insert(order[n].chatKey);
  }
  return drops;
}

}  // namespace

QSet<QString> makeRoom(const WaNewChatsInputs& in) { return makeRoom(in, Tabs(in)); }

WaNewChatsView waNewChatsView(const WaNewChatsInputs& in) {
  const Tabs tabs(in);
  WaNewChatsView view;
  view.drops = makeRoom(in, tabs);
  for (const WaTab tab : kWaTabs) {
    const int i = indexOf(tab);
    const qsizetype dropped =
        std::count_if(tabs.followed[i].begin(), tabs.followed[i].end(),
                      [&](const WaChat& c) { return view.drops.contains(c.chatKey); });
    (tab == WaTab::contacts ? view.contacts : view.groups) =
        tabs.adds[i] + tabs.followed[i].size() - dropped;
  }
  for (const WaChat& chat : in.followed)
    if (!view.drops.contains(chat.chatKey)) view.keysToSave << chat.chatKey;
  for (const WaChat& chat : in.newChats)
    if (in.adds.contains(chat.chatKey)) view.keysToSave << chat.chatKey;
  // Candidates are listed only for a list where the additions exceed the cap. Chats already
  // dropped are included.
  for (auto it = in.followed.crbegin(); it != in.followed.crend(); ++it)
    if (tabs.full[indexOf(it->tab())] && !it->cook) view.candidates << *it;
  return view;
}

QSet<QString> swapDrop(const WaNewChatsInputs& in, const WaNewChatsView& view,
                       const WaChat& tapped) {
  // Starts from the actual drops, not the earlier preferences, so choices made automatically
  // persist and one tap changes one chat. With A, B, C, D followed and C, D dropped, tapping A
  // releases C and gives D and A.
  QSet<QString> preferred = view.drops;
  for (const WaChat& chat : in.followed) {
    if (chat.kind != tapped.kind || !view.drops.contains(chat.chatKey)) continue;
    preferred.remove(chat.chatKey);
    break;
  }
  preferred.insert(tapped.chatKey);
  return preferred;
}

#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

#include "core/di/provider_container.h"
#include "core/utils/clock.h"
#include "core/utils/preference_store.h"
#include "features/whatsapp_link/domain/whatsapp_link.h"

class AccountCleanup;

// The WhatsApp chat-list pages of one signed-in user kept on the device, so the first page of
// each list shows at once and the chosen chats are found again without asking. It keeps the first
// page of each list and, of the later pages, only the newest few that hold a chosen chat; a later
// fetch of the same page replaces one. The stored text names its user, and a text stored for
// another user is never read. Changes that come together are written once.
class WaChatCache {
 public:
  static constexpr auto kPrefix = "brivo.wa.chats.";
  // Later pages kept beside the first pages: the chosen chats fit the caps, a few pages' worth.
  static constexpr int kMaxLaterPages = 14;
  // A page longer than any the service pages by is not kept: its text would fill the store.
  static constexpr int kMaxPageChats = 200;
  // Pages that arrive one after another (the search for the chosen chats) are written together.
  static constexpr Clock::Duration kWriteDelay{2000};

  // Without a store or a user the cache keeps nothing.
  WaChatCache(std::shared_ptr<PreferenceStore> store, std::optional<QString> uid,
              std::shared_ptr<Clock> clock);
  // Writes what is still waiting, so that the pages of the last moments before the program ends
  // are there for the next run.
  ~WaChatCache();
  WaChatCache(const WaChatCache&) = delete;
  WaChatCache& operator=(const WaChatCache&) = delete;

  // "brivo.wa.chats." followed by the user id.
  static QString keyFor(const QString& uid);

  std::optional<WaChatPage> page(WaTab tab, const std::optional<QString>& cursor);
  // Keeps the page, unless the service was still collecting chats when it sent it, or it is a
  // later page without a chosen chat (which then replaces nothing either).
  void put(WaTab tab, const WaChatPage& page, const std::optional<QString>& cursor);
  // Marks selected exactly the kept chats whose key is given; later pages left without a chosen
  // chat go.
  void markSelected(const QSet<QString>& chatKeys);
  // Forgets this user's pages.
  QCoro::Task<> clear();
  // Its user left this device: what is waiting is dropped and nothing is written after, since the
  // wipe that forgets the user's pages may already have run (a view may still hold the cache).
  void userLeft();

  // Removes every key beginning "brivo.wa.chats.", of every user.
  static QCoro::Task<> clearAll(std::shared_ptr<PreferenceStore> store);

 private:
  // Oldest first, each page key once.
  using Pages = QList<std::pair<QString, WaChatPage>>;
  Pages& pages();
  void changed();
  void write();

  std::shared_ptr<PreferenceStore> store_;
  std::optional<QString> uid_;
  std::shared_ptr<Clock> clock_;
  std::optional<Pages> pages_;
  TimerHandle pendingWrite_;
  bool userLeft_ = false;
};

// A cache for each signed-in user over the device's store.
extern const Provider<WaChatCache> waChatCacheProvider;

// Has the wipe of a leaving user forget the WhatsApp chat lists of every user.
void registerWaChatCleanup(AccountCleanup& cleanup);

#pragma once

#include <qcoro/qcorotask.h>

#include <QSet>
#include <QString>
#include <map>
#include <memory>
#include <optional>

#include "core/di/provider_container.h"
#include "core/utils/preference_store.h"
#include "features/whatsapp_link/domain/whatsapp_link.h"

class AccountCleanup;

// The WhatsApp chat-list pages of one signed-in user kept on the device, so the first page of
// each list shows at once. Pages never expire; a later fetch of the same page replaces one. The
// stored text names its user, and a text stored for another user is never read.
class WaChatCache {
 public:
  static constexpr auto kPrefix = "brivo.wa.chats.";

  // Without a store or a user the cache keeps nothing.
  WaChatCache(std::shared_ptr<PreferenceStore> store, std::optional<QString> uid);

  // "brivo.wa.chats." followed by the user id.
  static QString keyFor(const QString& uid);

  std::optional<WaChatPage> page(WaTab tab, const std::optional<QString>& cursor);
  // Keeps the page, unless the service was still collecting chats when it sent it.
  void put(WaTab tab, const WaChatPage& page, const std::optional<QString>& cursor);
  // Marks selected exactly the kept chats whose key is given.
  void markSelected(const QSet<QString>& chatKeys);
  // Forgets this user's pages.
  QCoro::Task<> clear();

  // Removes every key beginning "brivo.wa.chats.", of every user.
  static QCoro::Task<> clearAll(std::shared_ptr<PreferenceStore> store);

 private:
  using Pages = std::map<QString, WaChatPage>;
  Pages& pages();
  void write();

  std::shared_ptr<PreferenceStore> store_;
  std::optional<QString> uid_;
  std::optional<Pages> pages_;
};

// A cache for each signed-in user over the device's store.
extern const Provider<WaChatCache> waChatCacheProvider;

// Has the wipe of a leaving user forget the WhatsApp chat lists of every user.
void registerWaChatCleanup(AccountCleanup& cleanup);

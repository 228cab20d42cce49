#include "features/whatsapp_link/data/wa_chat_cache.h"

#include "core/auth/account_cleanup.h"
#include "core/di/core_providers.h"
#include "core/utils/json.h"
#include "features/auth/presentation/providers/auth_providers.h"

namespace {

// "contacts|" for a first page, "contacts|<cursor>" after it.
QString pageKey(WaTab tab, const std::optional<QString>& cursor) {
  return wireName(tab) + QLatin1Char('|') + cursor.value_or(QString());
}

}  // namespace

WaChatCache::WaChatCache(std::shared_ptr<PreferenceStore> store, std::optional<QString> uid)
    : store_(std::move(store)), uid_(std::move(uid)) {}

QString WaChatCache::keyFor(const QString& uid) { return QString::fromLatin1(kPrefix) + uid; }

WaChatCache::Pages& WaChatCache::pages() {
  if (pages_) return *pages_;
  pages_.emplace();
  if (!uid_ || !store_) return *pages_;
  const std::optional<QString> text = store_->getString(keyFor(*uid_));
  if (!text) return *pages_;
  const std::optional<Json> decoded = parseJsonOrNull(text->toUtf8());
  if (!decoded || !decoded->is_object()) return *pages_;
  if (readStringOrNull(*decoded, "uid") != uid_) return *pages_;
  const Json& stored = readMember(*decoded, "pages");
  if (!stored.is_object()) return *pages_;
  Pages read;
  for (const auto& [key, entry] : stored.items()) {
    if (!entry.is_object()) return *pages_;
    WaChatPage page;
    for (const Json& chat : asJsonList(readMember(entry, "items")))
      page.items << WaChat::fromJson(chat);
    const Json& next = readMember(entry, "next");
    if (next.is_string())
      page.next = toQString(next.get<std::string>());
    else if (!next.is_null())
      page.next = jsonText(next);
    read.emplace(toQString(key), std::move(page));
  }
  *pages_ = std::move(read);
  return *pages_;
}

void WaChatCache::write() {
  if (!uid_ || !store_) return;
  Json stored = Json::object();
  for (const auto& [key, page] : pages()) {
    Json items = Json::array();
    for (const WaChat& chat : page.items) items.push_back(chat.toJson());
    stored[toStd(key)] = Json{{"items", std::move(items)}, {"next", textOrNull(page.next)}};
  }
  const Json text{{"uid", toStd(*uid_)}, {"pages", std::move(stored)}};
  store_->setString(keyFor(*uid_), toQString(text.dump()));
}

std::optional<WaChatPage> WaChatCache::page(WaTab tab, const std::optional<QString>& cursor) {
  const Pages& kept = pages();
  const auto found = kept.find(pageKey(tab, cursor));
  if (found == kept.end()) return std::nullopt;
  return found->second;
}

void WaChatCache::put(WaTab tab, const WaChatPage& page, const std::optional<QString>& cursor) {
  if (page.syncing) return;
  WaChatPage kept{.items = page.items, .next = page.next, .syncing = false};
  pages()[pageKey(tab, cursor)] = std::move(kept);
  write();
}

void WaChatCache::markSelected(const QSet<QString>& chatKeys) {
  for (auto& [key, page] : pages())
    for (WaChat& chat : page.items) chat = chat.withSelected(chatKeys.contains(chat.chatKey));
  write();
}

QCoro::Task<> WaChatCache::clear() {
  pages_.emplace();
  if (uid_ && store_) store_->remove(keyFor(*uid_));
  co_return;
}

QCoro::Task<> WaChatCache::clearAll(std::shared_ptr<PreferenceStore> store) {
  if (!store) co_return;
  for (const auto& key : store->keysWithPrefix(QString::fromLatin1(kPrefix))) store->remove(key);
}

const Provider<WaChatCache> waChatCacheProvider([](Ref& ref) {
  auto store = ref.tryWatch(sharedPreferencesProvider);
  std::optional<QString> uid = ref.watchState(currentUidProvider);
  return std::make_shared<WaChatCache>(std::move(store), std::move(uid));
});

void registerWaChatCleanup(AccountCleanup& cleanup) {
  cleanup.onForget([](std::shared_ptr<PreferenceStore> store, QString, bool) {
    return WaChatCache::clearAll(std::move(store));
  });
}

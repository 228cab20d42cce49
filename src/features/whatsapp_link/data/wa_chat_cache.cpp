/*
 * Holds chat pages in an ordered list that is read from the preference store on first use and
 * written back whole, as one JSON text. Changes from put and markSelected pass through trim, which
 * enforces the bounds, and then changed, which schedules a single delayed write. The destructor
 * performs a write that is still waiting. Once userLeft has run, neither the timer nor the
 * destructor writes again, while the pages in memory stay readable.
 */
#include "features/whatsapp_link/data/wa_chat_cache.h"

#include <algorithm>

#include "core/auth/account_cleanup.h"
#include "core/di/core_providers.h"
#include "core/utils/json.h"
#include "features/auth/presentation/providers/auth_providers.h"

namespace {

// "contacts|" for a first page, "contacts|<cursor>" after it.
QString pageKey(WaTab tab, const std::optional<QString>& cursor) {
  return wireName(tab) + QLatin1Char('|') + cursor.value_or(QString());
}

// A missing cursor and an empty one give the same key, so both count as the first page.
bool isFirstPage(const QString& key) { return key.endsWith(QLatin1Char('|')); }

bool holdsChosen(const WaChatPage& page) {
  return std::any_of(page.items.begin(), page.items.end(),
                     [](const WaChat& chat) { return chat.selected; });
}

// Whether a page may stay at all: a first page, or a later one with a chosen chat, short enough.
bool keeps(const QString& key, const WaChatPage& page) {
  return page.items.size() <= WaChatCache::kMaxPageChats && (isFirstPage(key) || holdsChosen(page));
}

// Drops the pages that may not stay, then the oldest later pages past the bound.
template <class Pages>
void trim(Pages& pages) {
  pages.removeIf([](const auto& entry) { return !keeps(entry.first, entry.second); });
  qsizetype later = std::count_if(pages.begin(), pages.end(),
                                  [](const auto& entry) { return !isFirstPage(entry.first); });
  // The list runs from oldest to newest, so removing from the front drops the oldest later pages.
  // After a removal the next entry slides into place i, which is why i advances only past first
  // pages. With 16 later pages and a bound of 14, the first two later pages go.
  for (qsizetype i = 0; later > WaChatCache::kMaxLaterPages && i < pages.size();) {
    if (isFirstPage(pages[i].first)) {
      ++i;
      continue;
    }
    pages.removeAt(i);
    --later;
  }
}

}  // namespace

WaChatCache::WaChatCache(std::shared_ptr<PreferenceStore> store, std::optional<QString> uid,
                         std::shared_ptr<Clock> clock)
    : store_(std::move(store)), uid_(std::move(uid)), clock_(std::move(clock)) {}

WaChatCache::~WaChatCache() {
  // A write is waiting only if something changed since the last one. userLeft cancels it, so a
  // cache whose user has gone ends without writing.
  if (pendingWrite_.isActive()) write();
}

QString WaChatCache::keyFor(const QString& uid) { return QString::fromLatin1(kPrefix) + uid; }

WaChatCache::Pages& WaChatCache::pages() {
  if (pages_) return *pages_;
  // Set before anything is read: each early return below then leaves an empty list, and the store
  // is asked only once, even when its text is missing or malformed.
  pages_.emplace();
  if (!uid_ || !store_) return *pages_;
  const std::optional<QString> text = store_->getString(keyFor(*uid_));
  if (!text) return *pages_;
  const std::optional<Json> decoded = parseJsonOrNull(text->toUtf8());
  if (!decoded || !decoded->is_object()) return *pages_;
  if (readStringOrNull(*decoded, "uid") != uid_) return *pages_;
  const Json& stored = readMember(*decoded, "pages");
  if (!stored.is_object()) return *pages_;
  // Filled apart from pages_, so one malformed entry discards the whole text instead of leaving
  // half of it loaded.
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
    read.append({toQString(key), std::move(page)});
  }
  // A text written before the bound held, or by hand, is cut to it as it is read.
  trim(read);
  *pages_ = std::move(read);
  return *pages_;
}

void WaChatCache::changed() {
  // A waiting write is not postponed by further changes. It runs one kWriteDelay after the first
  // of them and takes in whatever the list holds by then, so a steady stream of pages cannot hold
  // it back.
  if (!uid_ || !store_ || userLeft_ || pendingWrite_.isActive()) return;
  pendingWrite_ = clock_->singleShot(kWriteDelay, [this] { write(); });
}

void WaChatCache::write() {
  pendingWrite_.cancel();
  if (!uid_ || !store_ || userLeft_) return;
  Json stored = Json::object();
  for (const auto& [key, page] : pages()) {
    Json items = Json::array();
    for (const WaChat& chat : page.items) items.push_back(chat.toJson());
    stored[toStd(key)] = Json{{"items", std::move(items)}, {"next", textOrNull(page.next)}};
  }
  // The user id goes inside the text as well as in the key, because pages() rejects a text whose
  // id is missing or different.
  const Json text{{"uid", toStd(*uid_)}, {"pages", std::move(stored)}};
  store_->setString(keyFor(*uid_), toQString(text.dump()));
}

std::optional<WaChatPage> WaChatCache::page(WaTab tab, const std::optional<QString>& cursor) {
  const QString key = pageKey(tab, cursor);
  for (const auto& [kept, page] : pages())
    if (kept == key) return page;
  return std::nullopt;
}

void WaChatCache::put(WaTab tab, const WaChatPage& page, const std::optional<QString>& cursor) {
  // Returns before the list is touched, so an earlier complete page under the same key survives an
  // answer sent during syncing.
  if (page.syncing) return;
  const QString key = pageKey(tab, cursor);
  Pages& kept = pages();
  const qsizetype before = kept.size();
  // Removing the old copy before appending keeps each key unique and makes a page fetched again
  // the newest, so trim reaches it last.
  kept.removeIf([&key](const auto& entry) { return entry.first == key; });
  if (keeps(key, page)) {
    kept.append({key, WaChatPage{.items = page.items, .next = page.next, .syncing = false}});
    trim(kept);
  } else if (kept.size() == before) {
    // The page is not kept and no older copy was removed, so there is nothing to write. If an
    // older copy did go, the size differs and the removal is saved.
    return;
  }
  changed();
}

void WaChatCache::markSelected(const QSet<QString>& chatKeys) {
  Pages& kept = pages();
  // Every kept chat is set, not only the named ones: a chat absent from chatKeys becomes
  // unselected, and this may cost its later page its place in trim below.
  for (auto& [key, page] : kept)
    for (WaChat& chat : page.items) chat = chat.withSelected(chatKeys.contains(chat.chatKey));
  trim(kept);
  changed();
}

QCoro::Task<> WaChatCache::clear() {
  // Cancelled first, since a waiting write would put back the text removed below. The empty list
  // set next also stops pages() from reading the store again.
  pendingWrite_.cancel();
  pages_.emplace();
  if (uid_ && store_) store_->remove(keyFor(*uid_));
  co_return;
}

void WaChatCache::userLeft() {
  userLeft_ = true;
  pendingWrite_.cancel();
}

QCoro::Task<> WaChatCache::clearAll(std::shared_ptr<PreferenceStore> store) {
  if (!store) co_return;
  for (const auto& key : store->keysWithPrefix(QString::fromLatin1(kPrefix))) store->remove(key);
}

const Provider<WaChatCache> waChatCacheProvider([](Ref& ref) {
  auto store = ref.tryWatch(sharedPreferencesProvider);
  std::optional<QString> uid = ref.watchState(currentUidProvider);
  auto cache = std::make_shared<WaChatCache>(std::move(store), uid, ref.read(clockProvider));
  // Let go of because the signed-in user changed, the cache writes nothing more for its user,
  // whom the wipe forgets; let go of as the program ends (its user still signed in), it writes
  // what is waiting as it goes.
  ref.onDispose([&ref, held = std::weak_ptr<WaChatCache>(cache), uid] {
    // Having no user state to look at counts as a changed user too. The weak pointer lets this
    // callback reach the cache without keeping it alive, so the destructor's write is not held up
    // by it.
    const auto* signedIn = ref.container().existing(currentUidProvider);
    if (const auto kept = held.lock(); kept && (!signedIn || signedIn->state() != uid))
      kept->userLeft();
  });
  return cache;
});

void registerWaChatCleanup(AccountCleanup& cleanup) {
  cleanup.onForget([](std::shared_ptr<PreferenceStore> store, QString, bool) {
    return WaChatCache::clearAll(std::move(store));
  });
}

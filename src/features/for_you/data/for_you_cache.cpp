/*
 * Stores each user's last deck as JSON text in the preferences and gives it back filtered for
 * display. write() cuts the reply down and replaces the deck; retire() and unretire() change only
 * a separate list of ids, which read() subtracts, so retiring a card leaves the stored deck as it
 * is. A write() that runs to its end drops that list. Both kinds of entry have keys under kPrefix,
 * through which clear() finds them.
 */
#include "features/for_you/data/for_you_cache.h"

#include "core/auth/account_cleanup.h"
#include "core/di/core_providers.h"
#include "core/di/provider_container.h"
#include "core/di/work_pool.h"
#include "core/utils/json.h"
#include "core/utils/pool_work.h"

const Provider<ForYouCache> forYouCacheProvider([](Ref& ref) {
  return std::make_shared<ForYouCache>(ref.tryWatch(sharedPreferencesProvider),
                                       ref.watch(clockProvider), ref.watch(workPoolProvider));
});

QString ForYouCache::deckKey(const QString& uid) {
  return QLatin1String(kPrefix) + QStringLiteral("deck.") + uid;
}

QString ForYouCache::retiredKey(const QString& uid) {
  return QLatin1String(kPrefix) + QStringLiteral("retired.") + uid;
}

std::optional<ForYouDeck> ForYouCache::read(const QString& uid) const {
  if (!store_) return std::nullopt;
  const std::optional<QString> text = store_->getString(deckKey(uid));
  if (!text) return std::nullopt;
  const std::optional<Json> stored = parseJsonOrNull(text->toUtf8());
  if (!stored || !stored->is_object()) return std::nullopt;
  // The uid inside the entry must match the one asked for, so an entry without a uid or with
  // another user's is refused before its cards are read.
  const auto owner = stored->find("uid");
  if (owner == stored->end() || !owner->is_string() || toQString(owner->get<std::string>()) != uid)
    return std::nullopt;
  const auto body = stored->find("deck");
  ForYouDeck deck = ForYouDeck::fromJson(body == stored->end() ? Json() : *body);

  const QStringList retired = store_->getStringList(retiredKey(uid)).value_or(QStringList());
  const QDateTime now = clock_ ? clock_->now() : QDateTime::currentDateTimeUtc();
  deck.cards.removeIf(
      [&](const ForYouCard& card) { return retired.contains(card.id) || !card.liveAt(now); });
  if (deck.pills)
    deck.pills->removeIf([&now](const HomePill& pill) { return !pill.isLiveAt(now); });
  deck.refreshing = false;
  return deck;
}

namespace {

// The first kKeptCards items of a list that are short enough to keep.
Json keptItems(const Json& list) {
  Json kept = Json::array();
  for (const Json& item : list) {
    // Counts the kept items, not the ones passed over: with one oversized card among the first 50,
    // the 51st can still be kept.
    if (kept.size() == std::size_t(ForYouCache::kKeptCards)) break;
    // The replace handler puts U+FFFD for invalid UTF-8, where the default strict one would throw.
    if (item.dump(-1, ' ', false, Json::error_handler_t::replace).size() <=
        std::size_t(ForYouCache::kKeptItemBytes))
      kept.push_back(item);
  }
  return kept;
}

// Only what the deck reads is kept: a key of the reply it does not know could be of any length.
QString storedEntry(const QString& uid, const Json& body) {
  Json deck = Json::object();
  if (body.is_object()) {
    for (const char* list : {"cards", "pills"}) {
      const auto items = body.find(list);
      if (items != body.end() && items->is_array()) deck[list] = keptItems(*items);
    }
  }
  const Json entry{{"uid", toStd(uid)}, {"deck", std::move(deck)}};
  return toQString(entry.dump(-1, ' ', false, Json::error_handler_t::replace));
}

}  // namespace

QCoro::Task<> ForYouCache::write(QString uid, Json body) {
  if (!store_) co_return;
  const quint64 mine = ++writes_;
  const auto store = store_;
  QString text;
  if (pool_) {
    // The body moves into the pool work, while uid is copied, because the keys below need it after
    // the await.
    auto writing =
        onPool<QString>(pool_, [uid, body = std::move(body)] { return storedEntry(uid, body); });
    text = co_await std::move(writing);
    // A later write (the caller holds the cache while it awaits) is the one that counts.
    if (mine != writes_) co_return;
  } else {
    text = storedEntry(uid, body);
  }
  // An unchanged text skips only the deck's write; the retired list is dropped either way.
  if (store->getString(deckKey(uid)) != text) store->setString(deckKey(uid), text);
  store->remove(retiredKey(uid));
}

QCoro::Task<> ForYouCache::retire(QString uid, QString cardId) {
  if (!store_) co_return;
  QStringList retired = store_->getStringList(retiredKey(uid)).value_or(QStringList());
  if (retired.contains(cardId)) co_return;
  retired.append(cardId);
  store_->setStringList(retiredKey(uid), retired);
}

QCoro::Task<> ForYouCache::unretire(QString uid, QString cardId) {
  if (!store_) co_return;
  QStringList retired = store_->getStringList(retiredKey(uid)).value_or(QStringList());
  // Nothing was removed, so the list is not stored again.
  if (retired.removeAll(cardId) == 0) co_return;
  store_->setStringList(retiredKey(uid), retired);
}

QCoro::Task<> ForYouCache::clear() {
  if (!store_) co_return;
  for (const auto& key : store_->keysWithPrefix(QString::fromLatin1(kPrefix))) store_->remove(key);
}

namespace {

QCoro::Task<> forgetDecks(std::shared_ptr<PreferenceStore> store) {
  // The temporary cache lives to the end of the full expression, so clear() can use its members
  // across the await.
  co_await ForYouCache(std::move(store)).clear();
}

}  // namespace

void registerForYouCleanup(AccountCleanup& cleanup) {
  cleanup.onForget([](std::shared_ptr<PreferenceStore> store, QString, bool) {
    return forgetDecks(std::move(store));
  });
}

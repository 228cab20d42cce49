/*
 * Keeps the chat picker's state: a cached first page is shown first, the service's page replaces
 * it, later pages are appended by cursor, and the chosen chats are gathered along the way. After
 * the constructor, each change copies state(), edits the copy and hands it to setState. load()
 * takes a new generation_ number, so an answer to an earlier load() or loadMore() is dropped when
 * it arrives; findPicked() has its own counter, findGeneration_. A coroutine that needs members
 * after a wait checks its lifetime token first, since the picker may have closed.
 */
#include "features/whatsapp_link/presentation/providers/chat_picker_provider.h"

#include <QMetaObject>
#include <algorithm>

#include "core/di/async_value.h"
#include "core/di/core_providers.h"
#include "core/errors/app_exception.h"
#include "core/errors/detach.h"
#include "core/errors/error_text.h"
#include "core/errors/settle.h"
#include "features/whatsapp_link/data/wa_chat_cache.h"
#include "features/whatsapp_link/data/whatsapp_link_api.h"
#include "features/whatsapp_link/presentation/providers/whatsapp_link_providers.h"

namespace {

// True for an ApiException with status 503; another status or exception type gives false. load()
// uses it to keep waiting while the service still collects chats.
bool isUnavailable(const std::exception_ptr& error) {
  return readError(
      error,
      [](const std::exception& e) {
        const auto* api = dynamic_cast<const ApiException*>(&e);
        return api && api->status() == 503;
      },
      false);
}

WaTab otherTab(WaTab tab) { return tab == WaTab::contacts ? WaTab::groups : WaTab::contacts; }

}  // namespace

qsizetype ChatPickerState::pickedIn(WaTab which) const {
  return std::count_if(picked.begin(), picked.end(),
                       [which](const WaChat& chat) { return chat.tab() == which; });
}

bool ChatPickerState::atCap(WaTab which) const {
  return pickedIn(which) >= (which == WaTab::contacts ? contactsCap : groupsCap);
}

bool ChatPickerState::isPicked(const QString& chatKey) const {
  return std::any_of(picked.begin(), picked.end(),
                     [&chatKey](const WaChat& chat) { return chat.chatKey == chatKey; });
}

QStringList ChatPickerState::pickedKeys() const {
  QStringList keys;
  for (const WaChat& chat : picked) keys << chat.chatKey;
  return keys;
}

ChatPickerNotifier::ChatPickerNotifier(Ref& ref)
    : ref_(ref),
      api_(ref.read(whatsAppLinkApiProvider)),
      cache_(ref.read(waChatCacheProvider)),
      clock_(ref.read(clockProvider)) {
  // A link that has no value yet counts as a default one: nothing selected, the choice not known,
  // and caps of 10 contacts and 5 groups.
  const AsyncValue<WhatsAppLink> current = ref.read(whatsAppLinkProvider)->state();
  const WhatsAppLink link = current.hasValue() ? current.value() : WhatsAppLink{};
  selectedCount_ = link.selectedChats;
  pickedKnown_ = link.picked.has_value();
  // A listed choice gives the cache its keys, and a count of zero gives it an empty set. With a
  // count but no list, which chats are chosen is not known, so the cache is left alone.
  if (link.picked) {
    QSet<QString> keys;
    for (const WaChat& chat : *link.picked) keys.insert(chat.chatKey);
    cache_->markSelected(keys);
  } else if (link.selectedChats == 0) {
    cache_->markSelected({});
  }
  ChatPickerState initial;
  QSet<QString> keys;
  // The first of two entries with the same key stays: a, b, a becomes a, b. This keeps `picked` at
  // one per key.
  for (const WaChat& chat : link.picked.value_or(QList<WaChat>()))
    if (!keys.contains(chat.chatKey)) {
      keys.insert(chat.chatKey);
      initial.picked << chat;
    }
  initial.ready = pickedKnown_;
  initial.contactsCap = link.maxContacts;
  initial.groupsCap = link.maxGroups;
  setState(std::move(initial));
  // Queued, so the first load begins from the event loop once the constructor has returned. With
  // `this` as context, the call is dropped if the picker is destroyed before.
  QMetaObject::invokeMethod(
      this, [this] { detach(start(), "open the WhatsApp chat picker"); }, Qt::QueuedConnection);
}

ChatPickerNotifier::~ChatPickerNotifier() {
  // A search paused between pages ends now, finding the picker gone.
  if (findWake_) findWake_->complete();
}

QCoro::Task<> ChatPickerNotifier::start() {
  const auto alive = lifetime_.token();
  co_await retry();
  if (!alive) co_return;
  // Comes last so that the list on screen and the search for the chosen chats ask first.
  co_await prefetchOtherTab();
}

QCoro::Task<WaChatPage> ChatPickerNotifier::fetch(WaTab tab, std::optional<QString> cursor,
                                                  QString query) {
  const auto alive = lifetime_.token();
  // Local copies keep both objects alive through the wait, when the picker and its members may go.
  auto api = api_;
  auto cache = cache_;
  WaChatPage page = co_await api->chats(tab, cursor, query);
  // The cache is keyed by tab and cursor without a query, so a search result stored there would
  // later pass for the full list.
  if (query.isEmpty() && alive) cache->put(tab, page, cursor);
  co_return page;
}

void ChatPickerNotifier::merge(ChatPickerState& s, const QList<WaChat>& chats) const {
  // The link listed the whole choice, so the marks on the pages add nothing.
  if (pickedKnown_) return;
  // Keys in a set, once per page: the pages may mark thousands of chats selected.
  QSet<QString> picked;
  for (const WaChat& chat : s.picked) picked.insert(chat.chatKey);
  for (const WaChat& chat : chats) {
    // touched_ matters here: without it, a chat the user has just removed would come back with the
    // next page that still marks it selected.
    if (!chat.selected || touched_.contains(chat.chatKey) || picked.contains(chat.chatKey))
      continue;
    picked.insert(chat.chatKey);
    s.picked << chat;
  }
}

QCoro::Task<> ChatPickerNotifier::load(bool quiet) {
  const auto alive = lifetime_.token();
  // This load replaces a waiting quiet reload, and the new number makes answers still under way
  // stale.
  resync_.cancel();
  const quint64 generation = ++generation_;
  std::optional<WaChatPage> cached;
  // A quiet reload skips both the cache and the loading state, so the list stays on screen until
  // the answer comes.
  if (!quiet && state().query.isEmpty()) cached = cache_->page(state().tab, std::nullopt);
  if (cached) {
    ChatPickerState s = state();
    merge(s, cached->items);
    s.items = cached->items;
    s.next = cached->next;
    s.loading = s.loadingMore = s.moreFailed = s.syncing = false;
    s.error = nullptr;
    setState(std::move(s));
  } else if (!quiet) {
    ChatPickerState s = state();
    s.loading = true;
    s.loadingMore = s.moreFailed = false;
    s.error = nullptr;
    setState(std::move(s));
  }
  const WaTab tab = state().tab;
  const QString query = state().query;
  const auto first = [this, tab, query] { return fetch(tab, std::nullopt, query); };
  auto [page, failure] = co_await settle(first);
  if (!alive || generation != generation_) co_return;
  ChatPickerState s = state();
  if (!failure) {
    // The first page replaces the whole list, so pages that loadMore() appended go too and `next`
    // points behind page one again.
    merge(s, page->items);
    s.items = page->items;
    s.next = page->next;
    s.syncing = page->syncing;
    s.loading = s.loadingMore = s.moreFailed = false;
  } else if (!cached && !(s.syncing && isUnavailable(failure))) {
    s.items.clear();
    s.next.reset();
    s.loading = false;
    s.syncing = false;
    s.error = failure;
  } else {
    s.loading = false;
  }
  setState(std::move(s));
  // `syncing` also survives a 503 kept above, so the reload is planned again. The timer checks the
  // generation because a newer load may have started since.
  if (state().syncing)
    resync_ = ref_.read(clockProvider)->singleShot(kResync, [this, generation] {
      if (generation == generation_) detach(load(true), "reload the WhatsApp chats quietly");
    });
}

QCoro::Task<> ChatPickerNotifier::retry() {
  const auto alive = lifetime_.token();
  co_await load();
  if (!alive) co_return;
  // Skipped when the choice is already known, or after a failed load, where a later retry() runs
  // the search.
  if (!state().ready && !state().error) co_await findPicked();
}

// Walks the contacts and then the groups until as many selected chats are seen as the link counts.
// With a count of 3, two on the contacts pages and one on the first groups page end the search
// there; a count of 0 reads no page and is ready at once.
QCoro::Task<> ChatPickerNotifier::findPicked() {
  const auto alive = lifetime_.token();
  const quint64 search = ++findGeneration_;
  qint64 found = 0;
  for (const WaTab tab : kWaTabs) {
    std::optional<QString> cursor;
    int pages = 0;
    while (found < selectedCount_ && pages < kMaxPagesToFind) {
      // A cached page costs no request, so it does not go through the pacing.
      std::optional<WaChatPage> page = cache_->page(tab, cursor);
      if (!page) {
        if (!co_await paceFinding(search)) co_return;
        const auto fetchPage = [this, tab, cursor] { return fetch(tab, cursor, QString()); };
        auto [fetched, failure] = co_await settle(fetchPage);
        if (!alive || search != findGeneration_) co_return;
        if (failure) {
          ChatPickerState s = state();
          s.error = failure;
          s.loading = false;
          setState(std::move(s));
          co_return;
        }
        page = std::move(fetched);
      }
      ChatPickerState s = state();
      merge(s, page->items);
      setState(std::move(s));
      // Counts the marks themselves, not what merge() added, so chats the user touched still count
      // towards the link's total.
      found += std::count_if(page->items.begin(), page->items.end(),
                             [](const WaChat& chat) { return chat.selected; });
      cursor = page->next;
      ++pages;
      if (!cursor) break;
    }
  }
  ChatPickerState s = state();
  // Reached when the count is met, and also when both lists end or hit the page limit before that.
  s.ready = true;
  setState(std::move(s));
}

// Keeps a sliding window of request times. With 60 in the window and the oldest 45 s old, it waits
// 60,000 - 45,000 = 15,000 ms; with fewer than 60 it returns at once.
QCoro::Task<bool> ChatPickerNotifier::paceFinding(quint64 search) {
  const auto alive = lifetime_.token();
  constexpr qint64 kMinute = 60'000;
  const QDateTime now = clock_->now();
  while (!findAsked_.isEmpty() && findAsked_.first().msecsTo(now) >= kMinute)
    findAsked_.removeFirst();
  if (findAsked_.size() >= kFindPagesPerMinute) {
    // A search this one replaced stops where it waits.
    if (findWake_) findWake_->complete();
    // Shared by the timer, the member and this coroutine, so it outlives the picker, whose
    // destructor completes it to end the wait.
    auto wake = std::make_shared<OneShot>();
    findWake_ = wake;
    findPause_ = clock_->singleShot(Clock::Duration(kMinute - findAsked_.first().msecsTo(now)),
                                    [wake] { wake->complete(); });
    co_await wake->wait();
    if (!alive || search != findGeneration_) co_return false;
    findWake_.reset();
    // The oldest request has now left the window, which makes room for the one added below.
    findAsked_.removeFirst();
  }
  findAsked_ << clock_->now();
  co_return true;
}

QCoro::Task<> ChatPickerNotifier::prefetchOtherTab() {
  const WaTab other = otherTab(state().tab);
  if (cache_->page(other, std::nullopt)) co_return;
  const auto warm = [this, other] { return fetch(other, std::nullopt, QString()); };
  // A page that does not come now comes when the user opens that list.
  (void)co_await settle(warm);
}

QCoro::Task<> ChatPickerNotifier::setTab(WaTab tab) {
  if (tab == state().tab) co_return;
  ChatPickerState s = state();
  s.tab = tab;
  setState(std::move(s));
  co_await load();
}

QCoro::Task<> ChatPickerNotifier::search(QString text) {
  const QString query = text.trimmed();
  // Compares trimmed text, so a space typed after the word asks nothing new.
  if (query == state().query) co_return;
  ChatPickerState s = state();
  s.query = query;
  setState(std::move(s));
  co_await load();
}

QCoro::Task<> ChatPickerNotifier::loadMore() {
  // `now` refers to the live state, so tab, query and cursor are copied before setState changes
  // it. After a failure, moreFailed blocks further calls until retryMore() clears it, so scrolling
  // does not repeat a failing request.
  const ChatPickerState& now = state();
  if (!now.next || now.loading || now.loadingMore || now.moreFailed) co_return;
  const auto alive = lifetime_.token();
  // Read but not raised: a new load() overrides this page, while this page never cancels a load.
  const quint64 generation = generation_;
  const WaTab tab = now.tab;
  const QString query = now.query;
  const QString cursor = *now.next;
  ChatPickerState s = state();
  s.loadingMore = true;
  setState(std::move(s));
  const auto more = [this, tab, cursor, query] { return fetch(tab, cursor, query); };
  auto [page, failure] = co_await settle(more);
  if (!alive || generation != generation_) co_return;
  ChatPickerState after = state();
  after.loadingMore = false;
  if (failure) {
    after.moreFailed = true;
  } else {
    merge(after, page->items);
    after.items += page->items;
    after.next = page->next;
  }
  setState(std::move(after));
}

QCoro::Task<> ChatPickerNotifier::retryMore() {
  ChatPickerState s = state();
  s.moreFailed = false;
  setState(std::move(s));
  co_await loadMore();
}

void ChatPickerNotifier::toggle(const WaChat& chat) {
  ChatPickerState s = state();
  if (s.isPicked(chat.chatKey)) {
    s.picked.removeIf([&chat](const WaChat& c) { return c.chatKey == chat.chatKey; });
  } else {
    // The cap stops additions only: with ten of ten contacts an eleventh is refused, but a picked
    // one can still be removed. A refused chat is not marked as touched.
    if (s.atCap(chat.tab())) return;
    s.picked << chat;
  }
  touched_.insert(chat.chatKey);
  setState(std::move(s));
}

QCoro::Task<int> ChatPickerNotifier::save() {
  auto link = ref_.read(whatsAppLinkProvider);
  // Sends the choice as it stands now. The result is the service's count, which may be lower than
  // the number sent.
  const int kept = co_await link->saveChats(state().pickedKeys());
  co_return kept;
}

const NotifierProvider<ChatPickerNotifier> chatPickerProvider(
    [](Ref& ref) { return std::make_shared<ChatPickerNotifier>(ref); }, Lifetime::whileWatched);

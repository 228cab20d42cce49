/*
 * Keeps the bytes of stored files in memory and lets callers who want the same id share one
 * download. get puts an unsettled entry in the list before the download starts, so a later call
 * finds it and waits on it. The list and its waiters own an entry together, which lets an entry be
 * evicted or replaced while someone still waits on it. List order is eviction order, with the next
 * to go at the front.
 */
#include "features/media/presentation/providers/media_providers.h"

#include <qcoro/qcorosignal.h>

#include "core/di/provider_container.h"
#include "core/errors/detach.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/media/data/media_api.h"

// The uid's value is not used; watching it is what ties the cache to one signed-in user.
const Provider<MediaBytesCache> mediaCacheProvider([](Ref& ref) {
  (void)ref.watchState(currentUidProvider);
  std::shared_ptr<MediaApi> api = ref.watch(mediaApiProvider);
  // No size: a picture gets the client's own deadline.
  return std::make_shared<MediaBytesCache>([api](QString id) { return api->bytes(std::move(id)); });
});

void SharedBytes::resolve(QByteArray bytes) {
  bytes_ = std::move(bytes);
  emit settled();
}

void SharedBytes::fail(std::exception_ptr failure) {
  failure_ = std::move(failure);
  emit settled();
}

// done() is tested before each wait because an entry that has already settled emits no further
// signal, and waiting for one would not end.
QCoro::Task<QByteArray> SharedBytes::wait() {
  while (!done()) co_await qCoro(this, &SharedBytes::settled);
  if (failure_) std::rethrow_exception(failure_);
  // A copy for each waiter: QCoro moves from what co_return names.
  QByteArray copy = *bytes_;
  co_return copy;
}

std::list<MediaBytesCache::Entry>::iterator MediaBytesCache::find(const QString& id) {
  return std::find_if(entries_.begin(), entries_.end(),
                      [&](const Entry& entry) { return entry.first == id; });
}

QCoro::Task<QByteArray> MediaBytesCache::get(QString id) {
  std::shared_ptr<SharedBytes> entry;
  if (auto it = find(id); it != entries_.end()) {
    entry = it->second;
    // Moves the entry to the back as the most recently used, without copying it.
    entries_.splice(entries_.end(), entries_, it);
  } else {
    entry = std::make_shared<SharedBytes>();
    entries_.emplace_back(id, entry);
    // Runs after the insertion, so a 33rd entry pushes out the one at the front and not itself.
    trim();
    detach(download(id, entry), "media: download");
  }
  co_return co_await entry->wait();
}

QCoro::Task<> MediaBytesCache::download(QString id, std::shared_ptr<SharedBytes> entry) {
  // The token and the copy of fetch_ are taken before the first wait, as the cache may be
  // destroyed during the download. The entry lives on through the parameter and can still be
  // settled.
  const auto alive = lifetime_.token();
  Fetch fetch = fetch_;
  try {
    QByteArray bytes = co_await fetch(id);
    entry->resolve(std::move(bytes));
  } catch (const std::exception&) {
    // Only this download's own entry goes: a newer one for the id (a put) stays.
    if (alive)
      if (auto it = find(id); it != entries_.end() && it->second == entry) entries_.erase(it);
    // Fails the entry only after it has left the list, so a waiter that asks again at once starts
    // a new download instead of meeting the old failure.
    entry->fail(std::current_exception());
  }
}

void MediaBytesCache::put(const QString& id, QByteArray bytes) {
  // Those waiting on the replaced entry still hold it and get the result of its own download.
  if (auto it = find(id); it != entries_.end()) entries_.erase(it);
  auto entry = std::make_shared<SharedBytes>();
  entry->resolve(std::move(bytes));
  entries_.emplace_back(id, std::move(entry));
  trim();
}

// An entry still downloading gives nothing, just as an unknown id does.
std::optional<QByteArray> MediaBytesCache::peek(const QString& id) const {
  for (const auto& [key, entry] : entries_)
    if (key == id) return entry->bytes();
  return std::nullopt;
}

QStringList MediaBytesCache::ids() const {
  QStringList out;
  for (const auto& entry : entries_) out.append(entry.first);
  return out;
}

void MediaBytesCache::trim() {
  while (int(entries_.size()) > kCapacity) entries_.pop_front();
}

/*
 * Fetches a conversation's latest frame once to fill a frame state that is still empty, and builds
 * the signed-in user's frame image cache.
 */
#include "features/browser/presentation/providers/browser_providers.h"

#include "core/di/core_providers.h"
#include "core/errors/detach.h"
#include "core/network/network_providers.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/browser/data/browser_api.h"
#include "features/browser/data/frame_stores.h"

const NotifierFamily<LatestFrameCatchUp, QString> latestFrameProvider(
    [](Ref& ref, const QString& conversationId) {
      ref.watchState(currentUidProvider);
      return std::make_shared<LatestFrameCatchUp>(ref, conversationId);
    });

LatestFrameCatchUp::LatestFrameCatchUp(Ref& ref, QString conversationId)
    : ref_(ref), conversationId_(std::move(conversationId)) {
  detach(load([this] { return catchUp(); }), "frame catch-up");
}

QCoro::Task<bool> LatestFrameCatchUp::catchUp() {
  // Taken before the await because this object may be disposed while the request runs; it is
  // checked before ref_ and conversationId_ are used again.
  const auto alive = lifetime();
  auto api = ref_.read(browserApiProvider);
  const std::optional<BrowserFrame> frame = co_await api->latest(conversationId_);
  if (!alive || !frame) co_return false;
  auto holder = ref_.read(browserFrameProvider(conversationId_));
  // Read only after the await, so that a frame that arrived during the request is not overwritten
  // by the fetched one.
  if (holder->state()) co_return false;  // a live frame came first
  holder->set(*frame);
  co_return true;
}

const Provider<BrivoFrameCacheManager> frameCacheManagerProvider([](Ref& ref) {
  // The key follows the uid, so a change of user opens another store.
  const QString key = BrivoFrameCacheManager::keyFor(ref.watchState(currentUidProvider));
  auto stores = ref.watch(frameStoresProvider);
  std::shared_ptr<QNetworkAccessManager> http = ref.watch(httpClientProvider);
  auto tokens = ref.watch(authTokenProvider);
  auto files = std::make_shared<AuthedFrameFileService>(
      http,
      [tokens](bool force) -> QCoro::Task<std::optional<QString>> {
        return tokens->idToken(force);
      },
      QUrl(*ref.watch(apiBaseUrlProvider)), ref.watch(clockProvider));
  auto store = stores->open(key, files);
  // Captures the key by value, so disposal empties the store opened here and not the next user's.
  // Disposal does not wait for the emptying to finish.
  ref.onDispose([stores, key] { detach(stores->empty(key), "frame store emptying"); });
  return store;
});

/*
 * Supplies the home screen with three independent things: a counter that restarts it, a flag for
 * connected apps derived from the app list, and a loader for announcement icons. The first two
 * publish through notifiers, while the loader is a function that callers await for each address.
 */
#include "features/conversations/presentation/providers/home_providers.h"

#include <QDebug>
#include <QFile>

#include "core/errors/error_text.h"
#include "core/errors/settle.h"
#include "core/network/image_stores.h"
#include "features/apps/presentation/providers/apps_providers.h"
#include "features/calls/presentation/providers/call_mode_provider.h"
#include "features/conversations/presentation/providers/new_chat_provider.h"

void HomeFreshStart::start() {
  // Only live state is reset: reading either here would create it.
  if (auto* newChat = ref_.container().existing(newChatProvider)) newChat->clear();
  if (auto* callMode = ref_.container().existing(callModeProvider(std::nullopt))) callMode->end();
  // Comes last, so whatever is rebuilt on the new count finds the held message and the call mode
  // already reset.
  setState(state() + 1);
}

const NotifierProvider<HomeFreshStart> homeFreshStartProvider([](Ref& ref) {
  return std::make_shared<HomeFreshStart>(ref);
});

namespace {

// Keeps unknown apart from no: without a loaded list the answer is none, while a loaded list that
// is empty or has no connected app gives false.
std::optional<bool> anyConnected(const AsyncValue<QList<ConnectedApp>>& apps) {
  const QList<ConnectedApp>* list = apps.valueOrNull();
  if (!list) return std::nullopt;
  for (const ConnectedApp& app : *list)
    if (app.connected) return true;
  return false;
}

}  // namespace

// Starts from the app list's present state, then publishes only when the derived answer changes.
// Connecting a second app keeps it at true and notifies nobody.
HasConnectedApp::HasConnectedApp(Ref& ref)
    : Notifier(anyConnected(ref.container().readState(appsProvider))) {
  ref.listen(appsProvider, [this](const AsyncValue<QList<ConnectedApp>>& apps) {
    if (const std::optional<bool> now = anyConnected(apps); now != state()) setState(now);
  });
}

const NotifierProvider<HasConnectedApp> hasConnectedAppProvider(
    [](Ref& ref) { return std::make_shared<HasConnectedApp>(ref); }, Lifetime::whileWatched);

namespace {

// An icon is small: a month is long enough to keep it, and a few announcements at a time.
constexpr FileStoreRules kAnnouncementIconRules{std::chrono::days(30), 20};
// 1,048,576 bytes, used both as the store's limit and as the most that is read from the file.
constexpr qint64 kAnnouncementIconMaxBytes = 1024 * 1024;

// The store and address are taken by value, so they live in the coroutine for the whole download.
QCoro::Task<QImage> announcementIcon(std::shared_ptr<FileStore> store, QString address) {
  const QUrl url(address);
  // Checked before the store is asked, so an empty, relative or http address causes no download.
  // QUrl lower-cases the scheme, so HTTPS passes as well.
  if (url.scheme() != QLatin1String("https") || url.host().isEmpty()) co_return QImage();
  const auto fetch = [&store, &address] { return store->getFile(address); };
  const auto [path, failure] = co_await settle(fetch);
  if (failure) {
    // The sparkle stands in; nothing else needs to know.
    qDebug().noquote() << "[home] announcement icon not loaded:" << errorText(failure);
    co_return QImage();
  }
  QFile file(*path);
  if (!file.open(QIODevice::ReadOnly)) co_return QImage();
  // Data that cannot be decoded gives a null image, the same result as the failures above, so
  // callers test for one thing only.
  QImage image = QImage::fromData(file.read(kAnnouncementIconMaxBytes));
  co_return image;
}

}  // namespace

const Provider<AnnouncementImage> announcementImageProvider([](Ref& ref) {
  const std::shared_ptr<FileStore> store =
      ref.read(imageStoresProvider)
          ->store(QString::fromLatin1(kAnnouncementIconStore), kAnnouncementIconRules,
                  kAnnouncementIconMaxBytes);
  // The function shares ownership of the store, so it stays usable after this builder returns.
  return std::make_shared<AnnouncementImage>(
      [store](QString address) { return announcementIcon(store, std::move(address)); });
});

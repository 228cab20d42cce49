/*
 * Loads the wallet through the apps client for the current user, and removes it on request.
 * Removal leaves the loaded state as it is.
 */
#include "features/apps/presentation/providers/link_wallet_provider.h"

#include "core/analytics/analytics.h"
#include "core/analytics/product_events.h"
#include "core/errors/detach.h"
#include "features/apps/data/apps_api.h"
#include "features/auth/presentation/providers/auth_providers.h"

LinkWalletNotifier::LinkWalletNotifier(Ref& ref) : ref_(ref) {
  (void)ref.watchState(currentUidProvider);
  auto api = ref.watch(appsApiProvider);
  auto loader = [api] { return api->get(QString::fromLatin1(kSlug)); };
  detach(load(loader), "load the Link wallet");
}

QCoro::Task<> LinkWalletNotifier::remove() {
  // Both are fetched before the await, so nothing after it needs the notifier, which may be
  // released while the request runs.
  auto api = ref_.read(appsApiProvider);
  auto analytics = ref_.read(analyticsProvider);
  const QString slug = QString::fromLatin1(kSlug);
  co_await api->disconnect(slug);
  track(*analytics, QStringLiteral("app_disconnected"), Json{{"app", kSlug}});
}

const NotifierProvider<LinkWalletNotifier> linkWalletProvider(
    [](Ref& ref) { return std::make_shared<LinkWalletNotifier>(ref); }, Lifetime::whileWatched);

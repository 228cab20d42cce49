#include "features/apps/presentation/providers/apps_gateway.h"

#include "core/navigation/open_url.h"

const Provider<AppsGateway> appsGatewayProvider([](Ref&) {
  return std::make_shared<AppsGateway>();
});

QCoro::Task<ConnectResult> AppsGateway::openConsent(std::shared_ptr<LinkContext> context,
                                                    QString link, std::optional<QString>,
                                                    AppEntry) {
  ProviderContainer* container = context ? context->container() : nullptr;
  const std::shared_ptr<UrlOpener> opener =
      container ? container->read(urlOpenerProvider) : nullptr;
  if (opener && *opener)
    co_await (*opener)(context, link);
  else
    co_await openExternalUrl(context, link);
  co_return ConnectResult::notConnected;
}

QCoro::Task<std::optional<QList<Account>>> AppsGateway::refreshAccounts() {
  co_return std::nullopt;
}

QCoro::Task<> AppsGateway::offerBankAlerts(std::shared_ptr<LinkContext>) { co_return; }

const Provider<BrowserSignInSource> browserSignInSourceProvider([](Ref&) {
  return std::make_shared<BrowserSignInSource>();
});

#include "features/apps/presentation/providers/apps_gateway.h"

#include "core/navigation/open_url.h"

const Provider<AppsGateway> appsGatewayProvider([](Ref&) {
  return std::make_shared<AppsGateway>();
});

QCoro::Task<std::optional<QList<Account>>> AppsGateway::refreshAccounts() {
  co_return std::nullopt;
}

QCoro::Task<> AppsGateway::offerBankAlerts(std::shared_ptr<LinkContext>) { co_return; }

const Provider<BrowserSignInSource> browserSignInSourceProvider([](Ref&) {
  return std::make_shared<BrowserSignInSource>();
});

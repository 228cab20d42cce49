#include "features/conversations/presentation/providers/home_providers.h"

#include <gtest/gtest.h>

#include "features/apps/presentation/providers/apps_gateway.h"
#include "features/calls/presentation/providers/call_mode_provider.h"

TEST(HomeFreshStart, CountsEveryResetAndCreatesNoCallMode) {
  ProviderContainer container;
  auto fresh = container.read(homeFreshStartProvider);
  fresh->start();
  fresh->start();
  EXPECT_EQ(fresh->state(), 2);
  EXPECT_FALSE(container.exists(callModeProvider(std::nullopt)));
}

TEST(HomeFreshStart, EndsALiveHomeCallModeOnly) {
  ProviderContainer container(
      {bindFamily(callModeProvider, [](Ref&, const std::optional<QString>&) {
        return std::make_shared<CallModeNotifier>(true);
      })});
  auto home = container.listen(callModeProvider(std::nullopt), [](const bool&) {});
  auto thread = container.listen(callModeProvider(QString("c1")), [](const bool&) {});
  container.read(homeFreshStartProvider)->start();
  EXPECT_FALSE(container.readState(callModeProvider(std::nullopt)));
  EXPECT_TRUE(container.readState(callModeProvider(QString("c1"))));
}

namespace {

// An app list the test changes, saying so as the apps feature's does.
class ChangingApps final : public AppsGateway {
 public:
  std::optional<QList<ConnectedApp>> list;
  std::optional<QList<ConnectedApp>> apps() const override { return list; }
  void set(std::optional<QList<ConnectedApp>> apps) {
    list = std::move(apps);
    emit appsChanged();
  }
};

}  // namespace

TEST(HasConnectedApp, FollowsTheAppListAsItLoadsAndChanges) {
  auto apps = std::make_shared<ChangingApps>();
  ProviderContainer container(
      {bind(appsGatewayProvider, std::static_pointer_cast<AppsGateway>(apps))});
  QList<std::optional<bool>> seen;
  auto sub = container.listen(hasConnectedAppProvider,
                              [&](const std::optional<bool>& value) { seen << value; });
  EXPECT_EQ(container.readState(hasConnectedAppProvider), std::nullopt);  // still loading
  apps->set(QList<ConnectedApp>{{.slug = "gmail", .connected = false}});
  apps->set(QList<ConnectedApp>{{.slug = "gmail", .connected = false},
                                {.slug = "slack", .connected = true}});
  // The same answer again tells nobody.
  apps->set(QList<ConnectedApp>{{.slug = "slack", .connected = true}});
  EXPECT_EQ(seen, (QList<std::optional<bool>>{false, true}));
}

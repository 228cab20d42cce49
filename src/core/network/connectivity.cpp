/*
 * Turns the platform's link reports into one state and a yes-or-no offline answer. Links come from
 * a one-time check and from the change signal, and both end in apply(), which sets a LinkSet.
 * deviceOfflineProvider works out its answer from that state through isOffline, so an unanswered
 * check reads as online.
 */
#include "core/network/connectivity.h"

#include <algorithm>

#include "core/errors/detach.h"
#include "core/errors/error_text.h"
#include "core/utils/log.h"

// all_of is true for an empty set, hence the separate empty() test.
bool isOffline(const std::optional<LinkSet>& links) {
  return links && !links->empty() &&
         std::all_of(links->begin(), links->end(), [](LinkKind k) { return k == LinkKind::none; });
}

PluginConnectivityGateway::PluginConnectivityGateway(std::shared_ptr<Connectivity> plugin)
    : plugin_(std::move(plugin)) {
  connect(plugin_.get(), &Connectivity::linksChanged, this, &ConnectivityGateway::changed);
}

QCoro::Task<QList<LinkKind>> PluginConnectivityGateway::check() {
  QList<LinkKind> links = plugin_->links();
  co_return links;
}

NetworkLinksNotifier::NetworkLinksNotifier(std::shared_ptr<ConnectivityGateway> gateway)
    : gateway_(std::move(gateway)) {
  QObject::connect(gateway_.get(), &ConnectivityGateway::changed, this,
                   [this](const QList<LinkKind>& links) {
                     changeSeen_ = true;
                     apply(links);
                   });
  QObject::connect(gateway_.get(), &ConnectivityGateway::failed, this, [](const QString& error) {
    logLine(QStringLiteral("[network] connectivity error: ") + error);
  });
  // Started after the connections are made, so a change that overtakes the check is seen and
  // marked.
  detach(firstCheck(lifetime_.token()), "connectivity first check");
}

NetworkLinksNotifier::~NetworkLinksNotifier() = default;

QCoro::Task<> NetworkLinksNotifier::firstCheck(LifetimeGuard::Token alive) {
  auto gateway = gateway_;
  QList<LinkKind> links;
  try {
    links = co_await gateway->check();
  } catch (const std::exception& e) {
    if (alive) logLine(QStringLiteral("[network] connectivity check failed: ") + errorText(e));
    // No state is set here, so until a change arrives the device counts as online.
    co_return;
  }
  // The token is tested first because changeSeen_ must not be read once the notifier is gone.
  if (!alive || changeSeen_) co_return;
  apply(links);
}

void NetworkLinksNotifier::apply(const QList<LinkKind>& links) {
  // [none, none] becomes {none}: order and repeats do not make a new state.
  LinkSet next(links.begin(), links.end());
  if (state() && *state() == next) return;
  setState(std::move(next));
}

const Provider<ConnectivityGateway> connectivityGatewayProvider([](Ref& ref) {
  return std::make_shared<PluginConnectivityGateway>(ref.watch(connectivityPluginProvider));
});

const NotifierProvider<NetworkLinksNotifier> networkLinksProvider(
    [](Ref& ref) {
      return std::make_shared<NetworkLinksNotifier>(ref.watch(connectivityGatewayProvider));
    },
    Lifetime::whileWatched);

const Provider<bool> deviceOfflineProvider(
    [](Ref& ref) { return isOffline(ref.watchState(networkLinksProvider)); },
    Lifetime::whileWatched);

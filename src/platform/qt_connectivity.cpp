/*
 * Maps Qt's reachability and transport medium to a list of link kinds and signals when that list
 * changes. Both Qt signals lead to report, which recomputes the list through links and compares it
 * with the last one sent.
 */
#include "platform/qt_connectivity.h"

#include <QNetworkInformation>
#include <utility>

void QtConnectivity::start() {
  if (std::exchange(started_, true)) return;
  if (!QNetworkInformation::instance())
    QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
  auto* info = QNetworkInformation::instance();
  if (!info) return;
  connect(info, &QNetworkInformation::reachabilityChanged, this, &QtConnectivity::report);
  connect(info, &QNetworkInformation::transportMediumChanged, this, &QtConnectivity::report);
  // Qt's signals tell only of later changes, so the present state is reported here. As last_
  // starts empty, an unknown state emits nothing.
  report();
}

QList<LinkKind> QtConnectivity::links() const {
  // Before start the answer is empty, even if a back end is already loaded.
  const auto* info = started_ ? QNetworkInformation::instance() : nullptr;
  if (!info) return {};
  using R = QNetworkInformation::Reachability;
  switch (info->reachability()) {
    case R::Unknown:
      return {};
    case R::Disconnected:
      return {LinkKind::none};
    default:
      break;
  }
  using M = QNetworkInformation::TransportMedium;
  switch (info->transportMedium()) {
    case M::Ethernet:
      return {LinkKind::ethernet};
    case M::WiFi:
      return {LinkKind::wifi};
    case M::Cellular:
      return {LinkKind::mobile};
    case M::Bluetooth:
      return {LinkKind::bluetooth};
    default:
      return {LinkKind::other};
  }
}

void QtConnectivity::report() {
  const auto now = links();
  if (now == last_) return;
  last_ = now;
  emit linksChanged(now);
}

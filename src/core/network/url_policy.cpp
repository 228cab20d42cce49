/*
 * Decides from a URL's scheme and host whether it may be fetched. isFetchAllowed is the base rule;
 * outside development builds isOutsideFetchAllowed also checks the host against a table of local
 * ranges.
 */
#include "core/network/url_policy.h"

#include <QHostAddress>
#include <array>
#include <utility>

#include "build_config.h"

bool isLoopbackHost(const QString& host) {
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  // QHostAddress is null for text that is not an address, so an ordinary host name ends as false.
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

bool isFetchAllowed(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("https")) return true;
  return scheme == QLatin1String("http") && !build_config::kRelease && isLoopbackHost(url.host());
}

namespace {

// The ranges that are not the open internet (IANA's special-purpose registries).
const std::array<std::pair<const char*, int>, 20>& localRanges() {
  static const std::array<std::pair<const char*, int>, 20> ranges{{
      {"0.0.0.0", 8},      {"10.0.0.0", 8},    {"100.64.0.0", 10},   {"127.0.0.0", 8},
      {"169.254.0.0", 16}, {"172.16.0.0", 12}, {"192.0.0.0", 24},    {"192.0.2.0", 24},
      {"192.168.0.0", 16}, {"198.18.0.0", 15}, {"198.51.100.0", 24}, {"203.0.113.0", 24},
      {"224.0.0.0", 4},    {"240.0.0.0", 4},   {"::", 128},          {"::1", 128},
      {"fc00::", 7},       {"fe80::", 10},     {"fec0::", 10},       {"ff00::", 8},
  }};
  return ranges;
}

bool isLocalAddress(QHostAddress address) {
  // An IPv4 address written as IPv6 (::ffff:10.0.0.1) is that IPv4 address.
  bool mapped = false;
  const quint32 v4 = address.toIPv4Address(&mapped);
  if (mapped) address = QHostAddress(v4);
  for (const auto& [network, length] : localRanges())
    if (address.isInSubnet(QHostAddress(QString::fromLatin1(network)), length)) return true;
  return false;
}

}  // namespace

bool isLocalNetworkHost(const QString& host) {
  // A final dot only marks a fully qualified name, so "localhost." has to match like "localhost".
  const QString name = host.endsWith(u'.') ? host.chopped(1) : host;
  if (name.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
      name.endsWith(QLatin1String(".localhost"), Qt::CaseInsensitive))
    return true;
  const QHostAddress address(name);
  return !address.isNull() && isLocalAddress(address);
}

bool isOutsideFetchAllowed(const QUrl& url, bool developmentBuild) {
  return isFetchAllowed(url) && (developmentBuild || !isLocalNetworkHost(url.host()));
}

bool isOutsideFetchAllowed(const QUrl& url) {
  return isOutsideFetchAllowed(url, !build_config::kRelease);
}

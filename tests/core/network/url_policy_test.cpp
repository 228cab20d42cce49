/*
 * Checks which links from outside may be fetched. Two questions are kept apart: whether a host
 * lies on this machine or a local network, and whether the link as a whole is allowed. Development
 * builds lift the network rule but not the scheme rules.
 */
#include "core/network/url_policy.h"

#include <gtest/gtest.h>

namespace {

struct HostCase {
  const char* url;
  bool local;
};

// Links a message or a redirect could hold, by whether they reach this machine or a network
// behind it.
const HostCase kHosts[] = {
    {"https://example.com/a.png", false},
    {"https://93.184.216.34/a.png", false},
    {"https://[2606:2800:220:1:248:1893:25c8:1946]/a.png", false},
    {"https://172.32.0.1/a.png", false},
    {"https://100.128.0.1/a.png", false},
    {"https://localhost/a.png", true},
    {"https://LOCALHOST./a.png", true},
    {"https://printer.localhost/a.png", true},
    {"https://127.0.0.1/a.png", true},
    {"https://127.1/a.png", true},
    {"https://2130706433/a.png", true},
    {"https://0x7f000001/a.png", true},
    {"https://0.0.0.0/a.png", true},
    {"https://10.1.2.3/a.png", true},
    {"https://100.64.0.1/a.png", true},
    {"https://169.254.169.254/latest/meta-data", true},
    {"https://172.16.0.1/a.png", true},
    {"https://172.31.255.255/a.png", true},
    {"https://192.168.1.1/a.png", true},
    {"https://224.0.0.1/a.png", true},
    {"https://255.255.255.255/a.png", true},
    {"https://[::1]/a.png", true},
    {"https://[::]/a.png", true},
    {"https://[fd00::1]/a.png", true},
    {"https://[fe80::1]/a.png", true},
    {"https://[::ffff:10.0.0.1]/a.png", true},
    {"https://[::ffff:169.254.169.254]/a.png", true},
};

TEST(UrlPolicy, OutsideLinksToLocalNetworksAreRefusedOutsideDevelopmentBuilds) {
  for (const HostCase& c : kHosts) {
    const QUrl url(QString::fromLatin1(c.url));
    // An unparsable link would have an empty host and make the checks below meaningless.
    ASSERT_TRUE(url.isValid()) << c.url;
    // QUrl returns an IPv6 host without its brackets, and that is the form the function receives.
    EXPECT_EQ(isLocalNetworkHost(url.host()), c.local)
        << c.url << " host " << url.host().toStdString();
    EXPECT_EQ(isOutsideFetchAllowed(url, false), !c.local) << c.url;
    // A developer may serve pictures from a machine of their own network.
    EXPECT_TRUE(isOutsideFetchAllowed(url, true)) << c.url;
  }
}

TEST(UrlPolicy, OutsideLinksKeepTheSchemeRules) {
  for (bool development : {false, true}) {
    EXPECT_FALSE(isOutsideFetchAllowed(QUrl("file:///etc/passwd"), development));
    EXPECT_FALSE(isOutsideFetchAllowed(QUrl("http://example.com/a.png"), development));
    // The scheme is right here, but there is no host.
    EXPECT_FALSE(isOutsideFetchAllowed(QUrl("https:///a.png"), development));
  }
}

}  // namespace

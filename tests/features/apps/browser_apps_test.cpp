// The table of sites the assistant signs in to, as the in-chat sign-in looks them up.
#include <gtest/gtest.h>

#include "features/apps/domain/browser_app.h"
#include "features/apps/presentation/widgets/app_logo_badge.h"

namespace {

struct AtCase {
  const char* name;
  std::optional<QString> link;
  std::optional<QString> app;  // the id found
};

class BrowserAppAtTest : public ::testing::TestWithParam<AtCase> {};

TEST_P(BrowserAppAtTest, FindsTheFirstAppOnTheLinksHost) {
  const auto found = browserAppAt(browserAppTable(), GetParam().link);
  EXPECT_EQ(found ? std::optional(found->id) : std::nullopt, GetParam().app);
}

INSTANTIATE_TEST_SUITE_P(
    Links, BrowserAppAtTest,
    ::testing::Values(AtCase{"Subdomain", "https://www.zomato.com/login", "zomato"},
                      AtCase{"Capitals", "https://M.UBER.COM/go", "uber"},
                      AtCase{"ExtraSite", "https://zepto.com/", "zepto"},
                      AtCase{"MainSite", "https://www.zeptonow.com/cart", "zepto"},
                      AtCase{"EndsWithASiteWithoutADot", "https://notzomato.com/", std::nullopt},
                      AtCase{"BareDomainHasNoHost", "zomato.com", std::nullopt},
                      AtCase{"OutsideTheTable", "https://example.com/", std::nullopt},
                      AtCase{"Empty", QString(), std::nullopt},
                      AtCase{"None", std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BrowserApps, TheTableHoldsFifteenSitesAndTheirOtherWaysIn) {
  const QList<BrowserApp>& table = browserAppTable();
  ASSERT_EQ(table.size(), 15);
  const auto byId = [&](const QString& id) {
    return *std::find_if(table.begin(), table.end(), [&](const auto& a) { return a.id == id; });
  };
  // Any method: Google then Apple; phone only: none, and it signs in by phone alone.
  EXPECT_EQ(byId("ola").otherMethods(), (QList{SignInMethod::google, SignInMethod::apple}));
  EXPECT_TRUE(byId("swiggy").otherMethods().isEmpty());
  EXPECT_TRUE(byId("swiggy").phoneOnly());
  EXPECT_FALSE(byId("ola").phoneOnly());
  EXPECT_EQ(byId("uber").otherMethods(), (QList{SignInMethod::google, SignInMethod::apple}));
  EXPECT_TRUE(byId("zomato").signInFirst);
  EXPECT_FALSE(byId("bookmyshow").signInFirst);
  // A host above a site belongs to it too.
  EXPECT_TRUE(BrowserApp{.sites = {"accounts.google.com"}}.isOn("Google.com"));
}

TEST(AppLogoBadge, FallsBackToTheFirstLetterOfTheName) {
  EXPECT_EQ(AppLogoBadge::letterOf("whatsApp"), "W");
  EXPECT_EQ(AppLogoBadge::letterOf("  "), "?");
  EXPECT_EQ(AppLogoBadge::letterOf(QString::fromUtf8("😀 Club")), QString::fromUtf8("😀"));
}

}  // namespace

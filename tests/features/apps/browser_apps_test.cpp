// The sites the assistant signs in to and the pure helpers around them: site matching (which a
// bare public suffix never passes), the e-mail check, the failure sentences in their order, the
// vault login and the masked account, and what an in-chat sign-in waits for.
#include <gtest/gtest.h>

#include <QImage>
#include <QUrl>

#include "features/apps/domain/browser_app.h"
#include "features/apps/domain/connector_catalog.h"
#include "features/apps/presentation/widgets/app_logo_badge.h"

namespace {

// Only for ids that are in the table: the optional is dereferenced without a check. A test for an
// unknown id has to call browserAppById itself.
BrowserApp byId(const QString& id) { return *browserAppById(id); }

struct AtCase {
  const char* name;
  // No link and an empty link are separate inputs, and each has its own case.
  std::optional<QString> link;
  std::optional<QString> app;  // the id found
};

class BrowserAppAtTest : public ::testing::TestWithParam<AtCase> {};

TEST_P(BrowserAppAtTest, FindsTheFirstAppOnTheLinksHost) {
  const auto found = browserAppAt(GetParam().link);
  // Only the ids are compared. When no app is found, both sides must be nullopt.
  EXPECT_EQ(found ? std::optional(found->id) : std::nullopt, GetParam().app);
}

// The misses mark the limits. "notzomato.com" ends with "zomato.com" but has no dot before it, so
// it is another site. "zomato.com" without a scheme is parsed by QUrl as a path and leaves no host
// to match. The host "com" is a parent of many sites and must not pick the first of them.
INSTANTIATE_TEST_SUITE_P(
    Links, BrowserAppAtTest,
    ::testing::Values(AtCase{"Subdomain", "https://www.zomato.com/login", "zomato"},
                      AtCase{"Capitals", "https://M.UBER.COM/go", "uber"},
                      AtCase{"ExtraSite", "https://zepto.com/", "zepto"},
                      AtCase{"MainSite", "https://www.zeptonow.com/cart", "zepto"},
                      AtCase{"EndsWithASiteWithoutADot", "https://notzomato.com/", std::nullopt},
                      AtCase{"BareDomainHasNoHost", "zomato.com", std::nullopt},
                      AtCase{"NotAUrl", "::not a link::", std::nullopt},
                      AtCase{"OutsideTheTable", "https://example.com/", std::nullopt},
                      AtCase{"PublicSuffixHost", "https://com/", std::nullopt},
                      AtCase{"Empty", QString(), std::nullopt},
                      AtCase{"None", std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct IsOnCase {
  const char* name;
  QStringList sites;  // the host, then the extra sites
  const char* host;
  bool on;
};

class BrowserAppIsOnTest : public ::testing::TestWithParam<IsOnCase> {};

TEST_P(BrowserAppIsOnTest, MatchesTheSitesTheirSubdomainsAndTheirParentsButNoPublicSuffix) {
  const IsOnCase& c = GetParam();
  // The first entry becomes the host and the rest the extra sites, so a case needs at least one
  // entry. With just one, mid(1) gives an empty list.
  const BrowserApp app{.host = c.sites.first(), .extraSites = c.sites.mid(1)};
  EXPECT_EQ(app.isOn(QString::fromUtf8(c.host)), c.on);
}

// Matching runs both ways: a subdomain of a site counts, and so does its parent, as "Google.com"
// does for accounts.google.com. That is why public suffixes need refusing, since "com" is likewise
// a parent of zomato.com. Counting labels would not be enough: "co.in" has two, just like
// "google.com", yet it must fail while "amazon.co.in" passes.
INSTANTIATE_TEST_SUITE_P(
    Hosts, BrowserAppIsOnTest,
    ::testing::Values(IsOnCase{"Same", {"zomato.com"}, "zomato.com", true},
                      IsOnCase{"Capitals", {"zomato.com"}, "ZOMATO.com", true},
                      IsOnCase{"Subdomain", {"zomato.com"}, "www.zomato.com", true},
                      IsOnCase{"ParentOfASite", {"accounts.google.com"}, "Google.com", true},
                      IsOnCase{"ExtraSite", {"zeptonow.com", "zepto.com"}, "app.zepto.com", true},
                      IsOnCase{"EndsWithoutADot", {"zomato.com"}, "notzomato.com", false},
                      IsOnCase{"OneLabel", {"zomato.com"}, "com", false},
                      IsOnCase{"OneLabelIndia", {"amazon.in"}, "in", false},
                      IsOnCase{"TwoLabelSuffix", {"amazon.co.in"}, "co.in", false},
                      IsOnCase{"TwoLabelSuffixCapitals", {"shop.co.uk"}, "CO.UK", false},
                      IsOnCase{"UnderATwoLabelSuffix", {"amazon.co.in"}, "amazon.co.in", true},
                      IsOnCase{"Empty", {"zomato.com"}, "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BrowserApps, TheTableHoldsFifteenSitesWithTheirWaysInLogosAndLines) {
  const QList<BrowserApp>& table = browserAppTable();
  // An ASSERT, so a table of another size stops the test before the rows are looked at. Adding a
  // site means changing this number and the list of ids below.
  ASSERT_EQ(table.size(), 15);
  QStringList ids;
  for (const BrowserApp& app : table) {
    ids << app.id;
    EXPECT_TRUE(app.startUrl.startsWith("https://")) << app.id.toStdString();
    // The page where a sign-in starts must itself count as being on the app's sites, so a start
    // address and its host have to be changed together.
    EXPECT_TRUE(app.isOn(QUrl(app.startUrl).host())) << app.id.toStdString();
    // Every logo the badge names is shipped with the application.
    EXPECT_FALSE(QImage(connectorLogoResource(app.logoAsset())).isNull()) << app.id.toStdString();
  }
  // The order is checked as well as the content. It matters because a link is given to the first
  // app in the table that matches its host.
  EXPECT_EQ(ids, (QStringList{"google", "uber", "ola", "swiggy", "zomato", "blinkit", "zepto",
                              "amazon", "flipkart", "myntra", "district", "bookmyshow", "air_india",
                              "makemytrip", "cleartrip"}));
  // Any method: Google then Apple; phone only: none, and it signs in by phone alone.
  EXPECT_EQ(byId("ola").otherMethods(), (QList{SignInMethod::google, SignInMethod::apple}));
  EXPECT_TRUE(byId("swiggy").otherMethods().isEmpty());
  EXPECT_TRUE(byId("swiggy").phoneOnly());
  EXPECT_FALSE(byId("ola").phoneOnly());
  EXPECT_EQ(byId("uber").otherMethods(), (QList{SignInMethod::google, SignInMethod::apple}));
  EXPECT_TRUE(byId("google").takesEmail());
  EXPECT_FALSE(byId("ola").takesEmail());  // any method does not count
  EXPECT_TRUE(byId("zomato").connectFirst);
  EXPECT_FALSE(byId("bookmyshow").connectFirst);
  // The main host comes first, then the extra sites.
  EXPECT_EQ(byId("zepto").sites(), (QStringList{"zeptonow.com", "zepto.com"}));
  EXPECT_EQ(byId("air_india").initial, "AI");
  EXPECT_EQ(byId("air_india").logoAsset(), "assets/connectors/air_india.png");
  // Google has a blurb of its own; the others take their section's.
  EXPECT_EQ(byId("google").blurb(), "Continue with Google on Zomato, Swiggy and other apps.");
  EXPECT_EQ(byId("uber").blurb(), "Rides, pickup locations and trip details.");
  EXPECT_EQ(byId("district").blurb(), "Movies, events and ticket details.");
  // An unknown id is an ordinary result here, not an error.
  EXPECT_EQ(browserAppById("nowhere"), std::nullopt);
}

TEST(BrowserApps, TheGoalAsksForALogInAndNamesTheWayIn) {
  // The whole text is compared, so any change of wording in the goal has to be made here too. For
  // Google only the opening is checked, as that is the part that names the way in.
  EXPECT_EQ(signInGoal(byId("swiggy"), SignInMethod::phone),
            "Log in to Swiggy with the mobile number in the details, and ask me for the one-time "
            "code the site sends. Choose log in, not sign up: the account already exists. You "
            "are done only when the page shows the account is signed in (its name, profile or "
            "account menu); a sign-up or log-in form still on screen means you are not done.");
  EXPECT_TRUE(signInGoal(byId("uber"), SignInMethod::google)
                  .startsWith("Log in to Uber with its \"Continue with Google\" option"));
}

struct EmailCase {
  const char* typed;
  std::optional<QString> address;
};

class EmailAddressTest : public ::testing::TestWithParam<EmailCase> {};

// The result is the trimmed address, or nullopt when the text is not one address.
TEST_P(EmailAddressTest, TakesOneTrimmedAddress) {
  EXPECT_EQ(emailAddress(QString::fromUtf8(GetParam().typed)), GetParam().address);
}

// Spaces around the address are dropped, but one inside it refuses the whole text. The other
// refusals are a domain without a dot, a second "@", nothing before the "@", and no text at all.
INSTANTIATE_TEST_SUITE_P(Typed, EmailAddressTest,
                         ::testing::Values(EmailCase{"  ravi@mail.com ", QString("ravi@mail.com")},
                                           EmailCase{"ravi@mail", std::nullopt},
                                           EmailCase{"ra vi@mail.com", std::nullopt},
                                           EmailCase{"ravi@@mail.com", std::nullopt},
                                           EmailCase{"@mail.com", std::nullopt},
                                           EmailCase{"", std::nullopt}));

struct FailureCase {
  const char* name;
  std::optional<QString> error;
  std::optional<QString> outcome;
  const char* status;
  QString expected;
};

class SignInFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(SignInFailureTest, SaysWhatWentWrongInItsOrder) {
  const FailureCase& c = GetParam();
  // The app is the same for all cases, so the sentences that name a site name Zomato.
  EXPECT_EQ(signInFailure(byId("zomato"), c.error, c.outcome, QString::fromUtf8(c.status)),
            c.expected);
}

// The cases follow the order of precedence. The status cancelled or interrupted comes first, then
// a known outcome, then the site's own error if it is fit to show, and last the generic sentence.
// In NoAnswer, for example, the outcome wins over the error "Site said no".
std::vector<FailureCase> failureCases() {
  const QString generic = "Brivo couldn't sign in to Zomato. Try again.";
  // One "A" and 239 times "b" make 240 characters, the longest error that is still shown. TooLong
  // adds a "c", which makes 241 and gives the generic sentence.
  const QString readable240 = "A" + QString(239, u'b');
  // An error is shown only if it reads like a sentence meant for people. From TooLong to LineBreak
  // the text is refused for its length or for looking like program output, and the generic
  // sentence takes its place.
  return {
      {"CancelledWinsOverAnyOutcome", "Bad", "blocked", "cancelled",
       "Signing in to Zomato was stopped."},
      {"Interrupted", std::nullopt, "no_answer", "interrupted",
       "Brivo's browser restarted while signing in to Zomato. Try again."},
      {"NoAnswer", "Site said no", "no_answer", "failed", "The code took too long. Try again."},
      {"Blocked", std::nullopt, "blocked", "failed",
       "Zomato stopped Brivo's browser at a security check."},
      {"Stuck", std::nullopt, "stuck", "failed",
       "Brivo couldn't find its way through Zomato's sign-in."},
      {"MaxSteps", std::nullopt, "max_steps", "failed",
       "Brivo couldn't find its way through Zomato's sign-in."},
      {"Timeout", std::nullopt, "timeout", "failed",
       "Brivo couldn't find its way through Zomato's sign-in."},
      {"ReadableErrorTrimmed", "  That number isn't registered.  ", std::nullopt, "failed",
       "That number isn't registered."},
      {"Exactly240", readable240, std::nullopt, "failed", readable240},
      {"TooLong", readable240 + "c", std::nullopt, "failed", generic},
      {"LowerCaseStart", "timeout waiting", std::nullopt, "failed", generic},
      {"Exception", "TimeoutException thrown", std::nullopt, "failed", generic},
      {"ErrorColon", "Error: bad", std::nullopt, "failed", generic},
      {"StackPosition", "Failed at page.js:12", std::nullopt, "failed", generic},
      {"Markup", "Saw <div>", std::nullopt, "failed", generic},
      {"Braces", "Got {x}", std::nullopt, "failed", generic},
      {"LineBreak", "Two\nlines", std::nullopt, "failed", generic},
      {"NoError", std::nullopt, "other", "failed", generic},
  };
}

INSTANTIATE_TEST_SUITE_P(Endings, SignInFailureTest, ::testing::ValuesIn(failureCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BrowserApps, MaskedAccountHidesMostOfIt) {
  // The shape of the text decides what stays visible. An e-mail keeps its first letter and its
  // domain. A number of six digits or more keeps its last four, with spaces ignored, so " 98765
  // 43210 " ends in 3210. Other names keep two characters, but "abc" shows none, since two of
  // three would hide little.
  const std::pair<QString, QString> cases[] = {
      {"ravi@mail.com", "r•••@mail.com"},
      {" 98765 43210 ", "•••• 3210"},
      {"987654", "•••• 7654"},
      {"98765", "98•••"},  // five digits are a name
      {"ravish", "ra•••"},
      {"abc", "•••"},
      {"@home", "@h•••"},  // no "@" after the first character
  };
  for (const auto& [account, masked] : cases)
    EXPECT_EQ(maskedAccount(account), masked) << account.toStdString();
}

// This type exists only in the test, so vaultLoginFor cannot depend on one fixed login type. The
// username merely tells which entry was found.
struct Login {
  QString site;
  QString username;
};

TEST(BrowserApps, TheVaultLoginIsTheFirstSavedSiteOfTheApp) {
  const QList<Login> saved{{"https://example.com", "x"},
                           {"com", "suffix"},
                           {" HTTPS://www.Zomato.com:443/login?next=1", "ravi"},
                           {"zomato.com", "second"}};
  const auto found = vaultLoginFor(byId("zomato"), saved);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->username, "ravi");
  EXPECT_FALSE(vaultLoginFor(byId("amazon"), saved).has_value());
  EXPECT_EQ(vaultSiteHost("http://www.zepto.com#top"), "zepto.com");
}

TEST(BrowserApps, SignInWaitTakesTheChosenMethodThenTheCodeThenOpeningThenTheKnownPhone) {
  const BrowserApp phoneOnly = byId("swiggy");
  const BrowserApp any = byId("ola");
  using M = SignInMethod;
  using W = SignInWait;
  // A chosen way other than the phone comes before everything else, even with both flags set. With
  // the phone chosen, the next line gives code although the last flag is off.
  EXPECT_EQ(signInWait(any, M::email, std::nullopt, true, true), W::method);
  EXPECT_EQ(signInWait(any, M::phone, std::nullopt, true, false), W::code);
  EXPECT_EQ(signInWait(any, std::nullopt, std::nullopt, true, true), W::code);
  // This call and the next differ only in the fourth argument. While it is true, opening comes
  // before the known number; once it is false, the known number is used.
  EXPECT_EQ(signInWait(phoneOnly, std::nullopt, "3210", true, false), W::opening);
  EXPECT_EQ(signInWait(phoneOnly, std::nullopt, "3210", false, false), W::usingKnown);
  // The same arguments as the line before, but for an app that takes any method. A known number
  // does not settle the way in there, so the user is asked.
  EXPECT_EQ(signInWait(any, std::nullopt, "3210", false, false), W::ask);
}

TEST(AppLogoBadge, FallsBackToTheFirstLetterOfTheName) {
  EXPECT_EQ(AppLogoBadge::letterOf("whatsApp"), "W");
  EXPECT_EQ(AppLogoBadge::letterOf("  "), "?");
  // The emoji takes two UTF-16 units in a QString, so the letter must be a whole code point. The
  // first QChar alone would be half a character.
  EXPECT_EQ(AppLogoBadge::letterOf(QString::fromUtf8("😀 Club")), QString::fromUtf8("😀"));
}

}  // namespace

// The vocabulary of connected apps: the service's record, the catalogue and its search, the
// texts of failed app actions and the analytics properties of app events.
#include <gtest/gtest.h>

#include <QFile>

#include "core/errors/app_exception.h"
#include "core/utils/log.h"
#include "features/apps/domain/connector_catalog.h"

namespace {

using Json = nlohmann::ordered_json;

// Reading takes a record with missing or wrongly typed fields and falls back to defaults, and a
// record that was written and read back must equal the first.
TEST(ConnectedApp, ReadsLenientlyAndWritesTheKeysInOrder) {
  const ConnectedApp bare = ConnectedApp::fromJson(Json{{"slug", "gmail"}, {"connected", "yes"}});
  EXPECT_EQ(bare.slug, "gmail");
  // The text "yes" is not a JSON boolean, so it reads as false instead of failing.
  EXPECT_FALSE(bare.connected);
  EXPECT_TRUE(bare.name.isEmpty() && bare.logo.isEmpty() && bare.accounts.isEmpty());
  const Json written = bare.toJson();
  QStringList keys;
  for (const auto& [key, value] : written.items()) keys << QString::fromStdString(key);
  // Json keeps its keys in the order they were added, so comparing the lists checks the order as
  // well as the names. Empty accounts are left out, while a missing account id is written as null.
  EXPECT_EQ(keys, (QStringList{"slug", "name", "logo", "connected", "accountId"}));
  EXPECT_TRUE(written["accountId"].is_null());
  EXPECT_EQ(ConnectedApp::fromJson(written), bare);

  const ConnectedApp full =
      ConnectedApp::fromJson(Json{{"slug", "slack"},
                                  {"name", "Slack"},
                                  {"connected", true},
                                  {"account", "me@x.com"},
                                  {"accounts",
                                   {{{"id", "a1"}, {"address", "me@x.com"}, {"group", "work"}},
                                    {{"id", "a2"}, {"address", "me@y.com"}, {"group", "Work"}},
                                    "bad"}}});
  // Three entries were given, but "bad" is not an object and is dropped without spoiling the
  // others.
  ASSERT_EQ(full.accounts.size(), 2);
  EXPECT_EQ(full.accounts[0].group, AccountGroup::work);
  // The group is matched with its case: "Work" is not "work" and falls back to personal.
  EXPECT_EQ(full.accounts[1].group, AccountGroup::personal);
  EXPECT_EQ(ConnectedApp::fromJson(full.toJson()), full);
  EXPECT_EQ(full.connectedStatus(), "2 accounts");
  // The status text does not look at the connected flag: bare has it false and no accounts, and
  // still gets the plain word. A count appears for the two accounts above.
  EXPECT_EQ(bare.connectedStatus(), "Connected");
}

// The sizes are fixed on purpose in this test: a row added to or removed from the catalogue needs
// them changed here, and its logo has to be built into the resources.
TEST(ConnectorCatalog, HoldsTheRowsInOrderWithTheirLogosShipped) {
  const QList<CatalogApp>& catalog = connectorCatalog();
  ASSERT_EQ(catalog.size(), 21);
  // The second character is a variation selector asking for the emoji form. It is part of the
  // string, so a glyph without it would not be equal.
  EXPECT_EQ(catalog.first().glyph, QString::fromUtf8("\u2709\ufe0f"));
  // There are fewer toolkits than the 21 rows, so code must not expect a toolkit of its own for
  // each row.
  EXPECT_EQ(catalogToolkits().size(), 12);
  for (const CatalogApp& app : catalog) {
    // The one row that may lack a logo; the others must name an asset that exists as a resource.
    if (app.id == QLatin1String("brivo_browser")) {
      EXPECT_EQ(app.logoAsset(), std::nullopt);
      continue;
    }
    // Stops the test here when the logo is unset, because the next line dereferences it.
    ASSERT_TRUE(app.logoAsset()) << app.id.toStdString();
    EXPECT_TRUE(QFile::exists(connectorLogoResource(*app.logoAsset()))) << app.id.toStdString();
  }
  EXPECT_TRUE(QFile::exists(connectorLogoResource("assets/connectors/call_assistant.png")));
  EXPECT_EQ(defaultConnectorOrder().size(), 28);
}

// The toolkit and the row's id are different keys: "googlecalendar" finds the row whose id is
// "google_calendar", but that id finds nothing. Case counts too, so callers must pass the toolkit
// as it is written in the catalogue.
TEST(ConnectorCatalog, FindsARowByItsToolkitExactly) {
  EXPECT_EQ(catalogEntryForToolkit("googlecalendar")->id, "google_calendar");
  EXPECT_EQ(catalogEntryForToolkit("google_calendar"), std::nullopt);
  EXPECT_EQ(catalogEntryForToolkit("GMAIL"), std::nullopt);
  EXPECT_EQ(catalogEntryForToolkit("twitter")->name, "X");
}

struct SearchCase {
  const char* name;
  const char* query;
  bool matches;
};

class ConnectorSearchTest : public ::testing::TestWithParam<SearchCase> {};

// The query is trimmed and compared without case, then tried at the start of the name and of each
// word. So " dr " finds Google Drive through its second word, while "rive" fails because it starts
// inside one. A query of spaces is empty after trimming and matches any name.
TEST_P(ConnectorSearchTest, MatchesTheStartOfTheNameOrOfAWord) {
  EXPECT_EQ(matchesConnectorSearch(QString::fromUtf8(GetParam().name), GetParam().query),
            GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(Queries, ConnectorSearchTest,
                         ::testing::Values(SearchCase{"YouTube & YouTube Music", "music", true},
                                           SearchCase{"Apple Music", "mus", true},
                                           SearchCase{"Google Drive", " dr ", true},
                                           SearchCase{"Google Drive", "rive", false},
                                           SearchCase{"YouTube & YouTube Music", "tube", false},
                                           SearchCase{"Google Drive", "GOO", true},
                                           SearchCase{"Anything", "   ", true}));

// An empty query gives all the groups. A group needs at least one row or browser app to be listed,
// and the groups follow the order of the section enum, so reordering its values reorders the
// screen.
TEST(ConnectorCatalog, GroupsMatchingRowsAndBrowserAppsBySectionWithoutEmptyGroups) {
  const QList<ConnectorGroup> all = connectorGroups("");
  ASSERT_FALSE(all.isEmpty());
  EXPECT_EQ(all.first().section, ConnectorSection::communication);
  ConnectorSection previous = ConnectorSection::communication;
  for (const ConnectorGroup& group : all) {
    EXPECT_FALSE(group.apps.isEmpty() && group.browserApps.isEmpty());
    EXPECT_GE(int(group.section), int(previous));
    previous = group.section;
  }
  // This section has browser apps but no catalogue rows, which shows that a group with one empty
  // list is still kept.
  const auto rides = std::find_if(all.begin(), all.end(), [](const ConnectorGroup& g) {
    return g.section == ConnectorSection::rides;
  });
  ASSERT_NE(rides, all.end());
  EXPECT_TRUE(rides->apps.isEmpty());
  EXPECT_EQ(rides->browserApps.size(), 2);
  // When nothing matches, the list itself is empty, so callers must check it before taking
  // first().
  EXPECT_TRUE(connectorGroups("zzz").isEmpty());
  const QList<ConnectorGroup> google = connectorGroups("google");
  EXPECT_EQ(google.first().apps.first().id, "google_calendar");
}

TEST(AppCapabilities, LooksTheToolkitUpWithoutCaseElseNamesTheApp) {
  // Here "GMAIL" does find its toolkit, unlike in catalogEntryForToolkit, which compares with
  // case.
  EXPECT_EQ(AppCapabilities::of("GMAIL", "Gmail").bullets.size(), 5);
  // A toolkit without texts of its own gets general ones, with the given app name put into them.
  const AppCapabilities other = AppCapabilities::of("linear", "Linear");
  EXPECT_TRUE(other.summary.startsWith("Connect Linear and Brivo can use it for you"));
  EXPECT_EQ(other.bullets.first(), "Read what you have in Linear when a task needs it");
  EXPECT_EQ(appTagline("Spotify", "Spotify"), "Play and find your music");
  EXPECT_EQ(appTagline("linear", "Linear"), "Let Brivo use Linear for you");
}

struct MessageCase {
  const char* name;
  AppAction action;
  // Unset and blank are both allowed, and both lead to a text without a name.
  std::optional<QString> app;
  QString text;
};

class AppErrorMessageTest : public ::testing::TestWithParam<MessageCase> {};

// The exception carries "Internal details", and no expected text contains it: the words come from
// the action and the app name alone.
TEST_P(AppErrorMessageTest, SaysWhichActionFailedAndNeverTheServicesMessage) {
  const auto failure = std::make_exception_ptr(ApiException(500, "boom", "Internal details"));
  EXPECT_EQ(appErrorMessage(failure, GetParam().action, GetParam().app), GetParam().text);
}

// The name is trimmed, so " Gmail " reads as Gmail, and a blank or missing one becomes "that app".
// Loading concerns the whole list and ignores the name it is given. The waitlist text has no "that
// app" form: without a name it says just "the waitlist".
INSTANTIATE_TEST_SUITE_P(
    Actions, AppErrorMessageTest,
    ::testing::Values(
        MessageCase{"Connect", AppAction::connect, " Gmail ",
                    "Couldn't connect Gmail right now. Please try again in a bit."},
        MessageCase{"DisconnectBlank", AppAction::disconnect, "  ",
                    "Couldn't disconnect that app right now. Please try again in a bit."},
        MessageCase{"SkipConnect", AppAction::skipConnect, std::nullopt,
                    "Couldn't skip connecting that app right now. Please try again in a bit."},
        MessageCase{"Load", AppAction::load, "Gmail",
                    "Couldn't load your apps right now. Please try again in a bit."},
        MessageCase{"WaitlistNamed", AppAction::waitlist, "WHOOP",
                    "Couldn't add you to the WHOOP waitlist right now. Please try again in a bit."},
        MessageCase{"WaitlistUnnamed", AppAction::waitlist, std::nullopt,
                    "Couldn't add you to the waitlist right now. Please try again in a bit."}),
    [](const auto& info) { return std::string(info.param.name); });

// A network failure keeps its own user text whatever the action, since it is the connection that
// failed; its second argument, "refused", is not shown. An exception of another kind gets the text
// for loading. The log, in contrast, records the service's status, code and message.
TEST(AppErrors, ATransportFailureSpeaksForItselfAndTheLogNamesTheServicesAnswer) {
  const auto offline = std::make_exception_ptr(NetworkException("You're offline.", "refused"));
  EXPECT_EQ(appErrorMessage(offline, AppAction::waitlist, "WHOOP"), "You're offline.");
  EXPECT_EQ(friendlyAppError(offline).message(), "You're offline.");
  EXPECT_EQ(friendlyAppError(std::make_exception_ptr(std::runtime_error("x"))).message(),
            "Couldn't load your apps right now. Please try again in a bit.");

  LogCapture log;
  logAppError(AppAction::connect, std::make_exception_ptr(ApiException(409, "taken", "Taken.")),
              "gmail");
  logAppError(AppAction::load, std::make_exception_ptr(ApiException(500, std::nullopt, "Down.")));
  // The parts are joined by spaces even when one is empty, so the missing code leaves two spaces
  // in "500  Down.". Without a toolkit the line goes straight from the action to "failed".
  EXPECT_EQ(log.lines(), (QStringList{"[apps] connect gmail failed: 409 taken Taken.",
                                      "[apps] load failed: 500  Down."}));
}

// The second list is the state before and the fourth the state after. The after list is sorted, so
// slack, gmail becomes gmail, slack, and the newly connected are those in it that were not there
// before: gmail. Key order counts in these comparisons, because Json keeps it.
TEST(AppAnalytics, ConnectPropertiesSortCountAndNameTheNewlyConnected) {
  const Json properties = connectEventProperties("gmail", QStringList{"slack"}, AppEntry::forYou,
                                                 QStringList{"slack", "gmail"}, "connected");
  EXPECT_EQ(properties, (Json{{"app", "gmail"},
                              {"source", "for_you"},
                              {"result", "connected"},
                              {"connected_apps_before", {"slack"}},
                              {"connected_apps_count_before", 1},
                              {"first_app", false},
                              {"connected_apps_after", {"gmail", "slack"}},
                              {"connected_apps_count_after", 2},
                              {"newly_connected", {"gmail"}}}));
  // An empty list means it is known that nothing was connected, which makes this the first app.
  EXPECT_EQ(connectEventProperties(std::nullopt, QStringList{}, AppEntry::chat)["first_app"], true);
  // An unset list means the state is not known, so the counts and first_app are left out instead
  // of being reported as zero or true.
  EXPECT_EQ(connectEventProperties("x", std::nullopt, AppEntry::wallet),
            (Json{{"app", "x"}, {"source", "wallet"}}));
  // The flag is worked out from the list: gmail is among the two connected apps. With the list
  // unset, as below, both the flag and the count are dropped.
  EXPECT_EQ(appOpenedProperties("gmail", QStringList{"gmail", "slack"}, AppEntry::homeShortcut),
            (Json{{"app", "gmail"},
                  {"source", "home_shortcut"},
                  {"app_connected", true},
                  {"connected_apps_count", 2}}));
  EXPECT_EQ(appOpenedProperties("gmail", std::nullopt, AppEntry::appsList),
            (Json{{"app", "gmail"}, {"source", "apps_list"}}));
}

// An app that was already connected gets a success toast, a connection that did not come about
// gets none, and a failure gets the error tone; callers must therefore expect an empty result.
TEST(ConnectResultToast, AlreadyConnectedIsASuccess) {
  EXPECT_EQ(connectResultToast("Gmail", ConnectResult::alreadyConnected),
            (ConnectToast{ConnectToastTone::success, "Gmail is already connected."}));
  EXPECT_EQ(connectResultToast("Gmail", ConnectResult::notConnected), std::nullopt);
  EXPECT_EQ(connectResultToast("Gmail", ConnectResult::failed)->tone, ConnectToastTone::error);
}

}  // namespace

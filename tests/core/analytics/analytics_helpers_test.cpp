/*
 * Checks the helpers that decide what reaches analytics: which navigation steps count as screen
 * views, what an event carries, how connection times and a profile turn into JSON, and how an
 * exception becomes a short tag. The screen and event tests hand in a RecordingAnalytics and read
 * back what it captured; the others compare returned values. Times are fixed UTC instants, so
 * results don't depend on the machine's clock or time zone.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "core/analytics/connect_timing.h"
#include "core/analytics/connected_profile.h"
#include "core/analytics/product_events.h"
#include "core/analytics/screen_views.h"
#include "core/errors/app_exception.h"
#include "recording_analytics.h"

namespace {

// Records what the features hand to analytics.
const ViewedRoute kHome{"Home", RouteKind::page};
// The padding is deliberate: the view must be reported as "Settings", with the spaces trimmed.
const ViewedRoute kSettings{"  Settings ", RouteKind::page};
const ViewedRoute kUnnamed{"", RouteKind::page};
const ViewedRoute kBlank{"   ", RouteKind::page};
const ViewedRoute kDialog{"Confirm", RouteKind::dialog};
const ViewedRoute kSheet{"Share", RouteKind::sheet};

}  // namespace

TEST(AnalyticsScreenObserver, ViewsNamedPagesOnly) {
  auto analytics = std::make_shared<RecordingAnalytics>();
  auto observer = screenViewObserver(analytics);

  observer->didPush(kHome);
  observer->didPush(kSettings);
  observer->didPush(kDialog);
  observer->didPop(kDialog, kSettings);  // back to a named page
  observer->didPush(kUnnamed);
  observer->didPush(kSheet);
  observer->didPop(kSheet, kUnnamed);  // closing a sheet over an unnamed route
  // A name of spaces only is empty once trimmed, so this replace reports nothing, while the next
  // one reports Home.
  observer->didReplace(kBlank);
  observer->didReplace(kHome);
  // Nothing lies under the popped page, so there is no route to report.
  observer->didPop(kHome, std::nullopt);
  observer->pageViewed(" Memory ");
  observer->pageViewed("");

  // Settings appears twice: once when pushed and again when the dialog above it closes. A pop
  // reports the page that is uncovered, not the route that goes away.
  EXPECT_EQ(analytics->screens(), (QStringList{"Home", "Settings", "Settings", "Home", "Memory"}));
  EXPECT_EQ(analytics->captured.size(), 5u);
}

TEST(AnalyticsScreenObserver, TheProviderFollowsTheBoundAnalytics) {
  auto analytics = std::make_shared<RecordingAnalytics>();
  // Only the analytics is bound here; the observer's provider has to pick it up from the same
  // container.
  ProviderContainer container({bind(analyticsProvider, analytics)});
  container.read(screenViewObserverProvider)->didPush(kHome);
  EXPECT_EQ(analytics->screens(), QStringList{"Home"});
}

TEST(TrackProductEvent, CapturesWithPropertiesOnlyWhenThereAreAny) {
  RecordingAnalytics analytics;
  track(analytics, "card_opened");
  track(analytics, "card_acted", Json{{"action", "pay"}});
  ASSERT_EQ(analytics.captured.size(), 2u);
  EXPECT_EQ(analytics.captured[0].first, "card_opened");
  EXPECT_TRUE(analytics.captured[0].second.empty());
  EXPECT_EQ(analytics.captured[1].second, (Json{{"action", "pay"}}));
}

TEST(ConnectTiming, RoundsTheDurationToTenthsWithHalvesAwayFromZero) {
  const QDateTime now(QDate(2026, 3, 5), QTime(9, 7), QTimeZone::utc());
  struct Case {
    qint64 ms;
    double seconds;
  };
  // Rounding works on tenths of a second: 12345 ms is 123.45 tenths and gives 12.3, while 12350 ms
  // is 123.5 and goes up to 12.4. The last case starts 150 ms after now, so -1.5 tenths becomes
  // -0.2; rounding halves upwards would give -0.1.
  for (const Case c : {Case{12345, 12.3}, Case{12350, 12.4}, Case{50, 0.1}, Case{49, 0.0},
                       Case{0, 0.0}, Case{-150, -0.2}}) {
    SCOPED_TRACE(c.ms);
    const Json timing = connectTiming(false, now, now.addMSecs(-c.ms));
    EXPECT_DOUBLE_EQ(timing["duration_seconds"].get<double>(), c.seconds);
  }
}

TEST(ConnectTiming, ASuccessCarriesTheConnectionTimeAlsoAsPersonProperties) {
  // The 250 ms must survive into the timestamps, which carry milliseconds and a Z for UTC.
  const QDateTime now(QDate(2026, 3, 5), QTime(9, 7, 1, 250), QTimeZone::utc());
  // One instant is written three times. PostHog overwrites $set values on each event but keeps the
  // first $set_once value, so the same call serves both the latest and the first connection.
  EXPECT_EQ(connectTiming(true, now, now.addMSecs(-12345)),
            Json::parse(R"({"duration_seconds":12.3,"connected_at":"2026-03-05T09:07:01.250Z",
                            "$set":{"last_connected_at":"2026-03-05T09:07:01.250Z"},
                            "$set_once":{"first_connected_at":"2026-03-05T09:07:01.250Z"}})"));
  // A failure without a start carries nothing; a failure never carries $set.
  EXPECT_EQ(connectTiming(false, now), Json::object());
  EXPECT_FALSE(connectTiming(false, now, now.addSecs(-3)).contains("$set"));
}

TEST(ConnectedProfile, GivesOnlyWhatIsKnownInItsOrder) {
  // Fields left unset produce no keys at all, and the app names come out sorted whatever order
  // they went in.
  EXPECT_EQ(connectedProfile({.signedInApps = QStringList{"zomato", "amazon"}}),
            Json::parse(R"({"signed_in_apps":["amazon","zomato"],"signed_in_apps_count":2})"));

  // Sorting is case-sensitive, so "Notion" comes before "gmail". Zero trusted places is a known
  // value and stays in the output, unlike an unset field.
  const Json full = connectedProfile({.accountCount = 3,
                                      .connectedApps = QStringList{"slack", "gmail", "Notion"},
                                      .signedInApps = QStringList{"swiggy"},
                                      .callAssistantSetUp = true,
                                      .trustedPeople = 4,
                                      .trustedPlaces = 0});
  // Comparing the dumped text also pins the key order. The total of 4 is the 3 on the connected
  // side plus the 1 signed-in app.
  EXPECT_EQ(full.dump(),
            R"({"connected_apps":["Notion","gmail","slack"],"connected_apps_count":3,)"
            R"("connected_accounts_count":3,"signed_in_apps":["swiggy"],"signed_in_apps_count":1,)"
            R"("all_connected_count":4,"trusted_people_count":4,"trusted_places_count":0,)"
            R"("call_assistant_set_up":true})");

  // The account count belongs with the app list.
  EXPECT_EQ(connectedProfile({.accountCount = 3}), Json::object());
}

TEST(ProductEvents, ErrorKindTagsEachKind) {
  // Takes the exception by its own type, so make_exception_ptr stores the derived class and not a
  // sliced base.
  auto kind = [](auto e) { return errorKind(std::make_exception_ptr(e)); };
  EXPECT_EQ(kind(ApiException(502, std::nullopt, "x")), "http_502");
  // A code from the server wins over the status: this gives "waitlisted" and not "http_403".
  EXPECT_EQ(kind(ApiException(403, QStringLiteral("waitlisted"), "x")), "waitlisted");
  EXPECT_EQ(kind(NetworkException("x", "y")), "network");
  EXPECT_EQ(kind(std::runtime_error("x")), "unknown");
  EXPECT_EQ(kind(AppException("x")), "unknown");
  // C++ can throw any type, so a value that is no std::exception must also get a tag.
  EXPECT_EQ(errorKind(std::make_exception_ptr(42)), "unknown");
}

/*
 * Checks which text the offline banner gives, when it appears and goes, and how the strip in the
 * shell shows it. The text comes from one provider fed by four inputs: the stream's status, the
 * quiet window, the device's links and the account record. The fixture sets each of these
 * separately and records the texts published. Waits run on a fake clock, so limits of minutes are
 * tested to the second; the last test goes through the real strip instead.
 */
#include "app/shell/offline_banner.h"

#include <QLayout>

#include "app/shell/events_down_notifier.h"
#include "core/design/styled_text.h"
#include "core/widgets/text_action.h"
#include "shell_fixture.h"

namespace {

// The banner's inputs driven through their real providers: the live stream's status, the
// supervisor's quiet window, the device's links, and the account record over the fake service.
class BannerTest : public ShellFixture {
 protected:
  // Kept in the fixture so that the listening outlasts startBanner.
  Subscription banner;
  // Holds the texts in order, with nullopt where there was no banner, so a text that came and went
  // between two checks still leaves a trace.
  std::vector<std::optional<QString>> shownTexts;

  // Watches the banner text from the start, as the shell does while it is on screen.
  // The account record is read only for a signed-in user; signed out it is the refusal.
  void startBanner(std::vector<Binding> extra = {}, bool signedIn = false) {
    // Extra bindings have to be handed over here, before anything reads the providers they
    // replace.
    startScreens(std::move(extra));
    if (signedIn) signIn();
    // Fire::now delivers the current value at once, so the history begins with the state at the
    // start.
    banner = container->listen(
        offlineMessageProvider,
        [this](const std::shared_ptr<std::optional<QString>>& text) {
          shownTexts.push_back(*text);
        },
        Fire::now);
    settleMe();
  }
  std::optional<QString> text() { return *container->read(offlineMessageProvider); }
  void setStatus(EventsStatus status) { container->read(eventsStatusProvider)->set(status); }
  void goOffline() {
    connectivity->change({LinkKind::none});
    settle();
  }
  // Only opens the window; it closes when the fake clock has moved on far enough.
  void openQuietWindow() { container->read(reconnectQuietProvider)->begin(); }
  // Lets the account record's load (and its retries on the fake clock) finish.
  void settleMe() {
    ASSERT_TRUE(advanceUntil([&] { return !container->readState(meProvider).isLoading(); }, 500));
  }
  bool everShown(const QString& wanted) const {
    return std::any_of(shownTexts.begin(), shownTexts.end(),
                       [&](const auto& t) { return t == wanted; });
  }
};

const QString kOffline = kOfflineText;
const QString kDown = kEventsDownText;

}  // namespace

// The two waits add up to 60 + 59 = 119 seconds, one short of the limit. Had the change to
// reconnecting started a new wait, this test could not tell 119 seconds from 59, so the check on
// the steady retry at 120 seconds is left to the next test.
TEST_F(BannerTest, AStreamThatConnectsAfter119SecondsNeverShowsTheText) {
  using namespace std::chrono_literals;
  startBanner();
  setStatus(EventsStatus::connecting);
  clock->advance(60s);
  setStatus(EventsStatus::reconnecting);  // still trying: the same wait goes on
  clock->advance(59s);
  EXPECT_FALSE(container->readState(eventsDownProvider));
  setStatus(EventsStatus::connected);
  // Runs far past the limit to show that connecting cancelled the wait and did not just delay it.
  clock->advance(10min);
  EXPECT_FALSE(everShown(kDown));
  EXPECT_EQ(text(), std::nullopt);
}

// The parameter is the status that ends the outage; connected and stopped must both clear the
// text.
class StreamEndTest : public BannerTest, public ::testing::WithParamInterface<EventsStatus> {};

TEST_P(StreamEndTest, AStreamStillTryingAt120SecondsShowsTheTextUntilItConnectsOrStops) {
  using namespace std::chrono_literals;
  startBanner();
  setStatus(EventsStatus::reconnecting);
  clock->advance(120s);
  EXPECT_EQ(text(), kDown);
  // Further retries keep the text and hold the one fired timer: no second wait starts.
  setStatus(EventsStatus::connecting);
  setStatus(EventsStatus::reconnecting);
  EXPECT_TRUE(container->read(eventsDownProvider)->timerHeld());
  EXPECT_EQ(text(), kDown);
  clock->advance(10min);
  EXPECT_EQ(text(), kDown);
  setStatus(GetParam());
  EXPECT_EQ(text(), std::nullopt);
  EXPECT_FALSE(container->read(eventsDownProvider)->timerHeld());
  // A new outage waits its own two minutes.
  setStatus(EventsStatus::reconnecting);
  // 119 seconds after the new outage began nothing shows, and the one second that follows
  // completes the 120. Time left over from the first outage would bring the text early.
  clock->advance(119s);
  EXPECT_EQ(text(), std::nullopt);
  clock->advance(1s);
  EXPECT_EQ(text(), kDown);
}

INSTANTIATE_TEST_SUITE_P(Ends, StreamEndTest,
                         ::testing::Values(EventsStatus::connected, EventsStatus::stopped));

TEST_F(BannerTest, AnOfflineDeviceInsideTheQuietWindowShowsNothingUntilItCloses) {
  using namespace std::chrono_literals;
  startBanner(
      {bind(apiBaseUrlProvider,
            std::make_shared<QString>(QStringLiteral("http://127.0.0.1:%1").arg(refusedPort())))});
  // The record failed with a network error too.
  ASSERT_TRUE(container->readState(meProvider).hasError());
  openQuietWindow();
  goOffline();
  EXPECT_EQ(text(), std::nullopt);
  // Stops one second before the window closes, so the next advance lands exactly on its end.
  clock->advance(ReconnectQuietNotifier::kQuietWindow - 1s);
  EXPECT_EQ(text(), std::nullopt);
  clock->advance(1s);
  EXPECT_EQ(text(), kOffline);
}

// One row of the precedence table: the first four settings describe the state to set up, and
// banner is the expected text, nullopt for none.
struct PrecedenceCase {
  const char* name;
  bool quiet;
  bool offline;
  // Unauthorized is reached by staying signed out, networkFailure by a port that refuses
  // connections, and serviceFailure by a 500 reply.
  enum class Me { unauthorized, networkFailure, serviceFailure } me;
  bool eventsDown;
  std::optional<QString> banner;
};

void PrintTo(const PrecedenceCase& c, std::ostream* os) { *os << c.name; }

class BannerPrecedenceTest : public BannerTest,
                             public ::testing::WithParamInterface<PrecedenceCase> {};

TEST_P(BannerPrecedenceTest, TheFirstRuleThatAppliesGivesTheText) {
  const PrecedenceCase& c = GetParam();
  std::vector<Binding> extra;
  if (c.me == PrecedenceCase::Me::networkFailure)
    extra.push_back(
        bind(apiBaseUrlProvider,
             std::make_shared<QString>(QStringLiteral("http://127.0.0.1:%1").arg(refusedPort()))));
  // The handler has to be in place before startBanner, which loads the record. A 500 is still an
  // answer from the service, so it must not count as unreachable.
  if (c.me == PrecedenceCase::Me::serviceFailure)
    service.on("GET", "/v1/me", [](const FakeService::Request&) {
      return FakeService::Response::json(500, R"({"error":{"code":"boom","message":"Down."}})");
    });
  startBanner(std::move(extra), c.me != PrecedenceCase::Me::unauthorized);
  // The stream goes down before the quiet window opens, because this advance would otherwise use
  // up time from that window.
  if (c.eventsDown) {
    setStatus(EventsStatus::reconnecting);
    clock->advance(EventsDownNotifier::kDownAfter);
  }
  if (c.offline) goOffline();
  if (c.quiet) openQuietWindow();
  EXPECT_EQ(text(), c.banner);
}

// Read from quiet_hides_all downwards, the rows take away the strongest rule each time. With
// everything set the quiet window hides the banner; without it the offline text wins; without that
// a network failure on the record gives the unreachable text, even with the stream down. A service
// failure gives no text itself and lets the stream's text through.
INSTANTIATE_TEST_SUITE_P(
    Rules, BannerPrecedenceTest,
    ::testing::Values(
        PrecedenceCase{"nothing", false, false, PrecedenceCase::Me::unauthorized, false,
                       std::nullopt},
        PrecedenceCase{"quiet_hides_all", true, true, PrecedenceCase::Me::networkFailure, true,
                       std::nullopt},
        PrecedenceCase{"offline_over_the_rest", false, true, PrecedenceCase::Me::networkFailure,
                       true, QString(kOfflineText)},
        PrecedenceCase{"record_network_failure", false, false, PrecedenceCase::Me::networkFailure,
                       true, QString(kUnreachableText)},
        PrecedenceCase{"service_failure_is_no_banner", false, false,
                       PrecedenceCase::Me::serviceFailure, false, std::nullopt},
        PrecedenceCase{"service_failure_then_stream_down", false, false,
                       PrecedenceCase::Me::serviceFailure, true, QString(kEventsDownText)},
        PrecedenceCase{"stream_down_alone", false, false, PrecedenceCase::Me::unauthorized, true,
                       QString(kEventsDownText)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BannerTest, TheStripShowsTheTextAndTryAgainFetchesTheRecordAgain) {
  startShell();
  go("/chats");
  auto* strip = find<OfflineBanner>("offline-banner");
  ASSERT_TRUE(strip);
  EXPECT_FALSE(strip->isVisible());
  goOffline();
  EXPECT_TRUE(strip->isVisible());
  EXPECT_EQ(strip->label()->text(), kOffline);
  EXPECT_EQ(strip->label()->textStyle().size, 13);
  // Clear of the menu button on the left.
  EXPECT_EQ(strip->layout()->contentsMargins().left(), OfflineBanner::kMenuRoom);
  // The first load must be over before the requests are counted, or its own request could pass for
  // the one made by the button.
  ASSERT_TRUE(runUntil([&] { return !container->readState(meProvider).isLoading(); }));
  const int fetched = service.count("GET", "/v1/me");
  click(strip->retryButton());
  ASSERT_TRUE(runUntil([&] { return service.count("GET", "/v1/me") == fetched + 1; }));
  // A link coming back is enough to hide the strip.
  connectivity->change({LinkKind::wifi});
  settle();
  EXPECT_FALSE(strip->isVisible());
}

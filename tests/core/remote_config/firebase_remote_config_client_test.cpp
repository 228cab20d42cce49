/*
 * Checks the remote switches against a fake service, from the request sent to the flag a caller
 * reads. Starting the switches applies what earlier runs kept and fetches in the background when a
 * fetch is due, so a flag can change after start has returned. Preferences carry the instance id,
 * the fetched values and the fetch time from one client to the next. The fake clock decides when a
 * fetch is due and when it has taken too long.
 */
#include "core/remote_config/firebase_remote_config_client.h"

#include <gtest/gtest.h>

#include "core/utils/log.h"
#include "fake_clock.h"
#include "fake_service.h"
#include "run_until.h"

namespace {

constexpr auto kFetchPath = "/v1/projects/brivo-test/namespaces/firebase:fetch";
const QString kDiscover = QString::fromLatin1(kDiscoverButtonEnabled);

// The value is pasted into the JSON as it stands, so it must not contain characters that need
// escaping.
FakeService::Response entries(const std::string& discover) {
  return FakeService::Response::json(
      200, R"({"entries":{"discover_button_enabled":")" + discover + R"("},"state":"UPDATE"})");
}

class RemoteConfigClientTest : public ::testing::Test {
 protected:
  FakeService service;
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<QNetworkAccessManager> http = std::make_shared<QNetworkAccessManager>();
  // Outlives each client a test makes, as stored preferences outlive a run.
  std::shared_ptr<MemoryPreferenceStore> prefs = std::make_shared<MemoryPreferenceStore>();
  FirebaseOptions options{"test-api-key", "1:730418265902:web:9d04b6e2", "730418265902",
                          "brivo-test",   "brivo-test.firebaseapp.com",  "brivo-test.appspot.com"};

  // Reads the members at the time of the call, so a test that replaces prefs gets a client on the
  // new store.
  std::shared_ptr<FirebaseRemoteConfigClient> client() {
    return std::make_shared<FirebaseRemoteConfigClient>(options, prefs, http, clock,
                                                        service.baseUrl());
  }

  // One run of the application: the switches over a fresh client on the same preferences,
  // with the background fetch (when one is due) run to its end.
  std::shared_ptr<RemoteConfig> run(bool fetchDue = true) {
    // Capturing starts before the switches do, so an early failure line is not missed.
    LogCapture log;
    auto switches = await(FirebaseRemoteSwitches::start(client(), clock));
    if (fetchDue) {
      // The fake clock stands still during the wait, so a successful fetch stores exactly this
      // time; a failed one is recognised by its log line. If the clock has not moved since an
      // earlier fetch, the stored time matches at once and nothing is waited for.
      const qint64 now = clock->now().toMSecsSinceEpoch();
      const bool ended = runUntil([&] {
        return prefs->getInt(FirebaseRemoteConfigClient::kFetchedAtKey) == now ||
               log.contains("[remote config] fetch failed: ");
      });
      // ASSERT_TRUE cannot be used here, since it returns without a value and this method returns
      // one.
      EXPECT_TRUE(ended) << "the background fetch did not end";
    }
    return switches;
  }
};

}  // namespace

TEST_F(RemoteConfigClientTest, FetchesWithTheAppAndInstanceAndAppliesTheEntries) {
  service.enqueue("POST", kFetchPath, entries("false"));
  auto backend = client();
  auto switches = await(FirebaseRemoteSwitches::start(backend, clock));
  ProviderContainer container({bind(remoteConfigProvider, switches)});
  QList<bool> seen;
  auto sub = container.listen(
      remoteFlagProvider(kDiscover), [&](const bool& on) { seen.append(on); }, Fire::now);
  // Fire::now delivers the built-in true first, and the fetched false follows once the background
  // fetch has been applied.
  ASSERT_TRUE(runUntil([&] { return seen.size() == 2; }));
  EXPECT_EQ(seen, (QList<bool>{true, false}));

  const auto requests = service.requestsTo("POST", kFetchPath);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].queryValue("key"), "test-api-key");
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  EXPECT_FALSE(requests[0].hasHeader("Authorization"));
  const Json body = Json::parse(requests[0].body);
  EXPECT_EQ(body["appId"], "1:730418265902:web:9d04b6e2");
  const QString instance = toQString(body["appInstanceId"]);
  // Firebase's installation id shape: 22 URL-safe characters, the first four bits 0111.
  EXPECT_EQ(instance.size(), 22);
  // The first base64 character holds six bits, here 0111 and two free ones. That is 28 to 31, the
  // letters c to f.
  EXPECT_TRUE(QStringLiteral("cdef").contains(instance.at(0))) << instance.toStdString();
  EXPECT_EQ(prefs->getString(FirebaseRemoteConfigClient::kInstanceIdKey), instance);
}

TEST_F(RemoteConfigClientTest, ALaterRunStartsFromTheKeptValuesAndFetchesAtMostHourly) {
  using namespace std::chrono_literals;
  service.on("POST", kFetchPath, [](const auto&) { return entries("false"); });
  // Asked for before the first run, so the id must come from the preferences for the later runs to
  // send the same one.
  const QString instance = client()->instanceId();
  EXPECT_FALSE(run()->flag(kDiscover));
  ASSERT_EQ(service.count("POST", kFetchPath), 1);

  clock->advance(59min);
  auto second = client();
  EXPECT_FALSE(second->getBool(kDiscover));  // before any fetch or activation
  // No fetch is due, so run must not wait for one to end.
  EXPECT_FALSE(run(false)->flag(kDiscover));
  // Leaves time for an unwanted second request to show up.
  EXPECT_FALSE(runUntil([&] { return service.count("POST", kFetchPath) > 1; }, 200));

  // 59 + 1 minutes: at exactly one hour the next fetch is due.
  clock->advance(1min);
  run();
  EXPECT_EQ(service.count("POST", kFetchPath), 2);
  EXPECT_EQ(Json::parse(service.requestsTo("POST", kFetchPath)[1].body)["appInstanceId"],
            toStd(instance));
}

struct FailureCase {
  const char* name;
  FakeService::Response response;
  // Tells the test to move the clock past the time limit, as this reply does not come by itself.
  bool timesOut;
  const char* logged;
};

// The fixture already derives from ::testing::Test, so the parameter is added through
// WithParamInterface; TestWithParam would bring in a second Test base.
class RemoteConfigFetchFailureTest : public RemoteConfigClientTest,
                                     public ::testing::WithParamInterface<FailureCase> {};

TEST_P(RemoteConfigFetchFailureTest, KeepsTheValuesOfTheLastGoodFetch) {
  using namespace std::chrono_literals;
  service.enqueue("POST", kFetchPath, entries("false"));
  // False is the opposite of the built-in default, so reading false after the failure proves that
  // the fetched value was kept.
  EXPECT_FALSE(run()->flag(kDiscover));
  // Past the hour, so the next start fetches again.
  clock->advance(2h);

  service.enqueue("POST", kFetchPath, GetParam().response);
  LogCapture log;
  auto switches = await(FirebaseRemoteSwitches::start(client(), clock));
  // The clock moves after the request has arrived, so the fetch is already under way when its
  // limit passes.
  ASSERT_TRUE(runUntil([&] { return service.count("POST", kFetchPath) == 2; }));
  if (GetParam().timesOut) clock->advance(FirebaseRemoteSwitches::kFetchTimeout);
  ASSERT_TRUE(runUntil([&] { return log.contains("[remote config] fetch failed: "); }));
  EXPECT_TRUE(log.contains(QString::fromUtf8(GetParam().logged)));
  EXPECT_FALSE(switches->flag(kDiscover));
  // The key travels in the request's query, so an error text quoting the address would carry it
  // into the log.
  for (const QString& line : log.lines()) EXPECT_FALSE(line.contains("test-api-key"));

  // A failed fetch is tried again on the next run rather than waiting out the hour.
  clock->advance(1min);
  service.enqueue("POST", kFetchPath, entries("true"));
  // Only one minute has passed since the failure; had that attempt counted as a fetch, this run
  // would still read false.
  EXPECT_TRUE(run()->flag(kDiscover));
  EXPECT_EQ(service.count("POST", kFetchPath), 3);
}

FakeService::Response heldReply() {
  auto response = FakeService::Response::json(200, "{}");
  // The service keeps the reply back, which leaves the time limit as the way for the fetch to end.
  response.hold = true;
  return response;
}

// The cases are built once, in a function: listed inline in ::testing::Values, the strings
// inside the replies were read after their temporary list had gone.
const std::vector<FailureCase>& failureCases() {
  static const std::vector<FailureCase> cases{
      FailureCase{"ServerError", FakeService::Response::json(500, R"({"error":{}})"), false,
                  "[remote config] fetch failed: std::runtime_error: Remote Config answered HTTP "
                  "500"},
      FailureCase{"Refused", FakeService::Response::json(403, R"({"error":{}})"), false,
                  "[remote config] fetch failed: std::runtime_error: Remote Config answered HTTP "
                  "403"},
      FailureCase{"Unreadable", FakeService::Response::json(200, "<html>"), false,
                  "[remote config] fetch failed: std::runtime_error: Remote Config sent an "
                  "unreadable reply"},
      FailureCase{"TimeOut", heldReply(), true,
                  "[remote config] fetch failed: NetworkException: That took too long. Check "
                  "your connection and try again."}};
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Failures, RemoteConfigFetchFailureTest,
                         ::testing::ValuesIn(failureCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RemoteConfigClientTest, ReadsBooleansAsRemoteConfigDoes) {
  struct Case {
    const char* value;
    bool expected;
  };
  // The default is true, so the rows expecting false are the ones that prove a value was
  // recognised; "maybe" and "2" come out true through the default.
  const Case cases[] = {{"true", true}, {"TRUE", true}, {"1", true},      {"yes", true},
                        {"on", true},   {"t", true},    {"false", false}, {"0", false},
                        {"off", false}, {"no", false},  {"", false},      {"maybe", true},
                        {"2", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // A new store for each value: with the old one, the recent fetch time would hold the next
    // fetch back and the previous value would still be there.
    prefs = std::make_shared<MemoryPreferenceStore>();
    service.enqueue("POST", kFetchPath, entries(c.value));
    auto backend = client();
    await(backend->setDefaults(remoteDefaults()));
    // True also for values that equal the default, because the entries themselves are new to this
    // store.
    EXPECT_TRUE(await(backend->fetchAndActivate()));
    // A value that is not a boolean falls back to the built-in default (true).
    EXPECT_EQ(backend->getBool(kDiscover), c.expected);
  }
}

TEST_F(RemoteConfigClientTest, ActivationReportsOnlyNewValues) {
  using namespace std::chrono_literals;
  auto backend = client();
  // The zero interval lets the four fetches below follow one another while the clock stands still.
  await(backend->setConfigSettings(10s, 0s));
  await(backend->setDefaults(remoteDefaults()));

  service.enqueue("POST", kFetchPath, entries("false"));
  EXPECT_TRUE(await(backend->fetchAndActivate()));
  service.enqueue("POST", kFetchPath, entries("false"));
  EXPECT_FALSE(await(backend->fetchAndActivate()));  // the same values again
  EXPECT_FALSE(await(backend->activate()));          // nothing waiting

  // No change leaves the values; no template at all brings back the defaults.
  service.enqueue("POST", kFetchPath, FakeService::Response::json(200, R"({"state":"NO_CHANGE"})"));
  EXPECT_FALSE(await(backend->fetchAndActivate()));
  EXPECT_FALSE(backend->getBool(kDiscover));
  service.enqueue("POST", kFetchPath,
                  FakeService::Response::json(200, R"({"state":"NO_TEMPLATE"})"));
  // Losing the fetched entries counts as a change too, hence true.
  EXPECT_TRUE(await(backend->fetchAndActivate()));
  EXPECT_TRUE(backend->getBool(kDiscover));
  EXPECT_FALSE(backend->getBool("compose_v2"));
}

TEST_F(RemoteConfigClientTest, OffersNoRealTimeUpdates) {
  // run opens a capture of its own, so this test relies on the outer one receiving lines in the
  // meantime.
  LogCapture log;
  service.enqueue("POST", kFetchPath, entries("true"));
  run();
  EXPECT_TRUE(
      log.contains("[remote config] no real-time updates: real-time updates are not "
                   "offered over the REST fetch"));
}

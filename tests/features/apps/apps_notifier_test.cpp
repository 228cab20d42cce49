// The apps state over the fake service: the list and its refreshes, connect and consent with
// their analytics, the waitlist, the endpoints that read a 404 as nothing, and the logo fetch
// that keeps outside pictures away from the decoders.
#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "core/network/capped_download.h"
#include "core/utils/log.h"
#include "core/utils/one_shot.h"
#include "features/apps/data/apps_api.h"
#include "features/apps/presentation/providers/apps_providers.h"
#include "features/apps/presentation/widgets/app_logo_badge.h"
#include "features/for_you/for_you_fixture.h"

namespace {

using Json = nlohmann::ordered_json;

// A state without a value, loading or failed, gives an empty list, just as an empty value does;
// tests that care about the difference check the state as well.
QStringList slugsOf(const AsyncValue<QList<ConnectedApp>>& state) {
  QStringList slugs;
  if (const auto* apps = state.valueOrNull())
    for (const ConnectedApp& app : *apps) slugs << app.slug;
  return slugs;
}

// Runs the apps provider against the seeded fake service. The seed holds four apps, of which
// googlecalendar and slack are connected and gmail is not; the counts and lists expected below
// rest on that.
class AppsNotifierTest : public ForYouServiceFixture {
 protected:
  // Seeded before the start, so the first read already finds the apps.
  void SetUp() override {
    apps.seedForLocalRuns();
    start();
  }

  // Keeps the provider alive for the test and waits until its first load ends, in a list or in an
  // error. It uses EXPECT because ASSERT needs a function that returns void.
  AppsNotifier& loaded() {
    kept.push_back(container->keep(appsProvider));
    EXPECT_TRUE(runUntil([&] { return !state().isLoading(); }));
    return *container->read(appsProvider);
  }
  AsyncValue<QList<ConnectedApp>> state() { return container->readState(appsProvider); }

  // The properties of the last captured event of that name.
  Json captured(const QString& name) const {
    // Searches from the newest event backwards, so after two consents it gives the second. An
    // event that was never captured gives a null value.
    for (auto it = analytics->captured.rbegin(); it != analytics->captured.rend(); ++it)
      if (it->first == name) return it->second;
    return nullptr;
  }
  QStringList events() const {
    QStringList names;
    for (const auto& [name, properties] : analytics->captured) names << name;
    return names;
  }
};

TEST_F(AppsNotifierTest, AnUpsertWaitsForTheFirstLoadThenReplacesInPlaceOrAppends) {
  FakeService::Response held = FakeService::Response::json(
      200, Json{{"items", {{{"slug", "gmail"}, {"name", "Gmail"}}, {{"slug", "slack"}}}}}.dump());
  held.hold = true;
  service.enqueue("GET", "/v1/apps", held);
  kept.push_back(container->keep(appsProvider));
  AppsNotifier& notifier = *container->read(appsProvider);
  // The request has arrived and its reply is held, so the provider is certain to be loading when
  // the upsert comes.
  ASSERT_TRUE(runUntil([&] { return service.count("GET", "/v1/apps") == 1; }));
  notifier.upsert(ConnectedApp{.slug = "notion"});
  EXPECT_TRUE(state().isLoading());
  service.releaseHeld();
  ASSERT_TRUE(runUntil([&] { return state().hasValue(); }));
  // The early upsert was dropped and not queued: notion is missing from the loaded list and has to
  // be put in again below.
  EXPECT_EQ(slugsOf(state()), (QStringList{"gmail", "slack"}));

  notifier.upsert(ConnectedApp{.slug = "gmail", .name = "Gmail", .connected = true});
  notifier.upsert(ConnectedApp{.slug = "notion"});
  // gmail keeps its first place although it was replaced, while notion, which the list did not
  // hold, goes to the end.
  EXPECT_EQ(slugsOf(state()), (QStringList{"gmail", "slack", "notion"}));
  EXPECT_TRUE(state().value().first().connected);
  EXPECT_EQ(notifier.linked(), QStringList{"gmail"});
}

TEST_F(AppsNotifierTest, AFailedRefreshKeepsTheListButAFailedLoadShowsTheNewError) {
  // A queued reply answers one request; after that the seeded route answers again. That is why the
  // plain refresh further down succeeds.
  service.enqueue("GET", "/v1/apps", failure(500, "Down."));
  LogCapture log;
  AppsNotifier& notifier = loaded();
  ASSERT_TRUE(state().hasError());
  EXPECT_TRUE(log.contains("[apps] load failed: 500 test Down."));
  service.enqueue("GET", "/v1/apps", failure(500, "Still down."));
  call(notifier.refresh());
  ASSERT_TRUE(state().hasError());
  // With no list to keep, the refresh must replace the old error, so the user reads the latest
  // reason and not "Down."
  EXPECT_EQ(describeError(state().error()), "Still down.");

  call(notifier.refresh());
  EXPECT_EQ(slugsOf(state()).size(), 4);
  service.enqueue("GET", "/v1/apps", failure(500));
  call(notifier.refresh());
  // Here a list was already loaded, so the same kind of failure leaves it in place and shows no
  // error.
  EXPECT_FALSE(state().hasError());
  EXPECT_EQ(slugsOf(state()).size(), 4);
}

TEST_F(AppsNotifierTest, AConnectWithoutAnAddressIsAlreadyConnectedAfterARefresh) {
  AppsNotifier& notifier = loaded();
  // The reply says it is not connected but gives an empty address. With nothing to open, the app
  // counts as connected, and the list is read again to show it.
  service.enqueue("POST", "/v1/apps/gmail/connect",
                  FakeService::Response::json(200, R"({"alreadyConnected":false,"url":""})"));
  const int listed = service.count("GET", "/v1/apps");
  EXPECT_EQ(call(notifier.connectInApp("gmail", AppEntry::appPage)),
            ConnectResult::alreadyConnected);
  EXPECT_EQ(service.count("GET", "/v1/apps"), listed + 1);
  EXPECT_TRUE(launcher->launched.isEmpty());
  EXPECT_EQ(events(), (QStringList{"app_connect_started", "app_connect_result"}));
  const Json result = captured("app_connect_result");
  EXPECT_EQ(result["result"], "alreadyConnected");
  EXPECT_EQ(result["source"], "app_page");
  // The apps that were linked before the connect began, in the list's order.
  EXPECT_EQ(result["connected_apps_before"], Json({"googlecalendar", "slack"}));
  EXPECT_FALSE(result.contains("connected_at"));
}

TEST_F(AppsNotifierTest, ConnectingOpensTheServicesConsentInTheBrowserAndCountsTheNewApp) {
  AppsNotifier& notifier = loaded();
  // The launcher records the address without loading it, so the fake service never sees the
  // consent. The test marks gmail as connected itself further down.
  EXPECT_EQ(call(notifier.connectInApp("gmail", AppEntry::chat)), ConnectResult::openedOutside);
  ASSERT_EQ(launcher->launched.size(), 1);
  EXPECT_EQ(launcher->launched.first().path(), "/_fake/consent");
  EXPECT_EQ(captured("app_connect_result")["result"], "openedOutside");

  // The browser grants it; a refresh (on return, or a resync) shows it connected.
  apps.markConnected("gmail");
  call(notifier.refresh());
  EXPECT_EQ(notifier.linked(), (QStringList{"gmail", "googlecalendar", "slack"}));

  service.enqueue("POST", "/v1/apps/notion/connect", failure(409, "Not allowed."));
  // The caller gets the exception, and the result event is still captured, so each started connect
  // has its end in the analytics.
  EXPECT_THROW(call(notifier.connectInApp("notion", AppEntry::chat)), ApiException);
  const Json failed = captured("app_connect_result");
  EXPECT_EQ(failed["result"], "failed");
  // The event carries the short error code and not the message "Not allowed."
  EXPECT_EQ(failed["error"], "test");
}

// One link given to openConsent, what the browser launcher answers, and what must come of it.
struct ConsentCase {
  const char* name;
  const char* url;
  bool browserStarts;
  int launches;  // how many times the browser was asked
  ConnectResult result;
};

class ConsentPageTest : public AppsNotifierTest,
                        public ::testing::WithParamInterface<ConsentCase> {};

// The list is read once more in each case, even when the link was refused or the browser did not
// start. The started and result events come as a pair too.
TEST_P(ConsentPageTest, OpensOnlyWebLinksInTheBrowserAndRefreshesWhateverHappens) {
  AppsNotifier& notifier = loaded();
  launcher->answer = GetParam().browserStarts;
  const int listed = service.count("GET", "/v1/apps");
  EXPECT_EQ(call(notifier.openConsent(GetParam().url, "gmail", AppEntry::forYou)),
            GetParam().result);
  EXPECT_EQ(launcher->launched.size(), GetParam().launches);
  EXPECT_EQ(service.count("GET", "/v1/apps"), listed + 1);
  EXPECT_EQ(events(), (QStringList{"app_connect_started", "app_connect_result"}));
}

// A refused link is never given to the browser, hence 0 launches. BrowserDidNotStart differs: the
// browser was asked once and said no, which is a failure as well. The last argument names the
// tests after their cases, and such names may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Links, ConsentPageTest,
    ::testing::Values(ConsentCase{"Https", "https://accounts.example.com/o?x=1", true, 1,
                                  ConnectResult::openedOutside},
                      ConsentCase{"BrowserDidNotStart", "https://accounts.example.com/o", false, 1,
                                  ConnectResult::failed},
                      ConsentCase{"Mailto", "mailto:help@example.com", true, 0,
                                  ConnectResult::failed},
                      ConsentCase{"Unparseable", "::not a link::", true, 0, ConnectResult::failed},
                      ConsentCase{"File", "file:///etc/passwd", true, 0, ConnectResult::failed},
                      ConsentCase{"PlainHttpElsewhere", "http://accounts.example.com/o", true, 0,
                                  ConnectResult::failed}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppsNotifierTest, AConsentThatEndsBeforeTheListLoadsReportsNoListBefore) {
  // The reply is held for the whole consent, so the list is still loading when openConsent
  // returns.
  FakeService::Response held =
      FakeService::Response::json(200, Json{{"items", Json::array()}}.dump());
  held.hold = true;
  service.enqueue("GET", "/v1/apps", held);
  kept.push_back(container->keep(appsProvider));
  AppsNotifier& notifier = *container->read(appsProvider);
  ASSERT_TRUE(runUntil([&] { return service.count("GET", "/v1/apps") == 1; }));
  EXPECT_EQ(call(notifier.openConsent("https://a.example/consent", std::nullopt, AppEntry::chat)),
            ConnectResult::openedOutside);
  const Json started = captured("app_connect_started");
  // Just the source is left: no app was named, and with no list loaded there is nothing to say
  // about the apps connected before. Leaving that out keeps it apart from an empty list, which
  // would mean none were connected.
  EXPECT_EQ(started, (Json{{"source", "chat"}}));
  // Lets the held request finish instead of leaving it open at the end of the test.
  service.releaseHeld();
}

// A consent page that stays open until the test closes it.
class GatedPage final : public ConsentPage {
 public:
  std::shared_ptr<OneShot> closed = std::make_shared<OneShot>();
  QCoro::Task<ConsentOutcome> open(QString) override {
    // The coroutine holds its own share of the gate, so the gate lives on even if the page is
    // destroyed while the coroutine waits.
    auto gate = closed;
    co_await gate->wait();
    co_return ConsentOutcome::openedOutside;
  }
};

class ConsentTimingTest : public AppsNotifierTest {
 protected:
  // Left empty on purpose: the test starts the fixture itself, because it has to replace the
  // consent page at the start. Nothing is seeded, so the list comes from the reply it queues.
  void SetUp() override {}
};

TEST_F(ConsentTimingTest, AConsentWhileTheListLoadsReportsItsStartOnceTheListIsIn) {
  auto page = std::make_shared<GatedPage>();
  start({bind(consentPageProvider, std::static_pointer_cast<ConsentPage>(page))});
  FakeService::Response held = FakeService::Response::json(
      200, Json{{"items", {{{"slug", "slack"}, {"connected", true}}}}}.dump());
  held.hold = true;
  service.enqueue("GET", "/v1/apps", held);
  kept.push_back(container->keep(appsProvider));
  AppsNotifier& notifier = *container->read(appsProvider);
  ASSERT_TRUE(runUntil([&] { return service.count("GET", "/v1/apps") == 1; }));

  // Stays true once set, so an event seen at one moment is not forgotten at a later one.
  bool startedBeforeTheList = false;
  const ConnectResult result =
      call(notifier.openConsent("https://a.example/consent", "gmail", AppEntry::forYou), [&] {
        // This runs while the consent is pending and takes it through two steps. As long as the
        // list is missing, it notes whether an event was sent too early and releases the reply.
        // Once the list is in, it closes the page; the check on the gate keeps it from being
        // completed twice.
        if (!state().hasValue()) {
          startedBeforeTheList = startedBeforeTheList || !events().isEmpty();
          service.releaseHeld();
        } else if (!page->closed->isComplete()) {
          page->closed->complete();
        }
      });
  EXPECT_EQ(result, ConnectResult::openedOutside);
  EXPECT_FALSE(startedBeforeTheList);
  // The page was still open when the list arrived, so the start event could wait for it and name
  // slack. In the test before, the consent ended first and the event went out without the list.
  EXPECT_EQ(captured("app_connect_started")["connected_apps_before"], Json({"slack"}));
  EXPECT_EQ(events(), (QStringList{"app_connect_started", "app_connect_result"}));
}

TEST_F(AppsNotifierTest, DisconnectAndTheWaitlistReportWhatTheyDid) {
  AppsNotifier& notifier = loaded();
  call(notifier.disconnect("slack"));
  // slack is no longer linked, and googlecalendar, the other connected app, is untouched.
  EXPECT_EQ(notifier.linked(), QStringList{"googlecalendar"});
  EXPECT_EQ(captured("app_disconnected"), (Json{{"app", "slack"}}));

  kept.push_back(container->keep(appWaitlistProvider));
  ASSERT_TRUE(runUntil([&] { return container->readState(appWaitlistProvider).hasValue(); }));
  auto& waitlist = *container->read(appWaitlistProvider);
  call(waitlist.join("whoop"));
  // Joining again is not filtered out: the request and the event go out a second time, while the
  // set still holds whoop once.
  call(waitlist.join("whoop"));
  EXPECT_EQ(container->readState(appWaitlistProvider).value(), QSet<QString>{"whoop"});
  EXPECT_EQ(service.count("POST", "/v1/apps/whoop/interest"), 2);
  EXPECT_EQ(events().count("app_waitlist_joined"), 2);
  service.enqueue("POST", "/v1/apps/calm/interest", failure(500));
  EXPECT_THROW(call(waitlist.join("calm")), ApiException);
  // The app joins the set only when the request succeeds, so a failed join leaves no trace in it.
  EXPECT_FALSE(container->readState(appWaitlistProvider).value().contains("calm"));
}

TEST_F(AppsNotifierTest, OneAppAndTheOrderReadA404AsNothing) {
  auto api = container->read(appsApiProvider);
  // No order has been set on the fake yet, so its 404 is read as there being none.
  EXPECT_EQ(call(api->priority()), std::nullopt);
  apps.setPriority(Json{"gmail", 7, "slack"});
  // The 7 is not a string and is skipped; the entries around it keep their order.
  EXPECT_EQ(call(api->priority()), (QStringList{"gmail", "slack"}));
  service.enqueue("GET", "/v1/apps/priority", failure(500));
  // Only a 404 means nothing: a 500 must still reach the caller as an exception.
  EXPECT_THROW(call(api->priority()), ApiException);
  EXPECT_EQ(call(api->get("link")), std::nullopt);
  EXPECT_EQ(call(api->get("slack"))->accounts.size(), 2);
  EXPECT_EQ(call(api->get("a/b")), std::nullopt);
  // The slash is sent as %2F, so the slug stays one path segment and cannot reach a different
  // route.
  EXPECT_EQ(service.requests().back().target, "/v1/apps/a%2Fb");
}

TEST_F(AppsNotifierTest, OpeningAnAppPageRecordsItAndPushesItsRoute) {
  // The list has to be loaded first, as the event reports whether gmail is connected and how many
  // apps are.
  loaded();
  openAppPage(*container, "gmail", AppEntry::homeShortcut);
  // gmail is among the seeded apps but not connected; the two counted are googlecalendar and
  // slack.
  EXPECT_EQ(captured("app_opened"), (Json{{"app", "gmail"},
                                          {"source", "home_shortcut"},
                                          {"app_connected", false},
                                          {"connected_apps_count", 2}}));
}

// ---- logos

struct SvgCase {
  const char* name;
  // Empty when the host declared no type, and then the bytes decide.
  std::optional<QString> contentType;
  QByteArray bytes;
  bool svg;
};

class LooksLikeSvgTest : public ::testing::TestWithParam<SvgCase> {};

TEST_P(LooksLikeSvgTest, ReadsTheTypeElseTheFirstBytes) {
  EXPECT_EQ(looksLikeSvg(GetParam().contentType, GetParam().bytes), GetParam().svg);
}

// A declared SVG type wins even over an HTML body. Without a type, blanks and letter case do not
// matter, and an XML header counts only if an svg tag follows soon: the one after 300 blanks is
// out of reach.
INSTANTIATE_TEST_SUITE_P(
    Logos, LooksLikeSvgTest,
    ::testing::Values(SvgCase{"SvgType", "image/svg+xml", "<html>", true},
                      SvgCase{"LeadingBlanks", std::nullopt, " \n\t<SVG viewBox='0 0 1 1'/>", true},
                      SvgCase{"XmlThenSvg", std::nullopt, "<?xml version='1.0'?><svg/>", true},
                      SvgCase{"XmlWithoutSvg", std::nullopt, "<?xml version='1.0'?><html/>", false},
                      SvgCase{"SvgPastTheFirstBytes", std::nullopt,
                              "<?xml version='1.0'?>" + QByteArray(300, ' ') + "<svg/>", false},
                      SvgCase{"Png", "image/png", "\x89PNG\r\n\x1a\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

// A picture in a single colour packs into very few bytes, which the size test below needs. The
// buffer writes straight into the returned array.
QByteArray pngBytes(QSize size, QImage::Format format = QImage::Format_ARGB32) {
  QImage image(size, format);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

TEST(DecodeAppLogo, DrawsOnlyWhatItWasToldAndWhatIsSafe) {
  EXPECT_FALSE(decodeAppLogo({pngBytes({40, 40}), false}, {28, 28}).isNull());
  // Called an SVG but not one: never handed to the SVG renderer, nor read as a picture.
  EXPECT_TRUE(decodeAppLogo({pngBytes({40, 40}), true}, {28, 28}).isNull());
  // Marked as an SVG but malformed: the result is a null image and not an exception.
  EXPECT_TRUE(decodeAppLogo({"<svg this is not", true}, {28, 28}).isNull());
  EXPECT_FALSE(decodeAppLogo({"<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
                              "<rect width='10' height='10' fill='red'/></svg>",
                              true},
                             {28, 28})
                   .isNull());
  // An SVG that was not sniffed as one is not read by the picture reader either.
  EXPECT_TRUE(
      decodeAppLogo({"<svg xmlns='http://www.w3.org/2000/svg'/>", false}, {28, 28}).isNull());
  EXPECT_TRUE(decodeAppLogo({QByteArray(kAppLogoMaxBytes + 1, 'x'), false}, {28, 28}).isNull());
  // A whole, well-formed picture that would take more memory than a logo may (64 MB of grey,
  // under Qt's own limit) is refused by the reader.
  const QByteArray large = pngBytes({8000, 8000}, QImage::Format_Grayscale8);
  // At one byte a pixel the picture takes 8000 * 8000 = 64,000,000 bytes once decoded, yet its
  // file is within the byte limit. This makes sure that the refusal below is not due to the size
  // of the file.
  ASSERT_LE(large.size(), kAppLogoMaxBytes);
  EXPECT_TRUE(decodeAppLogo({large, false}, {28, 28}).isNull());
}

// The logo fetch: https only, through the capped fetch; the type the host declares decides SVG,
// a status other than 200 fails the logo, and each address is asked once for the run.
class AppLogoFetchTest : public ForYouServiceFixture {
 protected:
  // The addresses the fake host was asked for, in order and with repeats, so its size is the
  // number of fetches.
  std::vector<std::string> asked;
  // The byte limit handed over with the latest fetch.
  qint64 most = 0;
  // What the host answers for each address; one that was not set gets a default reply.
  std::map<std::string, CappedReply> replies;
  // When set, the host answers once it completes.
  std::shared_ptr<OneShot> gate;

  void SetUp() override {
    // The function bound here takes the place of the network: it records the request, waits for
    // the gate if there is one, and gives the prepared reply.
    start({bind(cappedFetchProvider,
                std::make_shared<CappedFetch>(
                    [this](QUrl link, qint64 cap, Clock::Duration) -> QCoro::Task<CappedReply> {
                      asked.push_back(link.toString().toStdString());
                      most = cap;
                      // The local copy keeps the gate alive during the wait, even if the test sets
                      // another one.
                      if (const auto held = gate) co_await held->wait();
                      CappedReply reply = replies[link.toString().toStdString()];
                      co_return reply;
                    }))});
  }
  // Goes through the provider as a view would, so replies kept from earlier calls in the same test
  // are used.
  AppLogoFile fetch(const char* url) {
    const auto source = container->read(appLogoProvider);
    return call((*source)(QString::fromUtf8(url)));
  }
  // Gives the message of the failure, or an empty string when the logo came.
  std::string failureOf(const char* url) {
    try {
      fetch(url);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }
};

TEST_F(AppLogoFetchTest, ThePlainHttpLogoIsNeverAskedFor) {
  EXPECT_FALSE(failureOf("http://logos.example/x.png").empty());
  // The address is refused before the fetch, so the host never hears of it.
  EXPECT_TRUE(asked.empty());
}

TEST_F(AppLogoFetchTest, TheDeclaredTypeMakesAnSvgOfABodyThatDoesNotStartWithOne) {
  // The body opens with a comment and a doctype, neither an svg tag nor an XML header, so it is
  // the declared type that must mark it as an SVG.
  const QByteArray svg =
      "<!-- drawn by hand -->\n<!DOCTYPE svg><svg xmlns='http://www.w3.org/2000/svg' width='10' "
      "height='10'><rect width='10' height='10' fill='red'/></svg>";
  replies["https://logos.example/a.svg"] = {200, "image/svg+xml", svg};
  const AppLogoFile logo = fetch("https://logos.example/a.svg");
  EXPECT_TRUE(logo.isSvg);
  EXPECT_FALSE(decodeAppLogo(logo, {28, 28}).isNull());
  EXPECT_EQ(most, kAppLogoMaxBytes);
  // Kept for the run: asked once.
  fetch("https://logos.example/a.svg");
  EXPECT_EQ(asked.size(), 1u);
}

TEST_F(AppLogoFetchTest, AFailedStatusFailsTheLogoWithItAndStaysFailed) {
  replies["https://logos.example/gone.png"] = {404, "text/html", {}};
  EXPECT_EQ(failureOf("https://logos.example/gone.png"), "logo 404");
  // The failure is kept like a logo would be: the second call gives the same message without
  // asking the host again.
  EXPECT_EQ(failureOf("https://logos.example/gone.png"), "logo 404");
  EXPECT_EQ(asked.size(), 1u);
}

struct SharedLogoCase {
  const char* name;
  CappedReply reply;
  std::string failure;  // empty: the logo comes
};

std::vector<SharedLogoCase> sharedLogoCases() {
  return {
      {"Logo", {200, "image/png", pngBytes({40, 40})}, ""},
      {"Failure", {404, "text/html", {}}, "logo 404"},
  };
}

class AppLogoSharedFetch : public AppLogoFetchTest,
                           public ::testing::WithParamInterface<SharedLogoCase> {};

// Views that ask for one logo while its fetch is on its way get that fetch's reply, the logo or
// its failure: a screen of tiles of one app asked the host once per tile.
TEST_P(AppLogoSharedFetch, AskersWhileItIsOnItsWayGetItsOneReply) {
  // Being static, the address can be used in the coroutine below without a capture.
  static constexpr char kShared[] = "https://logos.example/shared.png";
  replies[kShared] = GetParam().reply;
  gate = std::make_shared<OneShot>();
  const auto source = container->read(appLogoProvider);
  // What one asker ended up with: the bytes or the failure's message, and whether it has finished.
  struct Asked {
    bool done = false;
    QByteArray bytes;
    std::string failure;
  };
  std::array<Asked, 3> asks;
  // A coroutine lambda reads its captures from the lambda object itself, so ask must outlive the
  // tasks. It is declared before them and is therefore destroyed after them; the same goes for the
  // results they write to.
  const auto ask = [&source](Asked& out) -> QCoro::Task<> {
    try {
      const AppLogoFile logo = co_await (*source)(QString::fromUtf8(kShared));
      out.bytes = logo.bytes;
    } catch (const std::exception& e) {
      out.failure = e.what();
    }
    out.done = true;
  };
  std::vector<QCoro::Task<>> running;
  // QCoro tasks start running when they are called, so after this loop all three have asked and
  // wait at the gate.
  for (Asked& out : asks) running.push_back(ask(out));
  // Leaves time for a second fetch to show up before the requests are counted.
  runUntil([] { return false; }, 20);
  EXPECT_EQ(asked.size(), 1u);
  // The second asker waits for the shared reply; it is not turned away or given an empty logo.
  EXPECT_FALSE(asks[1].done);

  // Completing the gate once lets the one fetch finish, and its reply must reach all three.
  gate->complete();
  ASSERT_TRUE(runUntil([&] {
    return std::all_of(asks.begin(), asks.end(), [](const Asked& a) { return a.done; });
  }));
  EXPECT_EQ(asked.size(), 1u);
  for (const Asked& out : asks) {
    EXPECT_EQ(out.failure, GetParam().failure);
    // An asker that got the failure has no bytes, and one that got the logo has exactly the bytes
    // the host sent.
    EXPECT_EQ(out.bytes, GetParam().failure.empty() ? GetParam().reply.body : QByteArray());
  }
  // And later askers get what was kept.
  EXPECT_EQ(failureOf(kShared), GetParam().failure);
  // Still one fetch in all, also when the reply was a failure.
  EXPECT_EQ(asked.size(), 1u);
}

// Runs the test once with a logo and once with a 404, as sharing has to work for both.
INSTANTIATE_TEST_SUITE_P(Replies, AppLogoSharedFetch, ::testing::ValuesIn(sharedLogoCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

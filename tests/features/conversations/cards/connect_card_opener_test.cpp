// The chat's connect card: in-app links open only known pages; any other link goes through the
// apps' consent in the system browser, and the result is told as a toast.
#include "features/conversations/cards/presentation/providers/connect_card_opener.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "core/navigation/open_url.h"
#include "core/utils/log.h"
#include "core/widgets/brivo_toast.h"
#include "core/widgets/widget_link_context.h"
#include "features/apps/presentation/providers/apps_providers.h"
#include "features/for_you/for_you_fixture.h"

namespace {

using Json = nlohmann::ordered_json;

// Takes the JSON by value, so the tests can write a card as a nested braced list right in the
// call.
MessageCard openerCardOf(Json json) { return MessageCard::fromJson(json); }

// A screen for the connect opener: records what it pushes and shows.
class RecordingContext : public LinkContext {
 public:
  // Null until startWith() fills it in, because the container does not exist before the fixture
  // has started.
  ProviderContainer* owner = nullptr;
  QStringList pushed, shown;
  // The screen never goes away in these tests, so whatever the opener does after waiting for
  // consent can still reach it.
  bool mounted() const override { return true; }
  ProviderContainer* container() const override { return owner; }
  void showMessage(const QString& text) override { shown << text; }
  void push(const QString& location) override { pushed << location; }
};

// A consent page the user comes back from.
class ReturningPage final : public ConsentPage {
 public:
  // Reports a return and changes nothing, so whether the app counts as connected has to come from
  // the fake apps and accounts.
  QCoro::Task<ConsentOutcome> open(QString) override { co_return ConsentOutcome::returned; }
};

// A consent page the user comes back from with the app connected.
class ConnectingPage final : public ConsentPage {
 public:
  // Holds a reference to the fixture's fake apps, which therefore have to outlive the page.
  ConnectingPage(FakeApps& apps, std::string slug) : apps_(apps), slug_(std::move(slug)) {}
  QCoro::Task<ConsentOutcome> open(QString) override {
    // Marked before the outcome is handed back, so a look at the apps after the return already
    // finds the connection.
    apps_.markConnected(slug_);
    co_return ConsentOutcome::returned;
  }

 private:
  FakeApps& apps_;
  std::string slug_;
};

// A consent page whose launch breaks.
class BrokenPage final : public ConsentPage {
 public:
  // The co_return is never reached, but it makes this function a coroutine: the exception is
  // stored in the task and surfaces where the task is awaited, not at the call itself.
  QCoro::Task<ConsentOutcome> open(QString) override {
    throw std::runtime_error("no browser");
    co_return ConsentOutcome::failed;
  }
};

class ConnectCardOpenerTest : public ForYouServiceFixture {
 protected:
  std::shared_ptr<RecordingContext> context = std::make_shared<RecordingContext>();

  // The order matters. The apps are set before the start, the container exists only after it, and
  // the wait for appsProvider makes sure the app names are loaded before a card asks for one. The
  // kept subscription holds the provider alive for the whole test.
  void startWith(std::vector<Binding> extra = {}) {
    apps.setApps(Json::array({{{"slug", "notion"}, {"name", "Notion"}, {"connected", false}},
                              {{"slug", "slack"}, {"name", "Slack"}, {"connected", false}}}));
    start(std::move(extra));
    context->owner = container.get();
    kept.push_back(container->keep(appsProvider));
    ASSERT_TRUE(runUntil([&] { return container->readState(appsProvider).hasValue(); }));
  }
};

TEST_F(ConnectCardOpenerTest, InAppLinksOpenOnlyKnownPagesAndOthersGoThroughConsent) {
  startWith();
  const MessageCard inApp = openerCardOf({{"kind", "connect"}, {"url", "/apps/gmail"}});
  call(openConnectCard(context, inApp, "/apps/gmail"));
  EXPECT_EQ(context->pushed, QStringList{"/apps/gmail"});

  // Capturing starts after the known page was opened, so the line looked for below must come from
  // the two unknown links.
  LogCapture log;
  const MessageCard unknown = openerCardOf({{"kind", "connect"}, {"url", "/../../etc/passwd"}});
  call(openConnectCard(context, unknown, "/../../etc/passwd"));
  call(openConnectCard(context, unknown, "/nowhere/at/all"));
  // Still the one push from the Gmail link; neither unknown path added a page, and neither fell
  // through to the browser.
  EXPECT_EQ(context->pushed.size(), 1);
  EXPECT_TRUE(log.contains("[apps] a connect card's in-app link names no known page; not opened"));
  EXPECT_TRUE(launcher->launched.isEmpty());

  const MessageCard web = openerCardOf(
      {{"kind", "connect"}, {"toolkit", "notion"}, {"url", "https://accounts.example.com/c"}});
  call(openConnectCard(context, web, "https://accounts.example.com/c"));
  EXPECT_EQ(launcher->launched, QList<QUrl>{QUrl("https://accounts.example.com/c")});
  // The card has no title, so "Notion" is found by matching its toolkit, "notion", with the loaded
  // list of apps.
  EXPECT_EQ(context->shown,
            QStringList{"Finish signing in to Notion in your browser, then come back."});
  // Asserted rather than expected, because back() on an empty list is undefined.
  ASSERT_FALSE(analytics->captured.empty());
  EXPECT_EQ(analytics->captured.back().second["source"], "chat");

  // A protocol-relative link is no web page: nothing is launched.
  call(openConnectCard(
      context,
      openerCardOf(
          {{"kind", "connect"}, {"title", "Connect Linear"}, {"url", "//example.com/consent"}}),
      "//example.com/consent"));
  // The one launch is still the Notion link from before. A leading "//" does not make the link an
  // in-app path that is dropped with a mere log line: the user is told.
  EXPECT_EQ(launcher->launched.size(), 1);
  // This card names no toolkit, so the app's name is taken from the title, "Connect Linear".
  EXPECT_EQ(context->shown.last(), "Couldn't open the sign-in page for Linear.");
}

TEST_F(ConnectCardOpenerTest, AnAccountConsentCountsOnlyWhenThatAccountServesTheApp) {
  startWith({bind(consentPageProvider,
                  std::static_pointer_cast<ConsentPage>(std::make_shared<ReturningPage>()))});
  // The title gives no hint of the app, so "Slack" in the toast can come only from the toolkit.
  const MessageCard card = openerCardOf({{"kind", "connect"},
                                         {"toolkit", "slack"},
                                         {"title", "Pick one"},
                                         {"account", {{"id", "acc-1"}, {"address", "me@x.com"}}}});
  // The account exists but serves Gmail alone, so for a Slack card it does not count as connected.
  apps.setAccounts(Json::array({{{"id", "acc-1"}, {"apps", {"gmail"}}}}));
  EXPECT_FALSE(call(openConnectCard(context, card, "https://x.example/consent")));
  EXPECT_TRUE(context->shown.isEmpty());  // not connected: no toast
  apps.setAccounts(Json::array({{{"id", "acc-1"}, {"apps", {"slack"}}}}));
  // The result is false although Slack is now connected: it says whether to offer bank alerts, not
  // whether the connect worked.
  EXPECT_FALSE(call(openConnectCard(context, card, "https://x.example/consent")));
  EXPECT_EQ(context->shown, QStringList{"Slack is connected."});

  // Gmail ending connected asks the caller to offer bank alerts.
  apps.markConnected("gmail");
  const MessageCard gmail =
      openerCardOf({{"kind", "connect"}, {"toolkit", "gmail"}, {"title", "Gmail"}});
  // This card names no account, so the app's own connected state decides.
  EXPECT_TRUE(call(openConnectCard(context, gmail, "https://x.example/consent")));

  EXPECT_EQ(connectCardAppName(container.get(), card), "Slack");
  // With no container there is no app list to search. The leading "Connect" and the spaces around
  // the rest are dropped, leaving "Linear"; a title that starts with another word gives no name.
  EXPECT_EQ(connectCardAppName(nullptr, openerCardOf({{"title", "Connect  Linear "}})), "Linear");
  EXPECT_EQ(connectCardAppName(nullptr, openerCardOf({{"title", "Link Linear"}})), std::nullopt);
}

// Over a screen, the result is told in its tone: a connection is good news, a page that did not
// open and a connect that failed are errors, the browser note is information.
struct ToneCase {
  const char* name;
  const char* toolkit;
  const char* link;
  // A function rather than a ready page, because the table is built before any fixture exists and
  // ConnectingPage needs the fake apps of the test that is running.
  std::function<std::shared_ptr<ConsentPage>(FakeApps&)> page;  // none: the system browser
  const char* text;
  ToastKind kind;
};

std::vector<ToneCase> toneCases() {
  // The third row needs no failing page: its link is not a web address, so it is refused before
  // any browser is asked. The fourth breaks inside the page itself.
  return {
      {"Connected", "slack", "https://x.example/consent",
       [](FakeApps& apps) { return std::make_shared<ConnectingPage>(apps, "slack"); },
       "Slack is connected.", ToastKind::success},
      {"FinishInTheBrowser", "notion", "https://x.example/consent", nullptr,
       "Finish signing in to Notion in your browser, then come back.", ToastKind::info},
      {"ThePageDidNotOpen", "notion", "//x.example/consent", nullptr,
       "Couldn't open the sign-in page for Notion.", ToastKind::error},
      {"TheConnectFailed", "notion", "https://x.example/consent",
       [](FakeApps&) { return std::make_shared<BrokenPage>(); },
       "Couldn't connect Notion right now. Please try again in a bit.", ToastKind::error},
  };
}

class ConnectToneTest : public ConnectCardOpenerTest,
                        public ::testing::WithParamInterface<ToneCase> {};

TEST_P(ConnectToneTest, TellsTheResultInItsTone) {
  const ToneCase& c = GetParam();
  std::vector<Binding> extra;
  // The page has to be bound before the start, as the bindings go into the container that
  // startWith() creates.
  if (c.page) extra.push_back(bind(consentPageProvider, c.page(apps)));
  startWith(std::move(extra));
  QWidget screen;
  screen.resize(400, 600);
  screen.show();
  // A real widget context stands in for the recording one, so the toast is actually shown and its
  // kind can be read.
  const auto shown = std::make_shared<WidgetLinkContext>(&screen, *container);
  call(openConnectCard(
      shown, openerCardOf({{"kind", "connect"}, {"toolkit", c.toolkit}, {"url", c.link}}), c.link));
  ASSERT_NE(BrivoToast::current(), nullptr);
  EXPECT_EQ(BrivoToast::current()->text(), c.text);
  EXPECT_EQ(BrivoToast::current()->kind(), c.kind);
  // The current toast is shared by the whole program. Left up, it could satisfy the null check of
  // the next case.
  BrivoToast::hide();
}

// Names each case by its own label, so a failure reads as ".../TheConnectFailed" instead of a bare
// index. Labels must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(Results, ConnectToneTest, ::testing::ValuesIn(toneCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

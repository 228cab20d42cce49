// The chat's connect card: in-app links open only known pages; any other link goes through the
// apps' consent in the system browser, and the result is told as a toast.
#include "features/conversations/cards/presentation/providers/connect_card_opener.h"

#include <gtest/gtest.h>

#include "core/navigation/open_url.h"
#include "core/utils/log.h"
#include "features/apps/presentation/providers/apps_providers.h"
#include "features/for_you/for_you_fixture.h"

namespace {

using Json = nlohmann::ordered_json;

MessageCard cardOf(Json json) { return MessageCard::fromJson(json); }

// A screen for the connect opener: records what it pushes and shows.
class RecordingContext : public LinkContext {
 public:
  ProviderContainer* owner = nullptr;
  QStringList pushed, shown;
  bool mounted() const override { return true; }
  ProviderContainer* container() const override { return owner; }
  void showMessage(const QString& text) override { shown << text; }
  void push(const QString& location) override { pushed << location; }
};

// A consent page the user comes back from.
class ReturningPage final : public ConsentPage {
 public:
  QCoro::Task<ConsentOutcome> open(QString) override { co_return ConsentOutcome::returned; }
};

class ConnectCardOpenerTest : public ForYouServiceFixture {
 protected:
  std::shared_ptr<RecordingContext> context = std::make_shared<RecordingContext>();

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
  const MessageCard inApp = cardOf({{"kind", "connect"}, {"url", "/apps/gmail"}});
  call(openConnectCard(context, inApp, "/apps/gmail"));
  EXPECT_EQ(context->pushed, QStringList{"/apps/gmail"});

  LogCapture log;
  const MessageCard unknown = cardOf({{"kind", "connect"}, {"url", "/../../etc/passwd"}});
  call(openConnectCard(context, unknown, "/../../etc/passwd"));
  call(openConnectCard(context, unknown, "/nowhere/at/all"));
  EXPECT_EQ(context->pushed.size(), 1);
  EXPECT_TRUE(log.contains("[apps] a connect card's in-app link names no known page; not opened"));
  EXPECT_TRUE(launcher->launched.isEmpty());

  const MessageCard web = cardOf(
      {{"kind", "connect"}, {"toolkit", "notion"}, {"url", "https://accounts.example.com/c"}});
  call(openConnectCard(context, web, "https://accounts.example.com/c"));
  EXPECT_EQ(launcher->launched, QList<QUrl>{QUrl("https://accounts.example.com/c")});
  EXPECT_EQ(context->shown,
            QStringList{"Finish signing in to Notion in your browser, then come back."});
  ASSERT_FALSE(analytics->captured.empty());
  EXPECT_EQ(analytics->captured.back().second["source"], "chat");

  // A protocol-relative link is no web page: nothing is launched.
  call(openConnectCard(
      context,
      cardOf({{"kind", "connect"}, {"title", "Connect Linear"}, {"url", "//example.com/consent"}}),
      "//example.com/consent"));
  EXPECT_EQ(launcher->launched.size(), 1);
  EXPECT_EQ(context->shown.last(), "Couldn't open the sign-in page for Linear.");
}

TEST_F(ConnectCardOpenerTest, AnAccountConsentCountsOnlyWhenThatAccountServesTheApp) {
  startWith({bind(consentPageProvider,
                  std::static_pointer_cast<ConsentPage>(std::make_shared<ReturningPage>()))});
  const MessageCard card = cardOf({{"kind", "connect"},
                                   {"toolkit", "slack"},
                                   {"title", "Pick one"},
                                   {"account", {{"id", "acc-1"}, {"address", "me@x.com"}}}});
  apps.setAccounts(Json::array({{{"id", "acc-1"}, {"apps", {"gmail"}}}}));
  EXPECT_FALSE(call(openConnectCard(context, card, "https://x.example/consent")));
  EXPECT_TRUE(context->shown.isEmpty());  // not connected: no toast
  apps.setAccounts(Json::array({{{"id", "acc-1"}, {"apps", {"slack"}}}}));
  EXPECT_FALSE(call(openConnectCard(context, card, "https://x.example/consent")));
  EXPECT_EQ(context->shown, QStringList{"Slack is connected."});

  // Gmail ending connected asks the caller to offer bank alerts.
  apps.markConnected("gmail");
  const MessageCard gmail = cardOf({{"kind", "connect"}, {"toolkit", "gmail"}, {"title", "Gmail"}});
  EXPECT_TRUE(call(openConnectCard(context, gmail, "https://x.example/consent")));

  EXPECT_EQ(connectCardAppName(container.get(), card), "Slack");
  EXPECT_EQ(connectCardAppName(nullptr, cardOf({{"title", "Connect  Linear "}})), "Linear");
  EXPECT_EQ(connectCardAppName(nullptr, cardOf({{"title", "Link Linear"}})), std::nullopt);
}

}  // namespace

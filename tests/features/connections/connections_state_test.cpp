// The connections API over real HTTP and the state built on it: the list with its categories,
// one connection's page, and how both follow each change the service accepted.
#include "connections_fixture.h"
#include "core/errors/app_exception.h"
#include "core/network/network_providers.h"
#include "core/utils/json.h"
#include "features/connections/domain/connection_rules.h"
#include "reply_in_flight.h"

namespace {

// Starts each test signed in with the three people already at the service. CategoriesFallback uses
// the plain fixture instead, because it must queue its reply before signing in.
class ConnectionsState : public ConnectionsFixture {
 protected:
  void SetUp() override {
    seedThree();
    startSignedIn();
  }
  std::shared_ptr<ConnectionsApi> connectionsApi() {
    return container->read(connectionsApiProvider);
  }
  // The message of the error the task ends with.
  template <class T>
  std::string failureOf(QCoro::Task<T> task) {
    // Turns the outcome into text that can be compared. A task that succeeds gives "no failure",
    // so an error that was expected and did not come shows up as a plain mismatch.
    try {
      await(std::move(task));
    } catch (const std::exception& e) {
      return e.what();
    }
    return "no failure";
  }
};

struct CategoriesCase {
  const char* name;
  // The whole body of the list's first answer.
  Json reply;
  QStringList expected;
};

std::vector<CategoriesCase> categoriesCases() {
  // Filed under "Cooks", yet the first two cases expect exactly the default list: loading an item
  // does not add its category.
  const Json item{{"id", "p1"}, {"name", "Asha"}, {"category", "Cooks"}};
  return {
      {"NoCategoriesKey", Json{{"items", Json::array({item})}}, defaultConnectionCategories()},
      {"AnEmptyList", Json{{"items", Json::array({item})}, {"categories", Json::array()}},
       defaultConnectionCategories()},
      {"TheUsersOwn",
       Json{{"items", Json::array()}, {"categories", {"Cooks", "Gym"}}},
       {"Cooks", "Gym"}},
  };
}

class CategoriesFallback : public ConnectionsFixture,
                           public ::testing::WithParamInterface<CategoriesCase> {};

TEST_P(CategoriesFallback, AreTheDefaultsUntilTheServiceSendsSome) {
  // Queued before the sign-in so that the first load is sure to take it.
  service.enqueue("GET", "/v1/connections",
                  FakeService::Response::json(200, GetParam().reply.dump()));
  startSignedIn();
  // Called for its wait: the categories are read only once the list has loaded.
  list();
  EXPECT_EQ(*container->read(connectionCategoriesProvider), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(State, CategoriesFallback, ::testing::ValuesIn(categoriesCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConnectionsState, AChangeLandsOnceAcceptedAndANewCategoryJoinsTheList) {
  ConnectionsNotifier& connections = list();
  // A copy from before the add, to show that the new category goes to the end and moves none of
  // the others.
  const QStringList before = listValue().categories;
  const Connection added = await(connections.add(
      ConnectionDraft{.name = " Lata ", .phone = "99887 76655", .category = "Neighbours"}));
  // The draft was given as " Lata " and comes back without the spaces around it.
  EXPECT_EQ(added.draft.name, "Lata");
  // A new entry goes to the top of the loaded list without a reload.
  EXPECT_EQ(listValue().items.first().id, added.id);
  EXPECT_EQ(listValue().categories, before + QStringList{"Neighbours"});

  // Editing into a known category leaves the categories as they were.
  const QStringList now = listValue().categories;
  // copyWith changes the category alone, so the name and phone of the accepted entry are sent on
  // as they are.
  await(connections.edit(added.id, added.draft.copyWith({.category = "Household Staff"})));
  EXPECT_EQ(listValue().categories, now);
  EXPECT_EQ(listValue().items.first().draft.category, "Household Staff");
  EXPECT_EQ(events(), (QStringList{"person_added", "person_edited"}));
  // The event carries the id, kind and category but neither the name nor the phone. Its category
  // is the one at the time of the add, unaffected by the later edit.
  EXPECT_EQ(analytics->captured[0].second,
            (Json{{"person_id", toStd(added.id)}, {"kind", "person"}, {"category", "Neighbours"}}));

  // A refusal changes nothing and reaches the caller.
  service.enqueue("PATCH", "/v1/connections/" + toStd(added.id), failure(500, "The list is busy."));
  // Taken before the refused change and compared as a whole afterwards, so a row changed too early
  // and not put back would fail the test.
  const ConnectionsList shown = listValue();
  EXPECT_THROW(await(connections.setDisconnected(added.id, true)), ApiException);
  EXPECT_EQ(listValue(), shown);
}

TEST_F(ConnectionsState, MergingDropsTheOtherEntryAndPutsTheMergedOne) {
  ConnectionsNotifier& connections = list();
  const QStringList ids = idsOf(listValue().items);  // Asha, Vintra, Ravi
  // The first id is the entry that stays, the second the one merged into it. Vintra keeps her
  // place, Asha's row goes, and Ravi is untouched.
  const Connection merged = await(connections.merge(ids[1], ids[0]));
  EXPECT_EQ(merged.id, ids[1]);
  EXPECT_EQ(idsOf(listValue().items), (QStringList{ids[1], ids[2]}));
  // The path names the entry that stays and `from` the one that disappears; swapping them would
  // delete the wrong person.
  EXPECT_EQ(bodyOf("POST", "/v1/connections/" + toStd(ids[1]) + "/merge"),
            (Json{{"from", toStd(ids[0])}}));

  // A merged entry the list did not hold goes first.
  const Json lata = people->add({{"name", "Lata"}, {"phone", "99887 76655"}});
  // Both are added at the service after the list has loaded, so the list knows neither of them
  // when they are merged.
  const Json mira = people->add({{"name", "Mira"}, {"phone", "99887 76656"}});
  await(connections.merge(toQString(lata["id"]), toQString(mira["id"])));
  EXPECT_EQ(listValue().items.first().id, toQString(lata["id"]));
  EXPECT_EQ(events().last(), "person_merged");
}

TEST_F(ConnectionsState, AFailedReloadKeepsWhatIsShownAndAFailedFirstLoadShowsTheError) {
  ConnectionsNotifier& connections = list();
  const QString id = listValue().items.first().id;
  ConnectionDetailNotifier& page = detail(id);
  const ConnectionsList shownList = listValue();
  // Copies of the list and the page as shown, held against the state after both refreshes have
  // failed.
  const ConnectionDetail shownPage = container->readState(connectionDetailProvider(id)).value();

  service.enqueue("GET", "/v1/connections", failure(500, "Down."));
  service.enqueue("GET", "/v1/connections/" + toStd(id), failure(500, "Down."));
  await(connections.refresh());
  await(page.refresh());
  // One request from the first load and one from the refresh. Without this check the comparisons
  // below would also pass if the refresh had sent nothing.
  ASSERT_EQ(service.count("GET", "/v1/connections/" + toStd(id)), 2);
  EXPECT_EQ(listValue(), shownList);
  EXPECT_EQ(container->readState(connectionDetailProvider(id)).value(), shownPage);
  // The failure is not kept beside the value either, so nothing that reads the provider mistakes
  // the list for a failed one.
  EXPECT_FALSE(container->readState(connectionsProvider).hasError());

  // A page that never loaded shows its error.
  service.enqueue("GET", "/v1/connections/nobody", failure(404, "Gone."));
  // detail() waits only until loading ends, so it returns for a page that ended in an error as
  // well.
  ConnectionDetailNotifier& missing = detail("nobody");
  EXPECT_TRUE(missing.state().hasError());
  EXPECT_FALSE(missing.state().hasValue());
}

TEST_F(ConnectionsState, APageRefreshBringsTheListRowAlong) {
  list();
  const QString id = listValue().items.first().id;
  ConnectionDetailNotifier& page = detail(id);
  // The service learnt something the list does not show yet.
  people->add({{"id", toStd(id)}, {"name", "Asha Devi"}, {"category", "Cooks"}});
  // Only the page is read again. The name in the list's row and the new "Cooks" category must both
  // come from the page's reply, as the test asks for no reload of the list.
  await(page.refresh());
  EXPECT_EQ(page.state().value().connection.draft.name, "Asha Devi");
  EXPECT_EQ(listValue().items.first().draft.name, "Asha Devi");
  EXPECT_TRUE(listValue().categories.contains("Cooks"));
}

TEST_F(ConnectionsState, ChangesBeforeTheListLoadedReachTheServiceAndLeaveNoItems) {
  // The list's first load waits while the user deletes and adds a category.
  service.enqueue("GET", "/v1/connections", held(FakeService::Response::json(200, "{}")));
  // list() would wait for the load that is being held back, so the notifier is read directly and
  // kept alive by hand.
  ConnectionsNotifier& connections = *container->read(connectionsProvider);
  kept.push_back(container->keep(connectionsProvider));
  // The load must be on its way before the changes start, or they would not overlap with it.
  ASSERT_TRUE(requested("GET", "/v1/connections"));
  await(connections.remove("p1"));
  EXPECT_EQ(service.count("DELETE", "/v1/connections/p1"), 1);
  // The deletion reaches the service, but with no list loaded there is nothing to take a row from,
  // and no empty list is made up in its place.
  EXPECT_FALSE(connections.state().hasValue());
  await(connections.addCategory("  Neighbours "));
  EXPECT_EQ(bodyOf("POST", "/v1/connections/categories"), (Json{{"name", "Neighbours"}}));
  // Adding a category does give the state a value: no items, and categories that include the
  // trimmed name.
  ASSERT_TRUE(connections.state().hasValue());
  EXPECT_TRUE(listValue().items.isEmpty());
  EXPECT_TRUE(listValue().categories.contains("Neighbours"));
  service.releaseHeld();
  // The held reply has to be fully handled before the last check, which is about what a late
  // answer leaves behind.
  EXPECT_TRUE(runUntil([&] { return !replyInFlight(*http, "/v1/connections"); }));
  EXPECT_TRUE(listValue().items.isEmpty());
}

TEST_F(ConnectionsState, IdsTravelAsOneSegmentAndOnlyAskIsSentAgain) {
  people->add({{"id", "a/b c"}, {"name", "Odd"}, {"phone", "98765 43210"}});
  auto api = connectionsApi();
  // The raw target shows the encoding: "/" becomes %2F and the space %20. Unencoded, the slash
  // would split the id into two path segments.
  await(api->get("a/b c"));
  EXPECT_EQ(service.requestsTo("GET", "/v1/connections/a/b c").back().target,
            "/v1/connections/a%2Fb%20c");

  // A busy service answers the ask on its second try; an add is sent once.
  service.enqueue("POST", "/v1/connections/a/b c/ask", failure(503, "Busy."));
  // The second argument runs while the task is awaited and moves the test clock on by 200 ms a
  // time, so the pause before the second try passes without real waiting.
  const QString chat = await(api->ask("a/b c", "Get onions", "client-1"),
                             [&] { clock->advance(std::chrono::milliseconds(200)); });
  EXPECT_FALSE(chat.isEmpty());
  EXPECT_EQ(service.count("POST", "/v1/connections/a/b c/ask"), 2);
  // The second try still carries the text and the client id the caller gave.
  EXPECT_EQ(Json::parse(service.requestsTo("POST", "/v1/connections/a/b c/ask").back().body),
            (Json{{"text", "Get onions"}, {"clientId", "client-1"}}));
  service.enqueue("POST", "/v1/connections", failure(503, "Busy."));
  // The clock moves here too, so a second try would have had its chance. The count of one shows
  // there is none: sending an add again could save the person twice.
  EXPECT_THROW(await(api->add(ConnectionDraft{.name = "Lata", .phone = "99887 76655"}),
                     [&] { clock->advance(std::chrono::milliseconds(200)); }),
               ApiException);
  EXPECT_EQ(service.count("POST", "/v1/connections"), 1);

  // The fields of an update win over the draft's keys.
  await(api->update("a/b c", ConnectionDraft{.name = "Odd", .phone = "98765 43210"},
                    Json{{"disconnected", true}, {"name", "Even"}}));
  // The draft says "Odd" and the fields say "Even"; the fields win, while the phone, which they do
  // not mention, still comes from the draft.
  const Json sent = bodyOf("PATCH", "/v1/connections/a/b c");
  EXPECT_EQ(sent["name"], "Even");
  EXPECT_EQ(sent["disconnected"], true);
  EXPECT_EQ(sent["phone"], "98765 43210");
}

struct FormatCase {
  const char* name;
  std::string method;
  std::string path;
  Json reply;
  // The exact text of the error, so a case also fails when the right reply is refused for the
  // wrong reason.
  std::string message;
};

// Each reply arrives with status 200 and is valid JSON, so the failure comes from reading the
// body. An empty id counts as a missing one. A missing conversation is caught earlier, by the JSON
// reading itself, hence its different message.
std::vector<FormatCase> formatCases() {
  return {
      {"AConnectionWithoutAnId", "GET", "/v1/connections/p1", Json{{"id", ""}, {"name", "Asha"}},
       kConnectionUnreadable},
      {"AnAddWithoutAName", "POST", "/v1/connections", Json{{"id", "p9"}}, kConnectionUnreadable},
      {"AnAskWithoutAChat", "POST", "/v1/connections/p1/ask", Json{{"conversation", {{"id", ""}}}},
       kNoChatForRequest},
      {"AnAskWithoutAConversation", "POST", "/v1/connections/p1/ask", Json{{"ok", true}},
       "Expected a JSON object, got null"},
  };
}

class FormatErrors : public ConnectionsState, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FormatErrors, NameWhatTheReplyLacks) {
  service.enqueue(GetParam().method, GetParam().path,
                  FakeService::Response::json(200, GetParam().reply.dump()));
  auto api = connectionsApi();
  std::string message;
  // Picks the call from the method and path. Whatever is neither a GET nor the bare collection
  // path goes to ask(), so a row for another route needs a branch of its own here.
  if (GetParam().method == "GET")
    message = failureOf(api->get("p1"));
  else if (GetParam().path == "/v1/connections")
    message = failureOf(api->add(ConnectionDraft{.name = "Lata", .phone = "99887 76655"}));
  else
    message = failureOf(api->ask("p1", "Hello", "client"));
  EXPECT_EQ(message, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(State, FormatErrors, ::testing::ValuesIn(formatCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConnectionsState, AHandOffIsLoggedAndTheAnsweredRequestDismissed) {
  list();
  const QString id = listValue().items.first().id;
  // Added before the page is opened, so the first load brings the waiting request along.
  const Json waiting = people->addActivity(
      toStd(id), {{"kind", "request"}, {"request", "Get onions"}, {"needsAttention", true}});
  ConnectionDetailNotifier& page = detail(id);
  const ConnectionActivity item = page.state().value().activity.first();
  // One call sends two requests: a new activity entry for the hand-off and, because `item` still
  // waits for an answer, its dismissal. With no words given, `request` goes out empty and the
  // summary follows from the channel.
  await(page.logHandoff(item, ConnectionChannel::call, QString()));
  EXPECT_EQ(
      bodyOf("POST", "/v1/connections/" + toStd(id) + "/activity"),
      (Json{{"kind", "handoff"}, {"summary", "Call opened on your phone."}, {"request", ""}}));
  EXPECT_EQ(bodyOf("PATCH", "/v1/connections/activity/" + toStd(item.id)),
            (Json{{"dismissed", true}}));
  // `answering` is true because the hand-off replied to a waiting entry.
  EXPECT_EQ(analytics->captured.back(),
            (std::pair<QString, Json>{
                "person_handoff_opened",
                Json{{"person_id", toStd(id)}, {"channel", "call"}, {"answering", true}}}));
  // The page shows the new entry; the answered one no longer waits.
  const QList<ConnectionActivity> activity = page.state().value().activity;
  ASSERT_EQ(activity.size(), 2);
  EXPECT_EQ(activity[0].kind, ActivityKind::handoff);
  EXPECT_TRUE(activity[1].dismissed);

  // An entry that no longer waits is not dismissed again.
  service.clearRequests();
  // The copy passed in is already dismissed. The requests were cleared just before, so the count
  // of zero speaks for this call alone.
  await(page.logHandoff(activity[1], ConnectionChannel::sms, "Hi"));
  EXPECT_EQ(service.count("PATCH", "/v1/connections/activity/" + toStd(item.id)), 0);
}

}  // namespace

/*
 * Runs the settings list notifiers against the fake service and watches the state they publish
 * while requests succeed, fail or are held back. A test usually seeds the store, calls loaded to
 * keep a provider alive and end its first load, then calls the notifier and compares the ids. A
 * queued reply answers the next matching request ahead of the routes, so it has to be queued
 * before the call it is meant for. Ids come from one counter shared by the record kinds, which is
 * why the expected ids depend on how many records were added before.
 */
#include "core/utils/log.h"
#include "settings_fixture.h"

namespace {

class SettingsListsTest : public SettingsFixture {
 protected:
  void SetUp() override { startSignedIn(); }

  // Gives the ids in list order. A state without a value also gives an empty result, so a test
  // that must tell "no list" from "empty list" checks hasValue or hasError as well.
  template <class N>
  QStringList ids(const NotifierProvider<N>& provider) {
    QStringList out;
    const auto state = container->readState(provider);
    if (const auto* list = state.valueOrNull())
      for (const auto& item : *list) out << item.id;
    return out;
  }
  // Runs the task to its end and returns the text of its failure. Success gives "no error", so a
  // call that should have failed shows up as a mismatch in the comparison.
  template <class T>
  static std::string messageOf(QCoro::Task<T> task) {
    try {
      await(std::move(task));
    } catch (const std::exception& error) {
      return describeError(error).toStdString();
    }
    return "no error";
  }
};

TEST_F(SettingsListsTest, LoadsInTheServicesOrderAndPutsANewMemoryFirst) {
  settings->addMemory("Tea");
  settings->addMemory("Cats");  // the newest first
  auto& memories = loaded(memoriesProvider);
  const QStringList before = ids(memoriesProvider);
  ASSERT_EQ(before.size(), 2);
  EXPECT_EQ(container->readState(memoriesProvider).value()[0].text, "Cats");

  await(memories.add("Jazz"));
  EXPECT_EQ(bodyOf("POST", "/v1/memories").dump(), R"({"text":"Jazz"})");
  // The seeds took m1 and m2, so before is m2, m1 and the new memory goes in front as m3.
  EXPECT_EQ(ids(memoriesProvider), QStringList({"m3"}) + before);
  // before[1] is m1, "Tea", which sits at index 2 now that m3 leads. The edit replaces it in place
  // without moving it.
  await(memories.edit(before[1], "Green tea"));
  EXPECT_EQ(ids(memoriesProvider), QStringList({"m3"}) + before);
  EXPECT_EQ(container->readState(memoriesProvider).value()[2].text, "Green tea");
}

TEST_F(SettingsListsTest, AnAddWithoutAListShowsTheNewMemoryAloneUntilTheLoadLands) {
  settings->addMemory("Tea");
  // The held reply is empty although the store has "Tea", so its arrival is visible: the list goes
  // from one memory to none.
  service.enqueue("GET", "/v1/memories", held(FakeService::Response::json(200, R"({"items":[]})")));
  kept.push_back(container->keep(memoriesProvider));
  auto memories = container->read(memoriesProvider);
  EXPECT_TRUE(memories->state().isLoading());
  await(memories->add("Jazz"));
  // "Tea" is m1 in the store but was never loaded, so the list holds just the added m2.
  EXPECT_EQ(ids(memoriesProvider), QStringList({"m2"}));
  EXPECT_FALSE(memories->state().isLoading());
  // The service's copy replaces it once it arrives.
  service.releaseHeld();
  ASSERT_TRUE(runUntil([&] { return ids(memoriesProvider).isEmpty(); }));

  // After a failed first load too.
  service.enqueue("GET", "/v1/rules", failure(500));
  // loaded waits for loading to end, not for success, so it also returns after a failed load.
  auto& rules = loaded(rulesProvider);
  ASSERT_TRUE(rules.state().hasError());
  await(rules.add("Pay", RuleDecision::allow));
  // The two memories used up 1 and 2, so the first rule is r3.
  EXPECT_EQ(ids(rulesProvider), QStringList({"r3"}));
  EXPECT_FALSE(rules.state().hasError());
}

TEST_F(SettingsListsTest, ADeleteLandsOnlyOnceTheServiceConfirmed) {
  const Json tea = settings->addMemory("Tea");
  auto& memories = loaded(memoriesProvider);
  const QString id = QString::fromStdString(tea["id"]);

  service.enqueue("DELETE", "/v1/memories/" + tea["id"].get<std::string>(), failure(500));
  EXPECT_EQ(messageOf(memories.remove(id)), "No.");
  EXPECT_EQ(ids(memoriesProvider), QStringList({id}));

  // An id the list does not hold: the list is published unchanged.
  service.enqueue("DELETE", "/v1/memories/gone", FakeService::Response::empty(204));
  int publishes = 0;
  auto counting = container->listen(memoriesProvider, [&](const auto&) { ++publishes; });
  await(memories.remove("gone"));
  // Exactly one call also shows that listen does not report the current state when it is attached.
  EXPECT_EQ(publishes, 1);
  EXPECT_EQ(ids(memoriesProvider), QStringList({id}));
  await(memories.remove(id));
  // Deleting the last memory must leave an empty list, not a state without one; ids alone would
  // look the same for both.
  EXPECT_TRUE(container->readState(memoriesProvider).hasValue());
  EXPECT_TRUE(ids(memoriesProvider).isEmpty());
}

TEST_F(SettingsListsTest, ARefreshNeverShowsLoadingAndAFailedOneKeepsTheList) {
  settings->addRule("Pay", "ask");
  auto& rules = loaded(rulesProvider);
  std::vector<bool> loadingSeen;
  auto watch = container->listen(rulesProvider, [&](const AsyncValue<QList<Rule>>& s) {
    loadingSeen.push_back(s.isLoading());
  });
  settings->addRule("Reply", "never");
  await(rules.refresh());
  EXPECT_EQ(ids(rulesProvider).size(), 2);

  service.enqueue("GET", "/v1/rules", failure(500));
  await(rules.refresh());
  EXPECT_EQ(ids(rulesProvider).size(), 2);
  EXPECT_FALSE(rules.state().hasError());
  // One entry for two refreshes: the successful one published once, without loading, and the
  // failed one published nothing.
  EXPECT_EQ(loadingSeen, std::vector<bool>({false}));

  // Without a list the failure shows.
  service.enqueue("GET", "/v1/passwords", failure(500));
  auto& passwords = loaded(passwordsProvider);
  // The message differs from the first failure's "No.", so the check below proves that the later
  // error replaced the earlier one.
  service.enqueue("GET", "/v1/passwords", failure(500, "Still no."));
  await(passwords.refresh());
  ASSERT_TRUE(passwords.state().hasError());
  EXPECT_EQ(describeError(passwords.state().error()), "Still no.");
}

TEST_F(SettingsListsTest, EditingARoutineSendsOnlyWhatChanged) {
  const Json seeded = settings->addRoutine("Walk", "Remind me to walk", "0 8 * * *");
  auto& routines = loaded(routinesProvider);
  const Routine routine = container->readState(routinesProvider).value()[0];
  const std::string path = "/v1/routines/" + seeded["id"].get<std::string>();

  // Saving without a change still sends a PATCH, with an empty object as its body.
  await(routines.edit(routine, routine.name, routine.instruction, routine.schedule));
  EXPECT_EQ(bodyOf("PATCH", path).dump(), "{}");
  service.clearRequests();
  // The values are compared with the routine passed in: name and schedule differ from it, the
  // instruction does not and is left out.
  await(routines.edit(routine, "Stroll", routine.instruction, "0 9 * * 1"));
  EXPECT_EQ(bodyOf("PATCH", path).dump(), R"({"name":"Stroll","schedule":"0 9 * * 1"})");
  EXPECT_EQ(container->readState(routinesProvider).value()[0].name, "Stroll");
}

TEST_F(SettingsListsTest, TheSwitchMovesAtOnceAndGoesBackWhenTheServiceRefuses) {
  const Json seeded = settings->addRoutine("Walk", "Remind me to walk", "0 8 * * *");
  auto& routines = loaded(routinesProvider);
  const Routine routine = container->readState(routinesProvider).value()[0];
  const std::string path = "/v1/routines/" + seeded["id"].get<std::string>();
  const auto enabledNow = [&] { return container->readState(routinesProvider).value()[0].enabled; };

  // Holding the refusal leaves a gap between the call and its answer in which the switched state
  // can be seen.
  service.enqueue("PATCH", path, held(failure(500, "Could not pause.")));
  auto out = std::make_shared<std::string>();
  // The coroutine takes its data as parameters, which live in its own frame, instead of captures,
  // which would live in the lambda. The string is shared with the test, and stays empty until the
  // call has ended one way or the other.
  auto pausing = [](RoutinesNotifier& list, Routine r,
                    std::shared_ptr<std::string> out) -> QCoro::Task<> {
    try {
      co_await list.setEnabled(r, false);
      *out = "done";
    } catch (const std::exception& error) {
      *out = describeError(error).toStdString();
    }
  };
  auto running = pausing(routines, routine, out);
  // The event loop has not been run since the call, so the switch moved before any answer.
  EXPECT_FALSE(enabledNow());
  // The request has to reach the service first, or releaseHeld would have nothing to let go.
  ASSERT_TRUE(runUntil([&] { return service.count("PATCH", path) == 1; }));
  service.releaseHeld();
  ASSERT_TRUE(runUntil([&] { return !out->empty(); }));
  EXPECT_EQ(*out, "Could not pause.");
  EXPECT_TRUE(enabledNow());

  // Nothing is queued now, so the route accepts the change and the store is updated too.
  await(routines.setEnabled(routine, false));
  EXPECT_FALSE(enabledNow());
  EXPECT_FALSE(settings->list("routines")[0]["enabled"].get<bool>());
}

TEST_F(SettingsListsTest, RunNowReportsWhetherARunWasQueued) {
  const Json seeded = settings->addRoutine("Walk", "Remind me to walk", "0 8 * * *");
  auto& routines = loaded(routinesProvider);
  const Routine routine = container->readState(routinesProvider).value()[0];
  const std::string path = "/v1/routines/" + seeded["id"].get<std::string>() + "/run";

  service.enqueue("POST", path, FakeService::Response::json(200, R"({"queued":false})"));
  int publishes = 0;
  auto counting = container->listen(routinesProvider, [&](const auto&) { ++publishes; });
  // A reply of queued false is a result, not an error: runNow returns false and the list is not
  // published.
  EXPECT_FALSE(await(routines.runNow(routine)));
  EXPECT_EQ(publishes, 0);
  // A run that names its chat lets the chat be opened.
  EXPECT_TRUE(await(routines.runNow(routine)));
  EXPECT_EQ(container->readState(routinesProvider).value()[0].conversationId, "c-" + routine.id);
}

TEST_F(SettingsListsTest, OnlyAChangedPasswordIsReportedAndOnlyByItsId) {
  const Json entry = settings->addPassword("a.com", "ada");
  auto& passwords = loaded(passwordsProvider);
  const QString id = QString::fromStdString(entry["id"]);
  const std::string path = "/v1/passwords/" + entry["id"].get<std::string>();

  service.enqueue("PATCH", path, failure(500));
  EXPECT_EQ(messageOf(passwords.change(id, "hunter2")), "No.");
  EXPECT_TRUE(analytics->captured.empty());
  await(passwords.change(id, "hunter2"));
  ASSERT_EQ(analytics->captured.size(), 1u);
  EXPECT_EQ(analytics->captured[0].first, "password_changed");
  // The whole property object is compared, so a password or site added to the event would fail
  // here.
  EXPECT_EQ(analytics->captured[0].second, (Json{{"password_id", entry["id"]}}));
}

TEST_F(SettingsListsTest, AServiceMessageThatRepeatsThePasswordIsNotPassedOn) {
  auto& passwords = loaded(passwordsProvider);
  service.enqueue("POST", "/v1/passwords", failure(400, "The password hunter2 is too weak."));
  // The message contains the password that was sent, so the general text for status 400 takes its
  // place.
  EXPECT_EQ(messageOf(passwords.add("a.com", "ada", "hunter2")), statusMessage(400).toStdString());
  service.enqueue("POST", "/v1/passwords", failure(400, "That site is not allowed."));
  // Same status and password, but this message does not repeat the secret and comes through
  // unchanged.
  EXPECT_EQ(messageOf(passwords.add("a.com", "ada", "hunter2")), "That site is not allowed.");
  EXPECT_TRUE(ids(passwordsProvider).isEmpty());
}

TEST_F(SettingsListsTest, SavedSignInsKeepTheirFlagUntilALaterReplySaysOtherwise) {
  // Starts from off because a reply without the flag reads as on, so a flag lost on the way would
  // show.
  settings->setSessionsEnabled(false);
  auto& sessions = loaded(savedSessionsProvider);
  EXPECT_FALSE(sessions.enabled());
  EXPECT_TRUE(ids(savedSessionsProvider).isEmpty());
  // A failed reload says nothing about the flag.
  service.enqueue("GET", "/v1/browser/sessions", failure(500));
  await(sessions.refresh());
  EXPECT_FALSE(sessions.enabled());
  settings->setSessionsEnabled(true);
  settings->addSession("a.com");
  await(sessions.refresh());
  EXPECT_TRUE(sessions.enabled());
  EXPECT_EQ(ids(savedSessionsProvider).size(), 1);
  await(sessions.remove(ids(savedSessionsProvider)[0]));
  EXPECT_TRUE(settings->list("sessions").empty());
}

}  // namespace

namespace {

TEST_F(SettingsListsTest, AnotherUserGetsTheListsAnew) {
  settings->addMemory("Tea");
  // The kept subscriptions hold both providers alive across the sign-out, so the second fetch
  // comes without any call to refresh.
  loaded(memoriesProvider);
  loaded(rulesProvider);
  ASSERT_EQ(service.count("GET", "/v1/memories"), 1);
  // Nothing is fetched for nobody; the next one to sign in gets the lists fetched for them.
  await(auth->signOut());
  signIn();
  ASSERT_TRUE(runUntil([&] {
    return service.count("GET", "/v1/memories") == 2 && service.count("GET", "/v1/rules") == 2;
  }));
}

}  // namespace

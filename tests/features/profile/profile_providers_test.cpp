// The profile and the world over the fake service: silent reloads, the confirmed marks and the
// one call that brings both up to date.
#include "../inputs/inputs_fixture.h"
#include "reply_in_flight.h"

namespace {

class KnowYouProviders : public InputsFixture {
 protected:
  void SetUp() override { startSignedIn(); }

  // Waits only for loading to end, so a first load that fails counts as finished too. The handle
  // goes into kept so that the provider stays in use for the rest of the test. A failed ASSERT
  // leaves this helper but not the test that called it.
  template <class N>
  void keepLoaded(const NotifierProvider<N>& provider) {
    kept.push_back(container->keep(provider));
    ASSERT_TRUE(runUntil([&] { return !container->readState(provider).isLoading(); }));
  }
};

TEST_F(KnowYouProviders, AFailedReloadKeepsWhatIsShownAndAFailedFirstLoadShowsTheError) {
  service.enqueue("GET", "/v1/me/world", failure(500, "The world is down."));
  keepLoaded(worldProvider);
  EXPECT_TRUE(container->readState(worldProvider).hasError());
  await(container->read(worldProvider)->refresh());
  ASSERT_TRUE(container->readState(worldProvider).hasValue());
  EXPECT_EQ(container->readState(worldProvider).value().areas.size(), 5);
  // The same failure as at first, but now there is a value to keep, so the error must not replace
  // it.
  service.enqueue("GET", "/v1/me/world", failure(500, "The world is down."));
  await(container->read(worldProvider)->refresh());
  const auto world = container->readState(worldProvider);
  EXPECT_TRUE(world.hasValue());
  EXPECT_FALSE(world.hasError());
}

TEST_F(KnowYouProviders, RefreshKnowYouReloadsTheWorldAndTheProfileWithoutShowingLoading) {
  keepLoaded(profileProvider);
  keepLoaded(worldProvider);
  EXPECT_EQ(container->readState(profileProvider).value().understanding, 20);
  // Changes the service behind the provider's back: the understanding moves from 20 to 29 only
  // once the profile is read again.
  settings->addMemory("Likes jazz.");
  std::vector<bool> loadingSeen;
  auto watch = container->listen(profileProvider, [&](const AsyncValue<Profile>& profile) {
    loadingSeen.push_back(profile.isLoading());
  });
  await(refreshKnowYou(*container));
  EXPECT_EQ(container->readState(profileProvider).value().understanding, 29);
  // Exactly one change is reported and it is not a loading state, so the old profile stays on show
  // until the new one replaces it.
  EXPECT_EQ(loadingSeen, std::vector<bool>{false});
  // The count of 2 is the first load plus this reload. The world's reply may still be on its way
  // when the call above returns, so it is waited for before the test ends.
  ASSERT_TRUE(runUntil([&] {
    return service.count("GET", "/v1/me/world") == 2 && !replyInFlight(*http, "/v1/me/world");
  }));
}

TEST_F(KnowYouProviders, ConfirmationsStayLocalAndEndWithTheUser) {
  using namespace std::chrono_literals;
  kept.push_back(container->keep(confirmedMemoriesProvider));
  container->read(confirmedMemoriesProvider)->confirm("m1");
  // Confirming again changes nothing, since the marks form a set.
  container->read(confirmedMemoriesProvider)->confirm("m1");
  EXPECT_EQ(container->readState(confirmedMemoriesProvider), QSet<QString>{"m1"});
  // Searching backwards from position 0 finds only a path that starts with this text, so npos
  // means that no memory request was made.
  for (const auto& request : service.requests())
    EXPECT_EQ(request.path.rfind("/v1/memories", 0), std::string::npos) << request.path;
  // The callback moves the fake clock on during sign-out, so that a wait on that clock can end.
  await(container->read(accountActionsProvider)->signOut(), [&] { clock->advance(1s); });
  ASSERT_TRUE(runUntil([&] { return !uid().has_value(); }));
  // The provider is still kept, so the marks are gone because the user changed and not because
  // nobody was using it.
  EXPECT_TRUE(container->readState(confirmedMemoriesProvider).isEmpty());
}

}  // namespace

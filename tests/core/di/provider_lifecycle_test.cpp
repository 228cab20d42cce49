/*
 * Exercises the life cycle of provider state in a ProviderContainer: what keeps it alive, who
 * hears a publish, what a Ref can still do once its object is disposed, and the order of teardown.
 * Tests create state with listen, keep, read or watch, then end the hold by closing a
 * Subscription, turning the event loop or destroying the container. The result is read from
 * c.exists and from the fixture's journal, where builds and disposals appear as "build x" and
 * "dispose x" in the order they happened. The journal can be read after the container is gone,
 * which the teardown tests need.
 */
#include <gtest/gtest.h>

#include <optional>

#include "core/di/provider_container.h"
#include "di_fixture.h"

namespace {

// The middle of the chain root, session, shell. With whileWatched it may be dropped when nothing
// holds it, so its survival in the tests rests on the watch in shellProvider.
const Provider<Item> sessionProvider(
    [](Ref& ref) { return makeItem(ref, "session", ref.watch(rootProvider)->serial); },
    Lifetime::whileWatched);
// Names no lifetime, unlike sessionProvider, and is expected to outlive an event loop turn without
// a subscription.
const Provider<Item> shellProvider([](Ref& ref) {
  return makeItem(ref, "shell", ref.watch(sessionProvider)->serial);
});
// Listens instead of watching: no edge, but it still goes before what it listens to.
const Provider<Item> listeningProvider([](Ref& ref) {
  // The item is made before the counter is asked for. Plain reverse order of these two steps would
  // dispose the counter first, so the teardown case shows that the listening itself sets the
  // order.
  auto item = makeItem(ref, "listening");
  ref.listen(screenCounterProvider, [](const int&) {});
  return item;
});

}  // namespace

// --- subscriptions and disposal -------------------------------------------------------------

using ProviderSubscriptions = DiTest;

// Two holds of different kinds, a listener and a plain keep, count alike: closing either one
// leaves the state to the other.
TEST_F(ProviderSubscriptions, StateLivesWhileAnySubscriptionDoesAndGoesWithTheLast) {
  ProviderContainer c(bindings());
  auto first = c.listen(screenProvider, [](const std::shared_ptr<Item>&) {});
  auto second = c.keep(screenProvider);
  // Kept for its address: an equal pointer after the first close shows that the state was neither
  // dropped nor rebuilt.
  auto* item = c.existing(screenProvider);

  first.close();
  // Gives a disposal put off to the event loop its chance to run, so the check below covers late
  // disposal too.
  turnEventLoop();
  EXPECT_EQ(c.existing(screenProvider), item);

  // Closing the last hold disposes at once: exists is false with no turn of the loop in between.
  second.close();
  EXPECT_FALSE(c.exists(screenProvider));
  EXPECT_EQ(journal->events, QStringList({"build screen", "dispose screen"}));
}

TEST_F(ProviderSubscriptions, StateThatIsOnlyReadGoesOnceTheEventLoopTurns) {
  ProviderContainer c(bindings());
  auto item = c.read(screenProvider);
  // Between two reads in the same turn the state is kept, so both get one object and a single
  // build.
  EXPECT_EQ(c.read(screenProvider), item);
  EXPECT_TRUE(c.exists(screenProvider));

  turnEventLoop();
  EXPECT_FALSE(c.exists(screenProvider));
  EXPECT_EQ(journal->count("dispose screen"), 1);
  // The container had let go of its state although the test still holds the old item, so this read
  // builds anew: serial 2 after the first build's 1.
  EXPECT_EQ(c.read(screenProvider)->serial, 2);
}

// No subscription exists here. The read leaves shell in the container, and shell's recorded watch
// is what holds the short-lived session through the turn.
TEST_F(ProviderSubscriptions, StateWatchedByALongLivedObjectSurvives) {
  ProviderContainer c(bindings());
  c.read(shellProvider);
  turnEventLoop();
  EXPECT_TRUE(c.exists(sessionProvider));
  EXPECT_EQ(journal->count("dispose session"), 0);
}

// One close releases two levels: the dependent goes first, which drops its watch on screen, which
// then has no holder left. Both are gone before close returns.
TEST_F(ProviderSubscriptions, DroppingTheLastWatcherDisposesTheChainDependentsFirst) {
  ProviderContainer c(bindings());
  auto sub = c.listen(screenDependentProvider, [](const std::shared_ptr<Item>&) {});
  sub.close();
  EXPECT_FALSE(c.exists(screenDependentProvider));
  EXPECT_FALSE(c.exists(screenProvider));
  EXPECT_EQ(journal->events, QStringList({"build screen", "build screen dependent",
                                          "dispose screen dependent", "dispose screen"}));
}

TEST_F(ProviderSubscriptions, OnDisposeRunsOnceOnEveryRebuildAndOnDisposal) {
  ProviderContainer c(bindings());
  auto sub = c.listen(screenProvider, [](const std::shared_ptr<Item>&) {});
  c.invalidate(screenProvider);
  // The first disposal belongs to the state that invalidate replaced, the second below to its
  // replacement.
  EXPECT_EQ(journal->count("dispose screen"), 1);
  sub.close();
  EXPECT_EQ(journal->count("dispose screen"), 2);
  // Disposal has already run inside close; the turn would bring out a second, deferred run of the
  // same callback.
  turnEventLoop();
  EXPECT_EQ(journal->count("dispose screen"), 2);
}

TEST_F(ProviderSubscriptions, AMovedSubscriptionKeepsItsHoldAndAssigningOverOneClosesIt) {
  ProviderContainer c(bindings());
  Subscription moved;
  {
    auto original = c.keep(screenProvider);
    moved = std::move(original);
    // The moved-from object holds nothing, so its destructor at the end of this block must not
    // release screenProvider.
    EXPECT_FALSE(original.active());
  }
  EXPECT_TRUE(moved.active());
  EXPECT_TRUE(c.exists(screenProvider));

  // The new hold is taken before the assignment closes the old one. Calling itemFamily("x") again
  // below must name the same state, not a new one.
  moved = c.keep(itemFamily("x"));
  EXPECT_FALSE(c.exists(screenProvider));
  EXPECT_TRUE(c.exists(itemFamily("x")));
}

TEST_F(ProviderSubscriptions, ASubscriptionMayOutliveItsContainer) {
  Subscription sub;
  {
    ProviderContainer c(bindings());
    sub = c.keep(screenProvider);
  }
  // active() speaks for the subscription alone, so it stays true after the container is destroyed,
  // and close must then work without reaching for the container.
  EXPECT_TRUE(sub.active());
  sub.close();
  EXPECT_FALSE(sub.active());
}

// --- notification ---------------------------------------------------------------------------

using ProviderNotification = DiTest;

// Publishes are not compared with the state before: setting 1 twice gives two calls. Listening by
// itself gives none, hence no leading 0 in seen.
TEST_F(ProviderNotification, EveryPublishReachesListenersEvenWithAnEqualState) {
  ProviderContainer c(bindings());
  std::vector<int> seen;
  auto sub = c.listen(counterProvider, [&](const int& s) { seen.push_back(s); });
  auto* counter = c.existing(counterProvider);
  counter->set(1);
  counter->set(1);
  counter->set(2);
  EXPECT_EQ(seen, (std::vector<int>{1, 1, 2}));
}

TEST_F(ProviderNotification, FireNowCallsAtOnceWithTheCurrentValue) {
  ProviderContainer c(bindings());
  c.read(counterProvider)->set(7);
  std::vector<int> now, later;
  auto subNow = c.listen(
      counterProvider, [&](const int& s) { now.push_back(s); }, Fire::now);
  // Without Fire::now the listener waits for the next publish, and none follows, so later stays
  // empty.
  auto subLater = c.listen(counterProvider, [&](const int& s) { later.push_back(s); });
  EXPECT_EQ(now, std::vector<int>{7});
  EXPECT_TRUE(later.empty());

  // Nothing in this test has built root yet, so listen must build it first and then hand over the
  // fresh item, serial 1.
  std::vector<int> serials;
  auto subItem = c.listen(
      rootProvider, [&](const std::shared_ptr<Item>& i) { serials.push_back(i->serial); },
      Fire::now);
  EXPECT_EQ(serials, std::vector<int>{1});
}

TEST_F(ProviderNotification, AListenerMayDropOrAddOthersWhileBeingNotified) {
  ProviderContainer c(bindings());
  QStringList calls;
  // Declared ahead of the first listener because its callback captures both by reference and
  // assigns to them.
  Subscription second, added;
  auto first = c.listen(counterProvider, [&](const int& s) {
    calls << QString("first %1").arg(s);
    if (s == 1) {
      second.close();
      added = c.listen(counterProvider, [&](const int& t) { calls << QString("added %1").arg(t); });
    }
  });
  second = c.listen(counterProvider, [&](const int& s) { calls << QString("second %1").arg(s); });

  // During this publish second is closed before its turn and must be skipped, while added is too
  // new to be called. The publish of 2 then reaches first and added, which gives "first 1", "first
  // 2", "added 2".
  c.existing(counterProvider)->set(1);
  c.existing(counterProvider)->set(2);
  EXPECT_EQ(calls, QStringList({"first 1", "first 2", "added 2"}));
}

TEST_F(ProviderNotification, AListenerMayDropTheLastSubscriptionDuringAPublish) {
  ProviderContainer c(bindings());
  std::vector<int> seen;
  std::optional<Subscription> sub;
  sub = c.listen(screenCounterProvider, [&](const int& s) {
    // The captures and s are both used after this reset, so the container must keep the running
    // callback and the published value alive although the subscription is gone.
    sub.reset();
    seen.push_back(s);
  });
  // A weak pointer lets the test watch the object's end without prolonging its life.
  std::weak_ptr<Counter> weak = c.read(screenCounterProvider);

  c.existing(screenCounterProvider)->set(4);  // released inside its own publish
  EXPECT_EQ(seen, std::vector<int>{4});
  EXPECT_FALSE(c.exists(screenCounterProvider));
  EXPECT_EQ(journal->count("dispose screen counter"), 1);
  // Destroyed only once its publish has returned.
  EXPECT_FALSE(weak.expired());
  // The object is let go on this turn rather than inside the publish, because set was still
  // running on it.
  turnEventLoop();
  EXPECT_TRUE(weak.expired());
}

TEST_F(ProviderNotification, AListenerMayInvalidateWhatItListensTo) {
  ProviderContainer c(bindings());
  std::vector<int> seen;
  auto sub = c.listen(counterProvider, [&](const int& s) {
    seen.push_back(s);
    if (s == 9) c.invalidate(counterProvider);
  });
  auto stateSub = c.listen(counterStateWatcherProvider, [](const std::shared_ptr<Item>&) {});
  c.existing(counterProvider)->set(9);
  // The listener gets 9, invalidates, and then gets the rebuilt counter's 0 through the same
  // subscription.
  EXPECT_EQ(seen, (std::vector<int>{9, 0}));
  EXPECT_EQ(c.read(counterStateWatcherProvider)->upstream, 0);
  // One build at listen and one after the invalidation. Since the watcher ends on 0, the passing 9
  // got no build of its own.
  EXPECT_EQ(journal->count("build state watcher"), 2);
}

TEST_F(ProviderNotification, InvalidateSelfRebuildsWhileTheOldObjectFinishesItsMethod) {
  ProviderContainer c(bindings());
  std::vector<int> seen;
  auto sub = c.listen(counterProvider, [&](const int& s) { seen.push_back(s); });
  c.existing(counterProvider)->set(5);
  auto* old = c.existing(counterProvider);

  // old is a raw pointer, so nothing in the test keeps the object alive: the container has to,
  // until the method that replaced it has returned.
  EXPECT_EQ(old->restartAndReport(), 105);
  EXPECT_NE(c.existing(counterProvider), old);
  EXPECT_EQ(seen, (std::vector<int>{5, 0}));
  EXPECT_EQ(journal->events, QStringList({"build counter", "dispose counter", "build counter"}));
  // Turns the loop while c still exists, so that a release put off to the loop runs before the
  // container goes.
  turnEventLoop();
}

// --- refs -----------------------------------------------------------------------------------

using ProviderRefs = DiTest;

TEST_F(ProviderRefs, ADisposedObjectKeepsAWorkingRefThatNoLongerRecordsWatches) {
  ProviderContainer c(bindings());
  auto counter = c.read(counterProvider);
  EXPECT_TRUE(counter->ref().mounted());
  c.invalidate(counterProvider);
  turnEventLoop();

  EXPECT_FALSE(counter->ref().mounted());
  EXPECT_EQ(counter->ref().read(rootProvider)->name, "root");
  // From a ref that is no longer mounted, watch acts like a plain read: had it recorded an edge,
  // screen would survive the turn below.
  counter->ref().watch(screenProvider);
  turnEventLoop();
  EXPECT_FALSE(c.exists(screenProvider));
}

TEST_F(ProviderRefs, UsingARefAfterItsContainerIsGoneThrows) {
  std::shared_ptr<Counter> counter;
  {
    ProviderContainer c(bindings());
    counter = c.read(counterProvider);
  }
  EXPECT_FALSE(counter->ref().mounted());
  // A read needs the container to find a value and so throws. The two calls after it have nothing
  // to answer and must return quietly.
  EXPECT_THROW(counter->ref().read(rootProvider), std::logic_error);
  counter->ref().invalidateSelf();
  counter->set(1);
}

// --- teardown -------------------------------------------------------------------------------

using ProviderTeardown = DiTest;

TEST_F(ProviderTeardown, DisposesDependentsBeforeTheirDependencies) {
  struct Case {
    const char* name;
    std::function<void(ProviderContainer&)> setUp;
    QStringList disposals;
  };
  // In the second row root is built after counter, so undoing builds in reverse would dispose root
  // first; the expected order follows the watch instead.
  const std::vector<Case> cases = {
      {"a chain through short-lived state",
       [](ProviderContainer& c) { c.read(shellProvider); },
       {"dispose shell", "dispose session", "dispose root"}},
      {"a watch added after the dependent was built",
       [](ProviderContainer& c) { c.read(counterProvider)->ref().watch(rootProvider); },
       {"dispose counter", "dispose root"}},
      {"a listener inside a factory",
       [](ProviderContainer& c) { c.read(listeningProvider); },
       {"dispose listening", "dispose screen counter"}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    // Each row binds a journal of its own in place of the fixture's, so that events of one row
    // can't show up in the next.
    auto j = std::make_shared<Journal>();
    {
      ProviderContainer c({bind(journalProvider, j)});
      row.setUp(c);
      // Drops what setUp logged. The events collected below come from the container's destructor,
      // which runs at the end of this block.
      j->events.clear();
    }
    QStringList disposals;
    for (const auto& e : j->events)
      if (e.startsWith("dispose")) disposals << e;
    EXPECT_EQ(disposals, row.disposals);
  }
}

// Disposal ends the container's part and runs the callbacks, but a shared pointer held outside
// keeps the object itself alive.
TEST_F(ProviderTeardown, ObjectsHeldOutsideStayUsable) {
  std::shared_ptr<Item> item;
  {
    ProviderContainer c(bindings());
    item = c.read(shellProvider);
  }
  EXPECT_EQ(item->name, "shell");
  EXPECT_EQ(journal->count("dispose shell"), 1);
}

/*
 * Exercises the provider container through its whole cycle: building on demand, bindings,
 * families, invalidation, watching and failures. The factories write builds and disposals to a
 * journal bound per test, and an item's serial is its build count in that journal, so a serial of
 * 2 means a second build. The upstream number records which dependency an object was built from,
 * which exposes stale objects after a rebuild. Many tests hold a subscription in a local variable,
 * since a listened-to object is rebuilt on invalidation while an unused one is just dropped.
 * Family members live in a shared table, so the tests that count them depend on earlier tests
 * leaving it empty.
 */
#include "core/di/provider_container.h"

#include <gtest/gtest.h>

#include "core/utils/log.h"
#include "di_fixture.h"

namespace {

// Declared ahead so that the two factories can name each other. That is harmless at start-up,
// because the names are used when a factory runs and not when the provider is constructed.
extern const Provider<int> pongProvider;
const Provider<int> pingProvider([](Ref& ref) { return *ref.watch(pongProvider) + 1; });
const Provider<int> pongProvider([](Ref& ref) { return *ref.watch(pingProvider) + 1; });
const Provider<int> selfProvider([](Ref& ref) { return *ref.watch(selfProvider) + 1; });

// Watches whichever of two providers the switch names, so its dependencies change on rebuild.
const NotifierProvider<Counter> switchProvider([](Ref& ref) { return makeCounter(ref, "switch"); });
// With 0 it watches screen directly; with 1 it reaches screen through screen dependent. Screen is
// therefore needed either way, while screen dependent comes and goes.
const Provider<Item> switchingProvider(
    [](Ref& ref) {
      const int which = ref.watchState(switchProvider);
      const auto& source = which == 0 ? screenProvider : screenDependentProvider;
      return makeItem(ref, "switching", ref.watch(source)->serial);
    },
    Lifetime::whileWatched);

// Watches the root along two paths.
const Provider<Item> leftProvider([](Ref& ref) {
  return makeItem(ref, "left", ref.watch(rootProvider)->serial);
});
const Provider<Item> rightProvider([](Ref& ref) {
  return makeItem(ref, "right", ref.watch(rootProvider)->serial);
});
// The two digits show which root each path saw. After one invalidation both are 2, giving 2 * 10 +
// 2 = 22, while a stale side would give 12 or 21.
const Provider<Item> bottomProvider([](Ref& ref) {
  const int left = ref.watch(leftProvider)->upstream;
  const int right = ref.watch(rightProvider)->upstream;
  return makeItem(ref, "bottom", left * 10 + right);
});

// Null is a valid result here, so the container must remember that it was built by something other
// than the pointer.
const Provider<QString> nullableProvider([](Ref& ref) -> std::shared_ptr<QString> {
  ref.read(journalProvider)->add("build nullable");
  return nullptr;
});

// Keyed like a conversation id: members come and go.
const ProviderFamily<Item, QString> conversationFamily([](Ref& ref, const QString& id) {
  return makeItem(ref, "conversation " + id);
});

// A service only start-up or a test provides, and state that can do without it.
const Provider<Item> serviceProvider(Unbound{"serviceProvider"});
// The -1 stands for no service and cannot be mistaken for a serial from makeItem, which starts at
// 1.
const Provider<Item> withOptionalServiceProvider([](Ref& ref) {
  const auto service = ref.tryWatch(serviceProvider);
  return makeItem(ref, "with service", service ? service->serial : -1);
});

}  // namespace

// --- creation -------------------------------------------------------------------------------

using ProviderContainerCreation = DiTest;

TEST_F(ProviderContainerCreation, BuildsOnFirstReadAndOnlyOncePerContainer) {
  ProviderContainer c(bindings());
  // Asking whether the object exists must not build it, or the journal check below would fail.
  EXPECT_FALSE(c.exists(rootProvider));
  EXPECT_EQ(journal->count("build root"), 0);

  auto first = c.read(rootProvider);
  auto second = c.read(rootProvider);
  EXPECT_TRUE(c.exists(rootProvider));
  EXPECT_EQ(first.get(), second.get());
  EXPECT_EQ(journal->count("build root"), 1);
}

TEST_F(ProviderContainerCreation, EachContainerHasItsOwnObject) {
  ProviderContainer a(bindings());
  ProviderContainer b(bindings());
  auto fromA = a.read(rootProvider);
  auto fromB = b.read(rootProvider);
  EXPECT_NE(fromA.get(), fromB.get());
  EXPECT_EQ(fromA->serial, 1);
  // Both containers write to the same journal, so the second build of root is number 2 although it
  // is the first in its container.
  EXPECT_EQ(fromB->serial, 2);
}

TEST_F(ProviderContainerCreation, ExistingAndExistsNeverCreate) {
  ProviderContainer c(bindings());
  EXPECT_EQ(c.existing(rootProvider), nullptr);
  EXPECT_FALSE(c.exists(rootProvider));
  EXPECT_EQ(c.existing(itemFamily("a")), nullptr);
  // An empty journal shows that the lookups ran no factory, neither for a plain provider nor for a
  // family member.
  EXPECT_TRUE(journal->events.isEmpty());

  auto item = c.read(rootProvider);
  EXPECT_EQ(c.existing(rootProvider), item.get());
}

TEST_F(ProviderContainerCreation, ANullObjectIsBuiltOnceLikeAnyOther) {
  ProviderContainer c(bindings());
  EXPECT_EQ(c.read(nullableProvider), nullptr);
  EXPECT_EQ(c.read(nullableProvider), nullptr);
  EXPECT_TRUE(c.exists(nullableProvider));
  EXPECT_EQ(journal->count("build nullable"), 1);
}

TEST_F(ProviderContainerCreation, KeepAliveObjectsOutliveTheirListenersAndTheEventLoop) {
  ProviderContainer c(bindings());
  // Keeps the bare address, not the shared pointer, so that the container is the sole owner when
  // the listener leaves and the event loop turns.
  auto first = c.read(rootProvider).get();
  {
    auto sub = c.listen(rootProvider, [](const std::shared_ptr<Item>&) {});
  }
  turnEventLoop();
  EXPECT_EQ(c.existing(rootProvider), first);
  EXPECT_EQ(journal->count("dispose root"), 0);
}

// --- bindings -------------------------------------------------------------------------------

using ProviderContainerBindings = DiTest;

TEST_F(ProviderContainerBindings, AValueBindingIsHandedOutAndTheFactoryNeverRuns) {
  auto fake = std::make_shared<Item>(Item{"fake", 42});
  auto b = bindings();
  b.push_back(bind(rootProvider, fake));
  ProviderContainer c(b);
  EXPECT_EQ(c.read(rootProvider), fake);
  // The fake also reaches objects that watch the provider: dependent copies its serial, 42, into
  // upstream.
  EXPECT_EQ(c.read(dependentProvider)->upstream, 42);
  EXPECT_EQ(journal->count("build root"), 0);

  ProviderContainer plain(bindings());
  EXPECT_EQ(plain.read(rootProvider)->name, "root");
}

TEST_F(ProviderContainerBindings, AFactoryBindingRunsOncePerContainerAndMayWatchOthers) {
  int builds = 0;
  auto b = bindings();
  b.push_back(bindWith(dependentProvider, [&builds](Ref& ref) {
    ++builds;
    return Item{"bound", builds, ref.watch(rootProvider)->serial};
  }));
  ProviderContainer c(b);
  auto first = c.read(dependentProvider);
  EXPECT_EQ(first->name, "bound");
  EXPECT_EQ(c.read(dependentProvider), first);
  EXPECT_EQ(builds, 1);

  // Without a listener, invalidation would drop the object and leave it until the next read. With
  // one, builds reaches 2 before anything is read, and upstream 2 shows that the bound factory's
  // watch was followed.
  auto sub = c.listen(dependentProvider, [](const std::shared_ptr<Item>&) {});
  c.invalidate(rootProvider);
  EXPECT_EQ(builds, 2);
  EXPECT_EQ(c.read(dependentProvider)->upstream, 2);
}

TEST_F(ProviderContainerBindings, AFamilyBindingBuildsEveryMemberAndAMemberBindingWins) {
  auto b = bindings();
  // The member's binding is placed before the family's, so its win does not come from being last
  // in the list.
  b.push_back(bind(itemFamily("pinned"), std::make_shared<Item>(Item{"pinned fake"})));
  b.push_back(bindFamily(itemFamily, [](Ref&, const QString& key) { return Item{"fake " + key}; }));
  ProviderContainer c(b);
  EXPECT_EQ(c.read(itemFamily("a"))->name, "fake a");
  EXPECT_EQ(c.read(itemFamily("b"))->name, "fake b");
  EXPECT_EQ(c.read(itemFamily("pinned"))->name, "pinned fake");
  EXPECT_EQ(journal->count("build item a"), 0);
}

TEST_F(ProviderContainerBindings, AnUnboundServiceIsNullToTryReadAndAWiringFaultToRead) {
  ProviderContainer c(bindings());
  EXPECT_FALSE(c.isBound(serviceProvider));
  EXPECT_TRUE(c.isBound(rootProvider));
  // Missing services have two outcomes: tryRead gives null, and read throws because the caller
  // declared that it cannot do without one.
  EXPECT_EQ(c.tryRead(serviceProvider), nullptr);
  EXPECT_EQ(c.tryRead(rootProvider)->name, "root");
  EXPECT_THROW(c.read(serviceProvider), std::logic_error);
  EXPECT_EQ(c.read(withOptionalServiceProvider)->upstream, -1);
  // The failed read leaves no entry behind.
  EXPECT_FALSE(c.exists(serviceProvider));
}

TEST_F(ProviderContainerBindings, ABoundServiceIsReadAndWatchedLikeAnyOther) {
  // A subclass of what the provider provides binds as it is.
  struct SpecialItem : Item {};
  auto fake = std::make_shared<SpecialItem>();
  fake->serial = 7;
  auto b = bindings();
  b.push_back(bind(serviceProvider, fake));
  ProviderContainer c(b);
  EXPECT_TRUE(c.isBound(serviceProvider));
  EXPECT_EQ(c.tryRead(serviceProvider), fake);
  EXPECT_EQ(c.read(withOptionalServiceProvider)->upstream, 7);

  auto sub = c.listen(withOptionalServiceProvider, [](const auto&) {});
  // A bound value is the same object after invalidation, yet what watches it is still rebuilt, so
  // the second build is counted.
  c.invalidate(serviceProvider);
  EXPECT_EQ(journal->count("build with service"), 2);
}

// --- families -------------------------------------------------------------------------------

using ProviderFamilies = DiTest;

TEST_F(ProviderFamilies, OneObjectPerArgument) {
  // Equal keys give the same provider object, not merely an equal one, which is why addresses are
  // compared.
  EXPECT_EQ(&itemFamily("a"), &itemFamily("a"));
  EXPECT_NE(&itemFamily("a"), &itemFamily("b"));

  ProviderContainer c(bindings());
  auto a = c.read(itemFamily("a"));
  auto b = c.read(itemFamily("b"));
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(a->name, "item a");
  EXPECT_EQ(b->name, "item b");
  EXPECT_EQ(c.read(itemFamily("a")).get(), a.get());
}

TEST_F(ProviderFamilies, MembersAreDisposedOneByOneWhenUnwatched) {
  ProviderContainer c(bindings());
  auto subA = c.listen(itemFamily("a"), [](const std::shared_ptr<Item>&) {});
  auto subB = c.listen(itemFamily("b"), [](const std::shared_ptr<Item>&) {});
  // Closing the last subscription disposes the member at once, without a turn of the event loop,
  // and leaves its sibling alone.
  subA.close();
  EXPECT_FALSE(c.exists(itemFamily("a")));
  EXPECT_TRUE(c.exists(itemFamily("b")));
  EXPECT_EQ(journal->events, QStringList({"build item a", "build item b", "dispose item a"}));
}

TEST_F(ProviderFamilies, AMemberNothingUsesIsForgottenWithItsObject) {
  ProviderContainer c(bindings());
  // These members are read but never watched, so they stay until the event loop turns. With the
  // kept one that makes 50 + 1 = 51.
  for (int i = 0; i < 50; ++i) c.read(conversationFamily(QString::number(i)));
  auto kept = c.keep(conversationFamily("kept"));
  EXPECT_EQ(conversationFamily.size(), 51u);

  turnEventLoop();
  EXPECT_EQ(conversationFamily.size(), 1u);
  EXPECT_EQ(journal->count("dispose conversation 0"), 1);
  kept.close();
  // A kept member is released as soon as its handle closes, and the family forgets it without
  // another turn of the loop.
  EXPECT_EQ(conversationFamily.size(), 0u);

  // Asked for again, the argument gets a new member and a fresh object.
  EXPECT_EQ(c.read(conversationFamily("0"))->serial, 2);
}

TEST_F(ProviderFamilies, AMemberStaysWhileAnyContainerOrBindingUsesIt) {
  // The binding itself names the member, so the family counts it before a container has read it.
  // It accounts for one in each size below.
  auto pinned = bind(conversationFamily("pinned"), std::make_shared<Item>(Item{"pinned fake"}));
  ProviderContainer a(bindings());
  ProviderContainer b(bindings());
  auto inA = a.keep(conversationFamily("shared"));
  auto inB = b.keep(conversationFamily("shared"));
  inA.close();
  // Container b still holds the shared member, so closing a's handle must not remove it from the
  // family.
  EXPECT_TRUE(b.exists(conversationFamily("shared")));
  EXPECT_EQ(conversationFamily.size(), 2u);
  inB.close();
  turnEventLoop();
  EXPECT_EQ(conversationFamily.size(), 1u);

  {
    auto withPin = bindings();
    withPin.push_back(pinned);
    ProviderContainer c(withPin);
    EXPECT_EQ(c.read(conversationFamily("pinned"))->name, "pinned fake");
    // Dropping this binding and clearing the vector leaves the container's own copy as the last
    // thing that names the member.
    pinned = {};
    withPin.clear();
    turnEventLoop();
    // The container's binding still names it.
    EXPECT_EQ(conversationFamily.size(), 1u);
  }
  // The container ended with the block, and the last use of the member went with it.
  EXPECT_EQ(conversationFamily.size(), 0u);
}

TEST_F(ProviderFamilies, LookingUpMembersThatDoNotExistLeavesNothingBehind) {
  ProviderContainer c(bindings());
  for (int i = 0; i < 50; ++i) {
    EXPECT_FALSE(c.exists(conversationFamily(QString::number(i))));
    EXPECT_EQ(c.existing(conversationFamily(QString::number(i))), nullptr);
  }
  // One member may remain from the latest lookup; what must not happen is that the fifty keys pile
  // up.
  EXPECT_LE(conversationFamily.size(), 1u);
}

// --- invalidation ---------------------------------------------------------------------------

using ProviderInvalidation = DiTest;

TEST_F(ProviderInvalidation, ListenersGetTheFreshObjectAndTheOldOneIsDisposed) {
  ProviderContainer c(bindings());
  std::vector<int> seen;
  auto sub = c.listen(rootProvider,
                      [&](const std::shared_ptr<Item>& item) { seen.push_back(item->serial); });
  c.invalidate(rootProvider);
  c.invalidate(rootProvider);
  // The first build, serial 1, is absent because listening reports changes and not the current
  // object.
  EXPECT_EQ(seen, (std::vector<int>{2, 3}));
  EXPECT_EQ(c.read(rootProvider)->serial, 3);
  EXPECT_EQ(journal->count("dispose root"), 2);
}

TEST_F(ProviderInvalidation, DependentsRebuildWithTheFreshObject) {
  ProviderContainer c(bindings());
  std::vector<int> seen;
  auto sub = c.listen(dependentProvider,
                      [&](const std::shared_ptr<Item>& item) { seen.push_back(item->upstream); });
  c.invalidate(rootProvider);
  EXPECT_EQ(seen, std::vector<int>{2});
  // The order matters: root is replaced before dependent is disposed and rebuilt, so the
  // dependent's factory finds the fresh root.
  EXPECT_EQ(journal->events, QStringList({"build root", "build dependent", "dispose root",
                                          "build root", "dispose dependent", "build dependent"}));
}

TEST_F(ProviderInvalidation, AnUnusedObjectIsDroppedAndBuiltAgainOnlyWhenRead) {
  ProviderContainer c(bindings());
  c.read(rootProvider);
  c.invalidate(rootProvider);
  EXPECT_FALSE(c.exists(rootProvider));
  // Still one build right after the invalidation: with no listener or dependent, the new object
  // waits for the read below.
  EXPECT_EQ(journal->count("build root"), 1);
  EXPECT_EQ(c.read(rootProvider)->serial, 2);
}

TEST_F(ProviderInvalidation, DoesNothingToAProviderThatWasNeverBuilt) {
  ProviderContainer c(bindings());
  c.invalidate(rootProvider);
  EXPECT_FALSE(c.exists(rootProvider));
  EXPECT_TRUE(journal->events.isEmpty());
}

TEST_F(ProviderInvalidation, ADependentReachedAlongTwoPathsRebuildsOnce) {
  ProviderContainer c(bindings());
  std::vector<int> seen;
  auto sub = c.listen(bottomProvider,
                      [&](const std::shared_ptr<Item>& item) { seen.push_back(item->upstream); });
  c.invalidate(rootProvider);
  // One build for listening and one for the invalidation. Rebuilding once per path would give
  // three, and might show listeners a half-updated value first.
  EXPECT_EQ(journal->count("build bottom"), 2);
  EXPECT_EQ(seen, std::vector<int>{22});
}

TEST_F(ProviderInvalidation, ReadOnlyDependenciesDoNotRebuild) {
  ProviderContainer c(bindings());
  // The reader's factory fetched root with read, not watch, so no dependency was recorded and it
  // keeps the serial it saw.
  auto sub = c.listen(readerProvider, [](const std::shared_ptr<Item>&) {});
  c.invalidate(rootProvider);
  EXPECT_EQ(journal->count("build reader"), 1);
}

// --- watching notifiers ---------------------------------------------------------------------

using ProviderWatching = DiTest;

TEST_F(ProviderWatching, WatchStateRebuildsOnEveryPublishButAnObjectWatchDoesNot) {
  ProviderContainer c(bindings());
  std::vector<int> stateSeen;
  auto subState = c.listen(counterStateWatcherProvider, [&](const std::shared_ptr<Item>& item) {
    stateSeen.push_back(item->upstream);
  });
  auto subObject = c.listen(counterObjectWatcherProvider, [](const std::shared_ptr<Item>&) {});

  // Publishing the same number twice rebuilds the state watcher twice, because equal states are
  // not merged. The object watcher stays at one build, since the counter object is the same.
  c.existing(counterProvider)->set(5);
  c.existing(counterProvider)->set(5);
  EXPECT_EQ(stateSeen, (std::vector<int>{5, 5}));
  EXPECT_EQ(journal->count("build object watcher"), 1);

  // Now the counter object itself is replaced. The new one starts at 0, so both watchers rebuild
  // and see 0 instead of 5.
  c.invalidate(counterProvider);
  EXPECT_EQ(journal->count("build object watcher"), 2);
  EXPECT_EQ(c.read(counterObjectWatcherProvider)->upstream, 0);
  EXPECT_EQ(stateSeen, (std::vector<int>{5, 5, 0}));
}

TEST_F(ProviderWatching, ADependencyNoLongerWatchedAfterARebuildIsReleased) {
  ProviderContainer c(bindings());
  auto sub = c.listen(switchingProvider, [](const std::shared_ptr<Item>&) {});
  EXPECT_TRUE(c.exists(screenProvider));

  c.existing(switchProvider)->set(1);
  EXPECT_TRUE(c.exists(screenDependentProvider));
  // screenDependent watches screen too, so screen stays; the old object was rebuilt away.
  EXPECT_TRUE(c.exists(screenProvider));
  EXPECT_EQ(journal->count("dispose switching"), 1);

  // Going back releases screen dependent, which nothing else watches. Screen must survive both
  // switches: if old dependencies were let go before the new ones were in place, it would be
  // disposed in between and the last check would fail.
  c.existing(switchProvider)->set(0);
  EXPECT_FALSE(c.exists(screenDependentProvider));
  EXPECT_TRUE(c.exists(screenProvider));
  EXPECT_EQ(journal->count("dispose screen"), 0);
}

// --- failures -------------------------------------------------------------------------------

using ProviderFailures = DiTest;

TEST_F(ProviderFailures, AThrowingFactoryCachesNothingAndTheNextReadRetries) {
  journal->failures = 1;
  ProviderContainer c(bindings());
  EXPECT_THROW(c.read(flakyProvider), std::runtime_error);
  EXPECT_FALSE(c.exists(flakyProvider));
  // The factory registered its clean-up before throwing, so the clean-up has to run even though no
  // object came of it.
  EXPECT_EQ(journal->count("clean up after flaky"), 1);

  auto item = c.read(flakyProvider);
  EXPECT_EQ(item->name, "flaky");
  EXPECT_EQ(c.read(flakyProvider), item);
}

TEST_F(ProviderFailures, AFailedRebuildIsLoggedAndTheNextReadRetriesAndTellsListeners) {
  ProviderContainer c(bindings());
  std::vector<int> seen;
  auto sub = c.listen(flakyProvider,
                      [&](const std::shared_ptr<Item>& item) { seen.push_back(item->upstream); });
  // Set after listening, so that the first build succeeds and the rebuild is the one that fails.
  journal->failures = 1;
  // The capture must exist before the invalidation, because the failure is reported to the log and
  // not thrown to the caller.
  LogCapture log;
  EXPECT_NO_THROW(c.invalidate(rootProvider));
  EXPECT_TRUE(log.contains("flaky factory failed"));
  EXPECT_FALSE(c.exists(flakyProvider));
  EXPECT_TRUE(seen.empty());

  // Root was already rebuilt when flaky failed, so the retry sees serial 2. This read is also what
  // delivers the fresh object to the listener, which heard nothing of the failure.
  EXPECT_EQ(c.read(flakyProvider)->upstream, 2);
  EXPECT_EQ(seen, std::vector<int>{2});
}

TEST_F(ProviderFailures, AProviderThatDependsOnItselfFailsInsteadOfHanging) {
  struct Case {
    const char* name;
    const Provider<int>* provider;
  };
  for (const auto& row : {Case{"itself", &selfProvider}, Case{"through another", &pingProvider}}) {
    SCOPED_TRACE(row.name);
    ProviderContainer c(bindings());
    EXPECT_THROW(c.read(*row.provider), std::logic_error);
    // The second read must fail in the same way; a build still marked as running, or a half-made
    // object, would show here.
    EXPECT_THROW(c.read(*row.provider), std::logic_error);
    EXPECT_FALSE(c.exists(*row.provider));
  }
}

TEST_F(ProviderFailures, AWatchAddedLaterThatWouldCloseACycleFails) {
  ProviderContainer c(bindings());
  auto sub = c.listen(counterStateWatcherProvider, [](const std::shared_ptr<Item>&) {});
  // This is the counter's own Ref, used after its factory has returned. The state watcher already
  // depends on the counter, so a watch from the counter on itself or on that watcher would close a
  // loop.
  Ref& counterRef = c.existing(counterProvider)->ref();
  EXPECT_THROW(counterRef.watch(counterProvider), std::logic_error);
  EXPECT_THROW(counterRef.watch(counterStateWatcherProvider), std::logic_error);

  // Nothing was recorded: a publish still finishes.
  c.existing(counterProvider)->set(3);
  // The watcher still follows the counter, so the refused watches left the existing dependency
  // intact.
  EXPECT_EQ(c.read(counterStateWatcherProvider)->upstream, 3);
}

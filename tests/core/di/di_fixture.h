#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

#include "core/di/provider_container.h"

// Builds and disposals in the order they happened, bound per test so that no state leaks
// between tests. A factory that finds failures pending throws and counts one down.
struct Journal {
  QStringList events;
  int failures = 0;

  void add(const QString& event) { events << event; }
  int count(const QString& event) const { return events.count(event); }
};

inline const Provider<Journal> journalProvider([](Ref&) -> std::shared_ptr<Journal> {
  throw std::logic_error("tests bind a journal");
});

// serial tells fresh objects apart; upstream records what the factory saw of its dependency.
struct Item {
  QString name;
  int serial = 0;
  int upstream = 0;
};

inline std::shared_ptr<Item> makeItem(Ref& ref, const QString& name, int upstream = 0) {
  auto journal = ref.read(journalProvider);
  journal->add("build " + name);
  ref.onDispose([journal, name] { journal->add("dispose " + name); });
  return std::make_shared<Item>(Item{name, journal->count("build " + name), upstream});
}

class Counter : public Notifier<int> {
 public:
  explicit Counter(Ref& ref) : ref_(ref) {}
  void set(int value) { setState(value); }
  Ref& ref() { return ref_; }
  // Touches the object after asking for its own rebuild.
  int restartAndReport() {
    ref_.invalidateSelf();
    return state() + 100;
  }

 private:
  Ref& ref_;
};

inline std::shared_ptr<Counter> makeCounter(Ref& ref, const QString& name) {
  auto journal = ref.read(journalProvider);
  journal->add("build " + name);
  ref.onDispose([journal, name] { journal->add("dispose " + name); });
  return std::make_shared<Counter>(ref);
}

// A service, kept for the container's life.
inline const Provider<Item> rootProvider([](Ref& ref) { return makeItem(ref, "root"); });
// Screen state, gone once nothing watches it.
inline const Provider<Item> screenProvider([](Ref& ref) { return makeItem(ref, "screen"); },
                                           Lifetime::whileWatched);
inline const Provider<Item> dependentProvider([](Ref& ref) {
  return makeItem(ref, "dependent", ref.watch(rootProvider)->serial);
});
inline const Provider<Item> readerProvider([](Ref& ref) {
  return makeItem(ref, "reader", ref.read(rootProvider)->serial);
});
inline const Provider<Item> screenDependentProvider(
    [](Ref& ref) { return makeItem(ref, "screen dependent", ref.watch(screenProvider)->serial); },
    Lifetime::whileWatched);

inline const NotifierProvider<Counter> counterProvider([](Ref& ref) {
  return makeCounter(ref, "counter");
});
inline const NotifierProvider<Counter> screenCounterProvider(
    [](Ref& ref) { return makeCounter(ref, "screen counter"); }, Lifetime::whileWatched);
// Rebuilt only when the counter object is replaced.
inline const Provider<Item> counterObjectWatcherProvider([](Ref& ref) {
  return makeItem(ref, "object watcher", ref.watch(counterProvider)->state());
});
// Rebuilt on every publish of the counter.
inline const Provider<Item> counterStateWatcherProvider([](Ref& ref) {
  return makeItem(ref, "state watcher", ref.watchState(counterProvider));
});

inline const Provider<Item> flakyProvider([](Ref& ref) {
  auto journal = ref.read(journalProvider);
  const int upstream = ref.watch(rootProvider)->serial;
  ref.onDispose([journal] { journal->add("clean up after flaky"); });
  if (journal->failures > 0) {
    --journal->failures;
    throw std::runtime_error("flaky factory failed");
  }
  return makeItem(ref, "flaky", upstream);
});

inline const ProviderFamily<Item, QString> itemFamily([](Ref& ref, const QString& key) {
  return makeItem(ref, "item " + key);
});

inline void turnEventLoop() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

// A container with a fresh journal bound.
class DiTest : public ::testing::Test {
 protected:
  std::shared_ptr<Journal> journal = std::make_shared<Journal>();
  std::vector<Binding> bindings() { return {bind(journalProvider, journal)}; }
};

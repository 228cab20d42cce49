/*
 * Checks an immutable message list against a plain std::vector that gets the same changes. A
 * change returns a new list, so the tests keep older lists and check that these still hold their
 * old content while sharing unchanged messages with the new ones. One helper compares size, order,
 * element addresses and lookups by id, for lists built at once, grown one message at a time or
 * changed at random. The last test looks for the positions where two versions differ, judged by
 * object address and not by value.
 */
#include "records/message_list.h"

#include <gtest/gtest.h>

#include <QHash>
#include <random>
#include <vector>

namespace {

Message message(const QString& id, const QString& text = QString(),
                std::optional<QString> clientId = std::nullopt) {
  Message m;
  m.id = id;
  m.text = text;
  m.clientId = std::move(clientId);
  m.role = MessageRole::assistant;
  return m;
}

// The list against a plain vector: every element, every lookup.
void expectMatches(const MessageList& list, const std::vector<Message>& model) {
  // Sizes are compared first, because the loop below indexes the vector with positions counted
  // from the list.
  ASSERT_EQ(list.size(), qsizetype(model.size()));
  qsizetype i = 0;
  for (const Message& m : list) {
    ASSERT_EQ(m, model[size_t(i)]) << "at " << i;
    ASSERT_EQ(&list.at(i), &m);
    ++i;
  }
  // Ids may repeat, and a lookup must give the first position. With ids a, b, a the map holds a at
  // 0 and b at 1.
  QHash<QString, qsizetype> first;
  QHash<QString, qsizetype> firstLocal;
  for (size_t j = 0; j < model.size(); ++j) {
    const Message& m = model[j];
    if (!first.contains(m.id)) first.insert(m.id, qsizetype(j));
    if (m.isLocal() && m.clientId && !firstLocal.contains(*m.clientId))
      firstLocal.insert(*m.clientId, qsizetype(j));
  }
  for (const Message& m : model) {
    ASSERT_EQ(list.indexOf(m.id), first.value(m.id)) << m.id.toStdString();
    if (m.clientId) {
      // A client id carried only by messages that are not local must not be found, hence the
      // default of -1.
      ASSERT_EQ(list.indexOfLocal(*m.clientId), firstLocal.value(*m.clientId, -1));
    }
  }
  ASSERT_EQ(list.indexOf("never-there"), -1);
}

TEST(MessageList, BuildsEveryShapeAroundItsNodeBoundaries) {
  // The sizes sit around sums of powers of 32: 1056 is 32 * 32 + 32, and 33825 is 32 * 32 * 32 +
  // 32 * 32 + 32 + 1.
  for (int n : {0, 1, 31, 32, 33, 63, 64, 65, 1024, 1055, 1056, 1057, 33825}) {
    std::vector<Message> model;
    for (int i = 0; i < n; ++i) model.push_back(message("m" + QString::number(i)));
    SCOPED_TRACE(n);
    expectMatches(MessageList(model), model);
  }
}

TEST(MessageList, AppendsAcrossItsNodeBoundariesOneAtATime) {
  MessageList list;
  std::vector<Message> model;
  for (int i = 0; i < 2100; ++i) {
    model.push_back(message("m" + QString::number(i)));
    list = list.appended(model.back());
    // A full comparison walks the whole list, so it runs at every 97th step and after the last
    // append.
    if (i % 97 == 0 || i == 2099) expectMatches(list, model);
  }
}

TEST(MessageList, ChangesShareTheRestAndLeaveTheOldListAsItWas) {
  std::vector<Message> model;
  for (int i = 0; i < 3000; ++i) model.push_back(message("m" + QString::number(i), "t"));
  const MessageList before(model);
  const MessageList after = before.replaced(5, message("m5", "changed"));
  EXPECT_FALSE(after.isSameAs(before));
  EXPECT_EQ(before.at(5).text, "t");
  EXPECT_EQ(after.at(5).text, "changed");
  // Untouched messages are the same objects, not copies.
  EXPECT_EQ(&before.at(2999), &after.at(2999));
  // Message 6 is the direct neighbour of the replaced one, and even it must not be copied.
  EXPECT_EQ(&before.at(6), &after.at(6));
  EXPECT_NE(before, after);
  EXPECT_EQ(before, MessageList(model));
}

// Random appends, replacements (some changing the id, some turning a bubble into its stored
// copy) and removals, each checked against a vector, with older versions checked again later.
TEST(MessageList, BehavesLikeAVectorUnderRandomChanges) {
  std::mt19937 rng(16);
  // The argument must be at least 1, since the range 0 to n - 1 is otherwise invalid.
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  MessageList list;
  std::vector<Message> model;
  std::vector<std::pair<MessageList, std::vector<Message>>> kept;
  for (int step = 0; step < 3000; ++step) {
    // An empty list can only be appended to. Otherwise 0 to 5 appends, 6 to 8 replaces and 9
    // removes, so the list tends to grow.
    const int op = model.empty() ? 0 : pick(10);
    // A small id space makes repeated ids and moving first occurrences common.
    const QString id =
        pick(4) == 0 ? "local:k" + QString::number(pick(40)) : "m" + QString::number(pick(1500));
    // The step number in the text makes each new message distinct, so a missed replacement shows
    // up even when the id stays the same. For "local:k7" the client id is "k7".
    Message next = message(id, "s" + QString::number(step),
                           id.startsWith("local:") ? std::optional(id.mid(6)) : std::nullopt);
    if (op < 6) {
      model.push_back(next);
      list = list.appended(next);
    } else if (op < 9) {
      const int at = pick(int(model.size()));
      model[size_t(at)] = next;
      list = list.replaced(at, next);
    } else {
      const int at = pick(int(model.size()));
      model.erase(model.begin() + at);
      list = list.removed(at);
    }
    if (step % 150 == 0) {
      expectMatches(list, model);
      kept.emplace_back(list, model);
    }
  }
  expectMatches(list, model);
  for (const auto& [old, oldModel] : kept) expectMatches(old, oldModel);
}

// Two versions of a list, some appends and replacements apart (across the trie's growth too): the
// positions found are exactly those whose messages are not the same objects, and past the limit
// there are none.
TEST(MessageList, FindsThePositionsWhereTwoVersionsDiffer) {
  std::mt19937 rng(37);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  for (int n : {0, 1, 32, 33, 1000, 1056, 1057, 32800}) {
    std::vector<Message> model;
    for (int i = 0; i < n; ++i) model.push_back(message("m" + QString::number(i)));
    const MessageList before(model);
    for (int round = 0; round < 20; ++round) {
      MessageList after = before;
      const int changes = pick(6);
      for (int c = 0; c < changes; ++c) {
        if (after.isEmpty() || pick(2) == 0) {
          after = after.appended(message("new" + QString::number(c)));
        } else {
          const int at = pick(int(after.size()));
          after = after.replaced(at, message(after.at(at).id, "changed"));
        }
      }
      std::vector<qsizetype> expected;
      // Only positions that both versions have are compared, so appended messages are not expected
      // among the differences.
      for (qsizetype i = 0; i < std::min(before.size(), after.size()); ++i)
        if (&before.at(i) != &after.at(i)) expected.push_back(i);
      SCOPED_TRACE(testing::Message() << n << " messages, round " << round);
      // At most 5 changes are made in a round, so a limit of 64 is never reached.
      EXPECT_EQ(after.differences(before, 64), expected);
      EXPECT_EQ(before.differences(after, 64), expected);
      if (!expected.empty()) {
        EXPECT_EQ(after.differences(before, qsizetype(expected.size()) - 1), std::nullopt);
      }
    }
  }
  // A list built anew shares nothing, even with equal messages.
  std::vector<Message> model;
  for (int i = 0; i < 100; ++i) model.push_back(message("m" + QString::number(i)));
  EXPECT_EQ(MessageList(model).differences(MessageList(model), 10), std::nullopt);
}

}  // namespace

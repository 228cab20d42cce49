#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <algorithm>
#include <numeric>
#include <random>

#include "core/di/core_providers.h"
#include "events_fixture.h"
#include "features/events/presentation/app_event_dispatcher.h"
#include "features/events/presentation/live_events.h"

namespace {

// The streamed pieces as the one open thread would get them, by sequence number.
std::optional<qint64> readSeq(const AppEvent& event) {
  if (event.conversationId != QLatin1String("c1")) return std::nullopt;
  return event.seq;
}
const LiveEvent<qint64> seqEvent{"message.delta", &readSeq};

class EventsSoakTest : public EventsServiceFixture {};

TEST_F(EventsSoakTest, EveryEventArrivesOnceAndInOrderAcross200Drops) {
  using namespace std::chrono_literals;
  constexpr int kEvents = 10000;
  constexpr int kDrops = 200;
  std::mt19937 rng(77);

  // The service's log: every event as a frame, and where each frame starts. The service's threads
  // own it with the greeting: a late request (such as a GET Qt sends again after a drop) may
  // still be answered after this body has returned.
  struct Script {
    std::string log;
    std::vector<size_t> frameStart = std::vector<size_t>(kEvents + 2, 0);
    std::vector<size_t> drops = std::vector<size_t>(kDrops);
    std::atomic<int> served{0};
  };
  auto script = std::make_shared<Script>();
  for (int seq = 1; seq <= kEvents; ++seq) {
    script->frameStart[seq] = script->log.size();
    const std::string text(std::uniform_int_distribution<int>(40, 200)(rng), 'w');
    script->log +=
        sse(R"({"seq":)" + std::to_string(seq) +
            R"(,"type":"message.delta","conversationId":"c1","data":{"id":"m1","delta":")" + text +
            "\u00e9\"}}");
  }
  script->frameStart[kEvents + 1] = script->log.size();
  for (auto& d : script->drops)
    d = std::uniform_int_distribution<size_t>(0, script->log.size() - 1)(rng);
  std::sort(script->drops.begin(), script->drops.end());

  // Each connection replays from `since` and breaks at the next drop point, often mid-frame. The
  // greeting runs inside the stream's own accept, so the stream outlives every call.
  stream->onConnect([script, events = stream.get()](const FakeService::Request& request) {
    const auto since = request.query.count("since") ? std::stoll(request.queryValue("since")) : 0;
    const int k = script->served++;
    const size_t from = script->frameStart[std::min<qint64>(since + 1, kEvents + 1)];
    const size_t to = k < kDrops ? std::max(from, script->drops[k]) : script->log.size();
    if (k < kDrops) events->drop();
    return sse(readyJson(since)) + script->log.substr(from, to - from);
  });

  std::vector<qint64> seqs;
  auto events = std::make_shared<LiveEvents>();
  events->on(seqEvent, [&seqs](ProviderContainer&, const qint64& seq) { seqs.push_back(seq); });
  ProviderContainer container({bind(clockProvider, clock)});
  auto dispatcher = std::make_shared<AppEventDispatcher>(container, events);
  auto connection = std::make_shared<EventsConnection>(
      api, [&](const AppEvent& e) { dispatcher->dispatch(e); },
      [&](bool resumed, bool resync) { dispatcher->resync(resumed, resync); }, [](EventsStatus) {},
      [] { return 0.0; });
  connection->start();

  QDeadlineTimer limit(60000);
  while (seqs.size() < size_t(kEvents) && !limit.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    // Between connections the loop pauses for a second on the fake clock.
    if (connection->status() == EventsStatus::reconnecting &&
        clock->pendingDelays() == std::vector<Clock::Duration>{1s})
      clock->advance(1s);
  }
  connection->stop();

  std::vector<qint64> expected(kEvents);
  std::iota(expected.begin(), expected.end(), 1);
  ASSERT_EQ(seqs.size(), expected.size());
  EXPECT_TRUE(seqs == expected);
  EXPECT_GE(stream->connections(), kDrops + 1);
  EXPECT_EQ(connection->failureCount(), 0);
}

}  // namespace

// One streamed piece of a reply ("message.delta"), read and applied (ThreadNotifier::apply), with
// the open screen's work on each change counted (ThreadScreenRows: the list's rows and model, the
// autoscroll's input), on a thread of 10,000 messages against one of 100.
// A piece must cost the same whatever the thread's length: the ratio of the two medians (CPU
// time over repeated runs) is printed with its target. A second pair streams into the oldest
// message instead of the newest, the deepest change the thread can take, for reference.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstdio>
#include <string>

#include "core/utils/json.h"
#include "median_reporter.h"
#include "open_thread.h"
#include "thread_screen_rows.h"

namespace {

constexpr double kTarget = 1.5;

// A thread seeded with `count` messages, the newest being the reply that streams.
std::vector<Message> conversationOf(int count) {
  std::vector<Message> messages;
  for (int i = 0; i < count; ++i)
    messages.push_back(threadMessage(
        QStringLiteral("m%1").arg(i), i, i % 2 ? MessageRole::assistant : MessageRole::user,
        QStringLiteral("Message number %1 of a long and busy conversation.").arg(i)));
  return messages;
}

struct LiveThread {
  ThreadScreenRows rows;
  OpenThread open;
  ThreadNotifier* thread;

  explicit LiveThread(int count)
      : open(Conversation::fromJson(Json{{"id", "c1"}, {"status", "working"}}),
             conversationOf(count), [this](const ThreadState& s) { rows(s); }),
        thread(open.thread) {}
};

AppEvent delta(const std::string& id, bool reset) {
  return AppEvent::fromJson(Json{{"seq", 1},
                                 {"type", "message.delta"},
                                 {"conversationId", "c1"},
                                 {"data",
                                  {{"id", id},
                                   {"conversationId", "c1"},
                                   {"delta", "the assistant is booking a table for two at eight "},
                                   {"reset", reset}}}});
}

// Pieces grow the text; every 64th starts it again, so both threads stream the same texts.
void stream(benchmark::State& state, const std::string& target) {
  LiveThread live(int(state.range(0)));
  const AppEvent grow = delta(target, false);
  const AppEvent restart = delta(target, true);
  live.thread->apply(*messageDeltaEvent.read(restart));
  long long i = 0;
  // Each piece is read as the dispatcher reads it, once, then applied.
  for (auto _ : state) live.thread->apply(*messageDeltaEvent.read(++i % 64 == 0 ? restart : grow));
  benchmark::DoNotOptimize(live.rows.shown());
  state.SetItemsProcessed(state.iterations());
}

void BM_DeltaNewest(benchmark::State& state) {
  stream(state, "m" + std::to_string(state.range(0) - 1));
}
BENCHMARK(BM_DeltaNewest)->Arg(100)->Arg(10000)->Repetitions(9)->Unit(benchmark::kMicrosecond);

void BM_DeltaOldest(benchmark::State& state) { stream(state, "m0"); }
BENCHMARK(BM_DeltaOldest)->Arg(100)->Arg(10000)->Repetitions(9)->Unit(benchmark::kMicrosecond);

void printRatio(const MedianReporter& reporter, const std::string& name, bool targeted) {
  const double small = reporter.median(name + "/100");
  const double large = reporter.median(name + "/10000");
  if (small <= 0 || large <= 0) return;
  const double ratio = large / small;
  std::printf(
      "%s: 10,000 vs 100 messages: %.2f (%.3f vs %.3f us CPU, medians)%s\n", name.c_str(), ratio,
      large, small,
      targeted ? (ratio <= kTarget ? "; target at most 1.5: met" : "; target at most 1.5: MISSED")
               : "");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  printRatio(reporter, "BM_DeltaNewest", true);
  printRatio(reporter, "BM_DeltaOldest", false);
  benchmark::Shutdown();
  return 0;
}

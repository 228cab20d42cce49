// One streamed piece of a reply ("message.delta"), read and applied (ThreadNotifier::apply), with
// the open screen's work on each change counted (ThreadScreenRows: the list's rows and model, the
// autoscroll's input), on a thread of 10,000 messages against one of 100.
// A piece must cost the same whatever the thread's length: the ratio of the two medians (CPU
// time over repeated runs) is printed with its target. A second pair streams into the oldest
// message instead of the newest, the deepest change the thread can take, for reference.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstdio>
#include <map>
#include <string>

#include "core/di/provider_container.h"
#include "core/utils/json.h"
#include "features/auth/domain/auth_service.h"
#include "features/conversations/presentation/providers/conversations_providers.h"
#include "features/conversations/presentation/providers/thread_provider.h"
#include "thread_screen_rows.h"

namespace {

constexpr double kTarget = 1.5;

// A user who is signed in and stays so.
class SignedIn final : public AuthService {
 public:
  std::optional<AuthSession> current() const override {
    return AuthSession{QStringLiteral("u1"), std::nullopt, std::nullopt, std::nullopt};
  }
  QCoro::Task<std::optional<QString>> idToken(bool) override { co_return std::nullopt; }
  QCoro::Task<> signInWithGoogle() override { co_return; }
  QCoro::Task<> signInWithApple() override { co_return; }
  QCoro::Task<> signOut() override { co_return; }
  bool appleAvailable() const override { return false; }
  bool canSignIn() const override { return true; }
};

// A thread seeded with `count` messages, the newest being the reply that streams.
struct LiveThread {
  ProviderContainer container{{bind(
      authServiceProvider, std::static_pointer_cast<AuthService>(std::make_shared<SignedIn>()))}};
  ThreadScreenRows rows;
  Subscription screen;
  ThreadNotifier* thread = nullptr;

  explicit LiveThread(int count) {
    const QDateTime start(QDate(2026, 3, 5), QTime(9, 0), QTimeZone::utc());
    ThreadSeed seed;
    seed.conversation = Conversation::fromJson(Json{{"id", "c1"}, {"status", "working"}});
    for (int i = 0; i < count; ++i) {
      Message m;
      m.id = QStringLiteral("m%1").arg(i);
      m.conversationId = QStringLiteral("c1");
      m.role = i % 2 ? MessageRole::assistant : MessageRole::user;
      m.text = QStringLiteral("Message number %1 of a long and busy conversation.").arg(i);
      m.createdAt = start.addSecs(60 * i);
      seed.messages.push_back(std::move(m));
    }
    container.read(threadSeedsProvider)->put(QStringLiteral("c1"), std::move(seed));
    screen = container.listen(threadProvider(QStringLiteral("c1")),
                              [this](const ThreadState& s) { rows(s); });
    thread = container.read(threadProvider(QStringLiteral("c1"))).get();
  }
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

class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs)
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        medians[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedCPUTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> medians;
};

void printRatio(const MedianReporter& reporter, const std::string& name, bool targeted) {
  const auto small = reporter.medians.find(name + "/100");
  const auto large = reporter.medians.find(name + "/10000");
  if (small == reporter.medians.end() || large == reporter.medians.end() || small->second <= 0)
    return;
  const double ratio = large->second / small->second;
  std::printf(
      "%s: 10,000 vs 100 messages: %.2f (%.3f vs %.3f us CPU, medians)%s\n", name.c_str(), ratio,
      large->second, small->second,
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

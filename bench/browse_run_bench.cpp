// What a thread screen pays on every live event of a browser run: deriving the run
// (browseRunFor over the thread and the task) and narrating the newest step (narrateTaskStep),
// on a 300-step task in a thread of 10,000 messages, against applying one event to that thread
// (an updated activity line read as the dispatcher reads it and ThreadNotifier::apply, with a
// listener attached as a screen's would be). During a run most events that matter bring a step
// never told before, whose narration is worked out afresh: that row is the target, deriving must
// cost at most as much as applying (the ratio of the two medians, CPU time over repeated runs, is
// printed with its target). Narrations of steps already told are kept, so an event of a known
// step costs less: it is printed for reference, and so is deriving from a plain list of the same
// messages.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstdio>
#include <string>

#include "core/utils/json.h"
#include "features/browser/domain/browse_run.h"
#include "median_reporter.h"
#include "open_thread.h"
#include "records/step_narration.h"

namespace {

constexpr int kMessages = 10'000;
constexpr int kSteps = 300;
// The run's request comes this many messages before the end, followed by its activity lines.
constexpr int kRunLines = 12;
constexpr double kTarget = 1.0;

Message messageAt(int i, MessageRole role, QString text) {
  return threadMessage(QStringLiteral("m%1").arg(i), i, role, std::move(text));
}

// A long conversation of requests, activity lines and replies; the last request starts the run.
std::vector<Message> threadMessages() {
  std::vector<Message> out;
  out.reserve(kMessages);
  const int request = kMessages - kRunLines - 1;
  for (int i = 0; i < kMessages; ++i) {
    if (i == request)
      out.push_back(messageAt(i, MessageRole::user,
                              QStringLiteral("Order a chicken biryani from Paradise on Swiggy")));
    else if (i > request)
      out.push_back(messageAt(i, MessageRole::activity,
                              i == request + 1
                                  ? QStringLiteral("Browsing · Order a chicken biryani from Par…")
                                  : QStringLiteral("Clicking · “Add to cart” [%1]").arg(i)));
    else if (i % 3 == 0)
      out.push_back(messageAt(i, MessageRole::user,
                              QStringLiteral("Message number %1 of a long conversation.").arg(i)));
    else if (i % 3 == 1)
      out.push_back(messageAt(i, MessageRole::activity, QStringLiteral("Searching the web · x")));
    else
      out.push_back(
          messageAt(i, MessageRole::assistant,
                    QStringLiteral("Reply number %1, booking a table for two at eight.").arg(i)));
  }
  return out;
}

TaskSnapshot runTask() {
  TaskSnapshot snapshot{
      BrowserTask::fromJson(Json{{"id", "t1"},
                                 {"goal", "Order a chicken biryani from Paradise on Swiggy"},
                                 {"status", "running"},
                                 {"steps", kSteps},
                                 {"createdAt", "2026-03-12T07:49:00Z"}}),
      {}};
  const char* actions[] = {"click_e12", "type_e4", "scroll_down", "submit_e9", "select_e3"};
  for (int i = 1; i <= kSteps; ++i)
    snapshot.steps.append(TaskStep::fromJson(
        Json{{"step", i},
             {"action", actions[i % 5]},
             {"target", "button \"Add to cart (selected)\" = \"Chicken biryani, large\""},
             {"url", "https://www.swiggy.com/restaurants/paradise-biryani"},
             {"frameId", "f" + std::to_string(i)},
             {"at", "2026-03-12T07:50:00Z"}}));
  return snapshot;
}

// The thread of one open conversation, as a screen watches it, with the run's task and frame.
struct LiveRun {
  long long heard = 0;
  OpenThread open{Conversation::fromJson(Json{
                      {"id", "c1"}, {"status", "working"}, {"activity", "Clicking · Add to cart"}}),
                  threadMessages(), [this](const ThreadState& s) { heard += s.revision + 1; }};
  ThreadNotifier* thread = open.thread;
  TaskSnapshot task = runTask();
  BrowserFrame frame;

  LiveRun() {
    frame.frameId = QStringLiteral("f300");
    frame.url = QStringLiteral("https://www.swiggy.com/restaurants/paradise-biryani");
    frame.at = kThreadStart.addSecs(60 * kMessages);
  }

  const ThreadState& state() const { return open.state(); }
};

// Made in main, after the application object and gone before it.
LiveRun* liveRun = nullptr;
LiveRun& live() { return *liveRun; }

// The newest activity line, updated with one of two texts in turn so that each event changes it.
AppEvent updatedLine(int turn) {
  const int i = kMessages - 1;
  return AppEvent::fromJson(
      Json{{"seq", 1},
           {"type", "message.updated"},
           {"conversationId", "c1"},
           {"data",
            {{"id", "m" + std::to_string(i)},
             {"conversationId", "c1"},
             {"role", "activity"},
             {"text", turn % 2 ? "Clicking · “Add to cart”" : "Typing · “Chicken biryani”"},
             {"createdAt", "2026-03-12T07:59:00Z"}}}});
}

void BM_ApplyEvent(benchmark::State& state) {
  LiveRun& run = live();
  const AppEvent events[2] = {updatedLine(0), updatedLine(1)};
  int turn = 0;
  // The event is read as the dispatcher reads it, once, then applied.
  for (auto _ : state) run.thread->apply(*messageUpdatedEvent.read(events[++turn % 2]));
  benchmark::DoNotOptimize(run.heard);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ApplyEvent)->Repetitions(kRepetitions)->Unit(benchmark::kMicrosecond);

template <class Messages>
void derive(benchmark::State& state, const Messages& messages) {
  LiveRun& run = live();
  const TaskStep& newest = run.task.steps.back();
  for (auto _ : state) {
    auto derived = browseRunFor(run.state().conversation, run.frame, messages, run.task);
    auto told =
        narrateTaskStep(newest.action, newest.detail, newest.narration, newest.target, newest.url);
    benchmark::DoNotOptimize(derived);
    benchmark::DoNotOptimize(told);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_DeriveRun(benchmark::State& state) { derive(state, live().state().messages); }
BENCHMARK(BM_DeriveRun)->Repetitions(kRepetitions)->Unit(benchmark::kMicrosecond);

void BM_DeriveRunFromList(benchmark::State& state) {
  const std::vector<Message> all = live().state().messages.toVector();
  derive(state, QList<Message>(all.begin(), all.end()));
}
BENCHMARK(BM_DeriveRunFromList)->Repetitions(kRepetitions)->Unit(benchmark::kMicrosecond);

// An event that brings a step never told before: its narration is worked out once, here.
void BM_DeriveRunNewStep(benchmark::State& state) {
  LiveRun& run = live();
  TaskStep& newest = run.task.steps.last();
  const std::optional<QString> target = newest.target;
  // Targets never told: more of them than the narrations kept, made before the clock runs.
  std::vector<QString> targets;
  for (int i = 0; i < 4096; ++i)
    targets.push_back(QStringLiteral("button \"Add item %1 to cart\"").arg(i));
  size_t n = 0;
  for (auto _ : state) {
    newest.target = targets[n++ % targets.size()];
    auto derived =
        browseRunFor(run.state().conversation, run.frame, run.state().messages, run.task);
    auto told =
        narrateTaskStep(newest.action, newest.detail, newest.narration, newest.target, newest.url);
    benchmark::DoNotOptimize(derived);
    benchmark::DoNotOptimize(told);
  }
  newest.target = target;
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DeriveRunNewStep)->Repetitions(kRepetitions)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  LiveRun thread;
  liveRun = &thread;
  const auto run =
      browseRunFor(live().state().conversation, live().frame, live().state().messages, live().task);
  std::printf("Thread: %lld messages; task: %lld steps; run: %s\n",
              static_cast<long long>(live().state().messages.size()),
              static_cast<long long>(live().task.steps.size()),
              run && run->narration ? qPrintable(*run->narration) : "(none)");
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double apply = reporter.median("BM_ApplyEvent");
  const double fresh = reporter.median("BM_DeriveRunNewStep");
  if (fresh > 0 && apply > 0)
    std::printf(
        "browseRunFor + narrateTaskStep / ThreadNotifier::apply, an event with a new step: %.2f "
        "(%.2f vs %.2f us, medians of %zu repetitions on CPU time); target at most %.1f: %s\n",
        fresh / apply, fresh, apply, reporter.repetitions("BM_DeriveRunNewStep"), kTarget,
        fresh / apply <= kTarget ? "met" : "MISSED");
  const double known = reporter.median("BM_DeriveRun");
  if (known > 0 && apply > 0)
    std::printf("the same for an event of a step already told (for reference): %.2f (%.2f us)\n",
                known / apply, known);
  benchmark::Shutdown();
  return 0;
}

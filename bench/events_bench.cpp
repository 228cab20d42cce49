// Live events per second through the whole reading path (UTF-8 decoding, frame parser, event
// envelope, the typed reading of each event's data, dispatch through the features' own
// registrations into an open thread of 200 messages, a real ThreadNotifier, whose list watches it
// as an open screen's does) against a bare nlohmann::json::parse of the same JSON texts. Prints the
// full path's rate as a share of the bare parse rate. Two more rows show where the time goes: the
// same parse into the ordered JSON our records use, and decoding with the frame parser alone.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QStringDecoder>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/network/sse_parser.h"
#include "features/conversations/presentation/providers/conversation_live_events.h"
#include "features/events/domain/app_event.h"
#include "features/events/presentation/app_event_dispatcher.h"
#include "features/events/presentation/live_events.h"
#include "features/tasks/presentation/providers/browser_task_provider.h"
#include "median_reporter.h"
#include "open_thread.h"
#include "thread_screen_rows.h"

namespace {

constexpr int kEvents = 2000;
// Bytes handed over per network read.
constexpr qsizetype kReadSize = 16 * 1024;

// A mix like a busy conversation: mostly streamed text, some conversation and task updates.
struct Mix {
  QByteArray stream;               // the server-sent events as they arrive
  std::vector<std::string> jsons;  // each frame's JSON text
};

const Mix& mix() {
  static const Mix m = [] {
    Mix out;
    std::mt19937 rng(5);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const std::string words = "the assistant is booking a table for two at eight near the park ";
    for (int seq = 1; seq <= kEvents; ++seq) {
      std::string json;
      const int kind = pick(0, 9);
      const std::string id = "c" + std::to_string(pick(1, 3));
      if (kind < 8) {
        std::string delta;
        const int length = pick(40, 200);
        while (int(delta.size()) < length) delta += words;
        delta.resize(length);
        json = R"({"seq":)" + std::to_string(seq) +
               R"(,"type":"message.delta","conversationId":")" + id + R"(","data":{"id":"m)" +
               std::to_string(seq / 40) + R"(","conversationId":")" + id + R"(","delta":")" +
               delta + R"("},"at":"2026-03-05T09:07:00.000Z"})";
      } else if (kind == 8) {
        json =
            R"({"seq":)" + std::to_string(seq) +
            R"(,"type":"conversation.updated","data":{"id":")" + id +
            R"(","title":"Dinner on Friday","status":"working","lastMessage":"Looking at three places","unread":2,"updatedAt":"2026-03-05T09:07:00.000Z"},"at":"2026-03-05T09:07:00.000Z"})";
      } else {
        json =
            R"({"seq":)" + std::to_string(seq) + R"(,"type":"task.step","conversationId":")" + id +
            R"(","data":{"taskId":"t1","step":{"index":)" + std::to_string(seq % 30) +
            R"(,"title":"Opened the booking page","status":"done","url":"https://example.com/book"}}})";
      }
      out.jsons.push_back(json);
      out.stream += "id: " + QByteArray::number(seq) +
                    "\r\ndata: " + QByteArray::fromStdString(json) + "\r\n\r\n";
      if (seq % 100 == 0) out.stream += ": keep-alive\r\n\r\n";
    }
    return out;
  }();
  return m;
}

constexpr int kThreadMessages = 200;

std::vector<Message> conversationSoFar() {
  std::vector<Message> messages;
  for (int i = 0; i < kThreadMessages; ++i)
    messages.push_back(threadMessage(
        QStringLiteral("old%1").arg(i), i, i % 2 ? MessageRole::assistant : MessageRole::user,
        QStringLiteral("Message number %1 of the conversation so far.").arg(i)));
  return messages;
}

// The open conversation "c1": its thread, seeded with a conversation's worth of messages, and the
// screen's list watching it. Events reach it through the features' registrations.
struct OpenThreadRows {
  ThreadScreenRows rows;
  OpenThread open{Conversation::fromJson(Json{{"id", "c1"}, {"status", "working"}}),
                  conversationSoFar(), [this](const ThreadState& s) { rows(s); }};
  ProviderContainer& container = open.container;
};

std::shared_ptr<LiveEvents> featureEvents() {
  auto events = std::make_shared<LiveEvents>();
  registerConversationEvents(*events);
  registerBrowserTaskEvents(*events);
  return events;
}

void BM_FullPath(benchmark::State& state) {
  const QByteArray& stream = mix().stream;
  for (auto _ : state) {
    // Each pass streams into the same thread as it was before the first.
    state.PauseTiming();
    auto open = std::make_unique<OpenThreadRows>();
    auto dispatcher = std::make_shared<AppEventDispatcher>(open->container, featureEvents());
    state.ResumeTiming();
    QStringDecoder decoder(QStringDecoder::Utf8);
    SseFrameParser parser;
    for (qsizetype at = 0; at < stream.size(); at += kReadSize) {
      const QString text =
          decoder(QByteArrayView(stream.constData() + at, std::min(kReadSize, stream.size() - at)));
      for (const SseFrame& frame : parser.add(text))
        dispatcher->dispatch(AppEvent::fromFrameData(frame.data));
    }
    state.PauseTiming();
    benchmark::DoNotOptimize(open->rows.rows());
    dispatcher.reset();
    open.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_FullPath)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

void BM_BareParse(benchmark::State& state) {
  const auto& jsons = mix().jsons;
  for (auto _ : state)
    for (const auto& json : jsons) {
      auto value = nlohmann::json::parse(json);
      benchmark::DoNotOptimize(value);
    }
  state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_BareParse)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

void BM_OrderedParse(benchmark::State& state) {
  const auto& jsons = mix().jsons;
  for (auto _ : state)
    for (const auto& json : jsons) {
      auto value = Json::parse(json);
      benchmark::DoNotOptimize(value);
    }
  state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_OrderedParse)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

void BM_ParseOnly(benchmark::State& state) {
  const QByteArray& stream = mix().stream;
  qsizetype n = 0;
  for (auto _ : state) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    SseFrameParser parser;
    for (qsizetype at = 0; at < stream.size(); at += kReadSize) {
      const QString text =
          decoder(QByteArrayView(stream.constData() + at, std::min(kReadSize, stream.size() - at)));
      n += parser.add(text).size();
    }
  }
  benchmark::DoNotOptimize(n);
  state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // The full path's rate is read against the bare parse's: their repetitions take turns, so that
  // a busy spell of a shared machine weighs on both rather than on whichever ran through it. A
  // flag given on the command line comes later and wins.
  std::vector<char*> args(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + std::min<qsizetype>(1, qsizetype(args.size())), interleave);
  int argCount = int(args.size());
  benchmark::Initialize(&argCount, args.data());
  std::printf("Stream: %d events, %lld bytes\n", kEvents,
              static_cast<long long>(mix().stream.size()));
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Both handle the same events, so their rates compare as the inverse of their times.
  const double full = reporter.median("BM_FullPath");
  const double bare = reporter.median("BM_BareParse");
  if (full > 0 && bare > 0)
    std::printf(
        "full path / bare parse: %.0f %% (medians of %zu repetitions on CPU time, %.0f vs %.0f "
        "events/s; target at least 50 %%)\n",
        100.0 * bare / full, reporter.repetitions("BM_FullPath"), kEvents / (full / 1e3),
        kEvents / (bare / 1e3));
  benchmark::Shutdown();
  return 0;
}

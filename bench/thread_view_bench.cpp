// The thread list painting a 10,000-message thread (bubbles, Markdown replies of 0.2 to 4 KB with
// lists, code and links, notes) shown at 480 × 900, as the user moves through the whole of it:
// scrolling from the newest end to the oldest message and back, every row laid out for the first
// time on the way up; a fling (large steps) from the newest end to the oldest; a jump straight to
// the oldest message; and 600 frames with a reply streaming in at the bottom, a piece a frame. Each
// frame is the move (or the piece), the layout it calls for and what the event loop does next:
// posted events (pictures decoded on the work pool arrive, views let go of are deleted), the
// timers that are due (the rows near the view laid out ahead on an idle turn, at most one such
// turn a frame, as frames here follow each other without a pause) and the window's paint, once,
// as on screen: whatever the frame sets off is counted in it. Prints, per frame, the processor time
// of the UI thread (what the target is judged on: a busy machine hardly moves it) and beside it the
// time on the wall: mean, 95th percentile, longest and frames over 16 ms, against the target: a
// 95th percentile of at most 8 ms and no frame over 16 ms. The same again with one message in ten
// carrying media (a photo from the user, a photo and a PDF in a reply), their bytes in the media
// cache, so that the views laid over those rows are made and their pictures decoded as the rows
// come into view.
//
// Run with QT_QPA_PLATFORM=offscreen.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QThreadPool>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "core/design/design_context.h"
#include "core/di/core_providers.h"
#include "core/di/provider_container.h"
#include "cpu_time.h"
#include "features/conversations/thread/thread_list_model.h"
#include "features/conversations/thread/thread_view.h"
#include "features/media/presentation/providers/media_providers.h"
#include "long_thread.h"
#include "percentile.h"

namespace {

constexpr int kStreamFrames = 600;
constexpr qreal kScrollStep = 120;  // a quick scroll: 7,200 px a second at 60 frames a second
constexpr qreal kFlingStep = 1800;  // a fling: two screens a frame
constexpr qsizetype kPiece = 7;     // characters a streamed piece adds
constexpr double kTargetP95 = 8;
constexpr double kFrameBudget = 16;

ThreadRow rowOf(const Message& m, bool streaming = false) {
  return {.kind = ThreadRow::Kind::message, .key = m.id, .message = m, .streaming = streaming};
}

struct Stats {
  double mean = 0;
  double p95 = 0;
  double longest = 0;
  int over = 0;
};

Stats statsOf(std::vector<double> ms) {
  Stats s;
  if (ms.empty()) return s;
  s.mean = std::accumulate(ms.begin(), ms.end(), 0.0) / double(ms.size());
  std::sort(ms.begin(), ms.end());
  s.p95 = percentileOf(ms, 0.95);
  s.longest = ms.back();
  s.over = int(std::count_if(ms.begin(), ms.end(), [](double t) { return t > kFrameBudget; }));
  return s;
}

// Per-frame processor time of the UI thread and time on the wall.
struct Frames {
  std::vector<double> cpu;
  std::vector<double> wall;

  template <class F>
  void time(F&& frame) {
    QElapsedTimer timer;
    timer.start();
    const auto start = threadCpuTime();
    frame();
    cpu.push_back(double((threadCpuTime() - start).count()) / 1e6);
    wall.push_back(double(timer.nsecsElapsed()) / 1e6);
  }
};

bool report(const std::string& name, const Frames& frames, benchmark::State& state,
            const std::string& prefix) {
  const Stats cpu = statsOf(frames.cpu);
  const Stats wall = statsOf(frames.wall);
  const bool met = cpu.p95 <= kTargetP95 && cpu.over == 0;
  std::printf(
      "%-34s %5zu frames  cpu: mean %5.2f  p95 %5.2f  max %6.2f ms, over 16 ms: %3d  (target p95 "
      "<= %.0f ms, none over 16 ms: %s)\n%-34s              wall: mean %5.2f  p95 %5.2f  max %6.2f "
      "ms, over 16 ms: %3d\n",
      name.c_str(), frames.cpu.size(), cpu.mean, cpu.p95, cpu.longest, cpu.over, kTargetP95,
      met ? "met" : "MISSED", "", wall.mean, wall.p95, wall.longest, wall.over);
  state.counters[prefix + "_cpu_p95_ms"] = cpu.p95;
  state.counters[prefix + "_cpu_over16"] = cpu.over;
  state.counters[prefix + "_wall_p95_ms"] = wall.p95;
  return met;
}

// A thread list of the rows, shown at the app's size (offscreen), and painted as on screen: by
// its window's own update, once a frame, into the window's backing store. Every frame's paint is
// counted, so a frame that skipped its paint would show.
struct ShownList {
  // Counts the paints of the list's viewport.
  struct PaintCounter : QObject {
    int* count = nullptr;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++*count;
      return false;
    }
  };
  PaintCounter painted;
  ThreadListModel model;
  ThreadView view;
  int paints = 0;
  int frames = 0;

  ShownList(const QList<ThreadRow>& rows, ProviderContainer* container) {
    model.setRows(rows);
    if (container) ProviderScope::attach(&view, *container);
    view.resize(480, 900);
    view.setModel(&model);
    view.viewport()->installEventFilter(&painted);
    painted.count = &paints;
    view.show();
    QCoreApplication::processEvents();
  }
  ~ShownList() { view.viewport()->removeEventFilter(&painted); }
  // The rest of a frame, as the event loop does it: posted events (the view's update, pictures
  // decoded on the work pool, widgets let go of) and the paint.
  void finishFrame() {
    ++frames;
    const int before = paints;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    // The paint a screen would show: done by the update above, else asked for here.
    if (paints == before) view.viewport()->repaint();
  }
  // One frame of a move: the offset, its layout and the rest of the frame.
  void moveTo(qreal offset) {
    view.jumpTo(offset);
    view.layoutNow();
    finishFrame();
  }
  // Moves in steps to the offset, a frame per step.
  void scroll(qreal to, qreal step, Frames& frames) {
    const qreal direction = to > view.offset() ? 1 : -1;
    while ((to - view.offset()) * direction > 0.5) {
      const qreal next = view.offset() + direction * std::min(step, std::abs(to - view.offset()));
      const qreal before = view.offset();
      frames.time([&] { moveTo(next); });
      if (view.offset() == before) break;  // clamped: the extent shrank as rows were measured
      // Rows measured on the way change the extent: the oldest end is wherever it is now.
      if (direction > 0) to = std::max(to, view.maxExtent());
    }
  }
};

void runFrames(benchmark::State& state, bool media) {
  QList<ThreadRow> rows;
  rows.reserve(kMessages + 1);
  for (int i = 0; i < kMessages; ++i) rows.push_back(rowOf(messageAt(i, media)));
  auto cache = std::make_shared<MediaBytesCache>(
      [](QString) -> QCoro::Task<QByteArray> { co_return QByteArray(); });
  for (int i = 0; i < kPhotos; ++i) cache->put(photoRef(i).id, photo(i));
  ProviderContainer container{{bind(mediaCacheProvider, cache)}};
  // Only the media run has providers: the plain run stays as it always was measured.
  ProviderContainer* providers = media ? &container : nullptr;
  const std::string what = media ? " with media" : "";
  for (auto _ : state) {
    bool met = true;
    {
      ShownList list(rows, providers);
      Frames up;
      list.scroll(list.view.maxExtent(), kScrollStep, up);
      Frames down;
      list.scroll(0, kScrollStep, down);
      std::printf(
          "thread%s: %d messages, %.0f px from the newest end to the oldest; %d frames, %d "
          "paints\n",
          what.c_str(), kMessages, list.view.maxExtent(), list.frames, list.paints);
      met &= report("scrolling up, cold" + what, up, state, "up");
      met &= report("scrolling back down" + what, down, state, "down");

      Message reply;
      reply.id = QStringLiteral("streaming");
      reply.conversationId = QStringLiteral("c1");
      reply.role = MessageRole::assistant;
      reply.createdAt = messageAt(kMessages).createdAt;
      QList<ThreadRow> withReply = rows;
      withReply.push_back(rowOf(reply, true));
      list.model.setRows(withReply);
      list.view.layoutNow();
      const QString source = markdownReply(13);
      Frames stream;
      for (int f = 0; f < kStreamFrames; ++f) {
        // A word or two a frame, up to a reply of about 4 KB.
        reply.text += source.mid((qsizetype(f) * kPiece) % source.size(), kPiece);
        stream.time([&] {
          list.model.updateRow(rowOf(reply, true));
          list.view.layoutNow();
          list.finishFrame();
        });
      }
      met &= report("streaming at the bottom" + what, stream, state, "stream");
    }
    {
      ShownList list(rows, providers);
      Frames fling;
      list.scroll(list.view.maxExtent(), kFlingStep, fling);
      met &= report("fling to the oldest, cold" + what, fling, state, "fling");
    }
    {
      ShownList list(rows, providers);
      Frames jump;
      jump.time([&] { list.moveTo(list.view.maxExtent()); });
      // The extent grows as the rows around are measured: the oldest end again, where it is now.
      jump.time([&] { list.moveTo(list.view.maxExtent()); });
      met &= report("jump to the oldest, cold" + what, jump, state, "jump");
    }
    std::printf("thread view%s: %s\n", what.c_str(), met ? "all targets met" : "a target MISSED");
    // Pictures still decoding arrive before the next run.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
  }
}

void BM_ThreadViewFrames(benchmark::State& state) { runFrames(state, false); }
void BM_ThreadViewFramesWithMedia(benchmark::State& state) { runFrames(state, true); }

BENCHMARK(BM_ThreadViewFrames)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThreadViewFramesWithMedia)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// The memory a long thread takes: the thread list of a 10,000-message conversation (the thread's
// state, its rows kept by ThreadRowsSync, the list's model and view) in a window of the app's size,
// opened at the newest end, scrolled a screen a frame to the oldest message (every row laid out on
// the way) and back down, with the proportional set size (PSS) of the process read at each stage
// from /proc/self/smaps_rollup (when opened and back down, once the view has rested as it does
// when the user stops scrolling), beside the PSS of a bare Qt Widgets window in a process of its
// own (brivo_bare_window). Targets: the open thread adds at most 40 MiB, and back at the newest end
// the thread's share is within 10 % of what it was when opened.
//   brivo_thread_memory_bench [--media]   (--media: one message in ten carries pictures, from
//   the media cache; QT_QPA_PLATFORM=offscreen)
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "core/design/design_context.h"
#include "core/di/core_providers.h"
#include "core/di/provider_container.h"
#include "features/conversations/presentation/providers/thread_provider.h"
#include "features/conversations/thread/thread_list_model.h"
#include "features/conversations/thread/thread_rows_sync.h"
#include "features/conversations/thread/thread_view.h"
#include "features/media/presentation/providers/media_providers.h"
#include "long_thread.h"

namespace {

constexpr double kTargetOpenMiB = 40;
constexpr double kTargetReturn = 0.10;

// This process's proportional set size in KiB, or none where /proc does not say.
std::optional<double> pssKiB() {
  QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
  if (!rollup.open(QIODevice::ReadOnly)) return std::nullopt;
  for (const QByteArray& line : rollup.readAll().split('\n'))
    if (line.startsWith("Pss:")) return line.mid(4).trimmed().split(' ').first().toDouble();
  return std::nullopt;
}

// The bare window's PSS as it reports it at its first frame.
std::optional<double> bareWindowKiB() {
  QProcess bare;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("BRIVO_REPORT_PSS"), QStringLiteral("1"));
  bare.setProcessEnvironment(env);
  bare.start(QStringLiteral(BARE_WINDOW_PROGRAM), {});
  if (!bare.waitForFinished(30000)) return std::nullopt;
  for (const QByteArray& line : bare.readAllStandardOutput().split('\n'))
    if (line.startsWith("pss-kib ")) return line.mid(8).toDouble();
  return std::nullopt;
}

// Lets the event loop run as it would between frames: posted events (pictures decoded on the work
// pool, deferred deletes) and the paint.
void settle() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

// Lets the view rest as a user who stopped scrolling leaves it: the rows ahead are laid out and
// the layouts far from the view let go, on the view's own timers.
void rest() {
  QElapsedTimer elapsed;
  elapsed.start();
  const qint64 until = ThreadView::kRestBeforeTrim.count() + 1000;
  while (elapsed.elapsed() < until) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  settle();
}

double mib(double kib) { return kib / 1024; }

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const bool media = argc > 1 && std::strcmp(argv[1], "--media") == 0;

  const std::optional<double> bare = bareWindowKiB();
  auto cache = std::make_shared<MediaBytesCache>(
      [](QString) -> QCoro::Task<QByteArray> { co_return QByteArray(); });
  if (media)
    for (int i = 0; i < kPhotos; ++i) cache->put(photoRef(i).id, photo(i));
  ProviderContainer container{{bind(mediaCacheProvider, cache)}};

  QWidget window;
  window.resize(480, 900);
  auto* column = new QVBoxLayout(&window);
  column->setContentsMargins(0, 0, 0, 0);
  ProviderScope::attach(&window, container);
  ThreadListModel model;
  ThreadRowsSync rows(model);
  auto* view = new ThreadView;
  column->addWidget(view);
  view->setModel(&model);
  window.show();
  settle();
  const std::optional<double> before = pssKiB();

  // The conversation opens: its thread (kept, as the screen keeps it), its rows, the newest
  // screen laid out and painted.
  ThreadState thread;
  thread.id = QStringLiteral("c1");
  {
    std::vector<Message> messages;
    messages.reserve(kMessages);
    for (int i = 0; i < kMessages; ++i) messages.push_back(messageAt(i, media));
    thread.messages = MessageList(std::move(messages));
  }
  rows.update(thread, ThreadLayout::chat);
  view->layoutNow();
  rest();
  const std::optional<double> opened = pssKiB();

  // A screen a frame, so that every row comes into view once.
  const qreal step = view->viewportExtent();
  int frames = 0;
  while (view->offset() < view->maxExtent() - 0.5) {
    view->jumpTo(view->offset() + step);
    view->layoutNow();
    settle();
    ++frames;
  }
  const std::optional<double> oldest = pssKiB();
  while (view->offset() > 0.5) {
    view->jumpTo(view->offset() - step);
    view->layoutNow();
    settle();
    ++frames;
  }
  rest();
  const std::optional<double> back = pssKiB();
  if (!before || !opened || !oldest || !back) {
    std::fprintf(stderr, "/proc/self/smaps_rollup cannot be read\n");
    return 1;
  }

  const double added = *opened - *before;
  const double backAdded = *back - *before;
  std::printf("thread%s: %d messages, %d frames a screen apart, %lld layouts\n",
              media ? " with media" : "", kMessages, frames,
              static_cast<long long>(view->layoutCount()));
  if (bare) std::printf("bare Qt window (a process of its own): PSS %.1f MiB\n", mib(*bare));
  std::printf("this process, the empty list shown: PSS %.1f MiB\n", mib(*before));
  std::printf(
      "the thread open at its newest end: PSS %.1f MiB, +%.1f MiB (target at most %.0f: %s)\n",
      mib(*opened), mib(added), kTargetOpenMiB, mib(added) <= kTargetOpenMiB ? "met" : "MISSED");
  std::printf("scrolled to the oldest message: PSS %.1f MiB, +%.1f MiB\n", mib(*oldest),
              mib(*oldest - *before));
  const bool returned = backAdded <= added * (1 + kTargetReturn);
  std::printf(
      "back at the newest end: PSS %.1f MiB, +%.1f MiB, %+.0f %% against the open thread (target "
      "within 10 %%: %s)\n",
      mib(*back), mib(backAdded), added > 0 ? 100 * (backAdded - added) / added : 0.0,
      returned ? "met" : "MISSED");
  return 0;
}

// Remote-browser frames of 1200 x 2600 (JPEG) announced every 100 ms for 30 s into a shown live
// task card and the live browser's zoomable page, side by side in a 1000 x 900 window: each
// download takes 150 ms on the clock. Time goes in slots of 16 ms on the wall, as frames do on a
// screen: in each, the clock moves 16 ms (timers, the resumed downloads, layout and paint), then
// the UI thread waits for what else arrives in the slot (decoded pictures) and handles it. Every
// slot counts, whatever it holds: the processor time the UI thread spends in it is its turn, and
// the longest turn must stay within 16 ms. Pictures decode on the work pool; how long that takes
// is printed beside it, with the decodes per frame each view shows (target: at most one) and the
// frames each view showed.
//
// Run with QT_QPA_PLATFORM=offscreen.

#include <benchmark/benchmark.h>
#include <qcoro/qcorotimer.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/design/app_theme.h"
#include "core/design/design_context.h"
#include "core/di/core_providers.h"
#include "core/network/network_providers.h"
#include "cpu_time.h"
#include "fake_clock.h"
#include "features/browser/presentation/providers/browser_providers.h"
#include "features/browser/presentation/providers/frame_pictures.h"
#include "features/browser/presentation/widgets/brivo_frame_image.h"
#include "features/browser/presentation/widgets/live_task_card.h"
#include "features/browser/presentation/widgets/zoomable_page.h"
#include "percentile.h"

namespace {

constexpr int kSeconds = 30;
constexpr int kEveryMs = 100;
constexpr int kStepMs = 16;
constexpr auto kDownload = std::chrono::milliseconds(150);
constexpr double kBudgetMs = 16;

// A page-like picture: bands of colour and text lines, so the JPEG is of a realistic size.
QByteArray pagePicture(int variant) {
  QImage image(1200, 2600, QImage::Format_RGB32);
  image.fill(QColor::fromHsv(variant * 47 % 360, 30, 250));
  QPainter p(&image);
  p.setPen(Qt::darkGray);
  QFont font;
  font.setPixelSize(28);
  p.setFont(font);
  for (int y = 40; y < 2600; y += 44)
    p.drawText(40, y, QStringLiteral("Line %1 of the page, frame variant %2").arg(y).arg(variant));
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 80);
  return bytes;
}

// Downloads that take their time on the clock and answer with one of a few page pictures.
class SlowFiles : public FrameFileService {
 public:
  explicit SlowFiles(std::shared_ptr<Clock> clock) : clock_(std::move(clock)) {
    for (int i = 0; i < 4; ++i) pictures_.push_back(pagePicture(i));
  }
  int fetched = 0;
  QCoro::Task<FrameFileResponse> get(QUrl address, Headers) override {
    const int n = fetched++;
    co_await clock_->sleep(kDownload);
    Q_UNUSED(address);
    co_return FrameFileResponse{200, pictures_[n % pictures_.size()]};
  }

 private:
  std::shared_ptr<Clock> clock_;
  std::vector<QByteArray> pictures_;
};

void BM_FramesIntoCardAndPage(benchmark::State& state) {
  for (auto _ : state) {
    QTemporaryDir folder;
    auto clock = std::make_shared<FakeClock>();
    auto files = std::make_shared<SlowFiles>(clock);
    ProviderContainer container{
        {bind(clockProvider, std::static_pointer_cast<Clock>(clock)),
         bind(apiBaseUrlProvider, std::make_shared<QString>(QStringLiteral("https://api"))),
         bind(frameCacheManagerProvider,
              std::make_shared<BrivoFrameCacheManager>(QStringLiteral("bench"), folder.path(),
                                                       files, clock))}};
    QWidget window;
    window.resize(1000, 900);
    ProviderScope::attach(&window, container);
    AppTheme::light().applyTo(&window);
    auto* row = new QHBoxLayout(&window);
    BrowserFrame frame;
    frame.frameId = QStringLiteral("f0");
    frame.url = QStringLiteral("https://www.example.com/");
    auto* card = new LiveTaskCard({.frame = frame, .title = QStringLiteral("Find a table")});
    auto* page = new ZoomablePage(frame, FrameWidth::zoom);
    row->addWidget(card, 1, Qt::AlignTop);
    row->addWidget(page, 1);
    // Shown for real (offscreen), so that each update is painted into the window's backing store.
    window.show();
    QCoreApplication::processEvents();

    // Each view's frames shown: a view decodes each frame it shows once, and skips the rest.
    QSet<QString> shown;
    int shownByCard = 0;
    int shownByPage = 0;
    BrivoFrameImage* cardImage = card->findChild<BrivoFrameImage*>();
    const auto note = [&] {
      int view = 0;
      for (BrivoFrameImage* image : {cardImage, page->image()}) {
        ++view;
        if (!image || !image->shownAddress()) continue;
        if (shown.contains(QString::number(view) + *image->shownAddress())) continue;
        shown.insert(QString::number(view) + *image->shownAddress());
        ++(view == 1 ? shownByCard : shownByPage);
      }
    };

    const auto pictures = container.read(framePicturesProvider);
    std::vector<double> turns;
    turns.reserve(kSeconds * 1000 / kStepMs);
    int next = 1;
    QElapsedTimer wall;
    for (int t = 0; t < kSeconds * 1000; t += kStepMs) {
      wall.start();
      const auto turnStart = threadCpuTime();
      if (t / kEveryMs >= next) {
        frame.frameId = QStringLiteral("f%1").arg(next++);
        card->setInputs({.frame = frame, .title = QStringLiteral("Find a table")});
        page->setFrame(frame);
      }
      clock->advance(std::chrono::milliseconds(kStepMs));
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents();
      // The rest of the slot: pictures decoded meanwhile arrive, and their views repaint.
      // (A loop that sleeps until the slot ends: a timed processEvents never waits, it spins.)
      if (const qint64 left = kStepMs - wall.elapsed(); left > 0) {
        QEventLoop rest;
        QTimer::singleShot(std::chrono::milliseconds(left), Qt::PreciseTimer, &rest,
                           &QEventLoop::quit);
        rest.exec();
      }
      turns.push_back(double((threadCpuTime() - turnStart).count()) / 1e6);
      if (!cardImage) cardImage = card->findChild<BrivoFrameImage*>();
      note();
    }
    const double perShown = shown.isEmpty() ? 0 : double(pictures->decodes()) / shown.size();
    std::vector<double> sorted = turns;
    std::sort(sorted.begin(), sorted.end());
    const double longest = sorted.back();
    const double p99 = percentileOf(sorted, 0.99);
    const auto over =
        std::count_if(turns.begin(), turns.end(), [](double t) { return t > kBudgetMs; });
    std::printf(
        "frames announced %d, fetched %d, shown %d by the card and %d by the page, decodes %lld: "
        "%.2f per frame shown (target <= 1: %s)\n"
        "UI-thread turns %zu (every one, decodes and repaints included): longest %.2f ms, p99 "
        "%.2f ms, over %.0f ms: %lld (target: none over %.0f ms: %s)\n"
        "decoding on the work pool took %.1f ms in all, %.1f ms a picture\n",
        next, files->fetched, shownByCard, shownByPage, qint64(pictures->decodes()), perShown,
        perShown <= 1 ? "met" : "MISSED", turns.size(), longest, p99, kBudgetMs, qint64(over),
        kBudgetMs, over == 0 ? "met" : "MISSED", double(pictures->decodeTime().count()) / 1e6,
        pictures->decodes() ? double(pictures->decodeTime().count()) / 1e6 / pictures->decodes()
                            : 0.0);
    state.counters["decodes_per_shown"] = perShown;
    state.counters["longest_turn_ms"] = longest;
    // Let the downloads and decodes still under way finish.
    clock->advance(std::chrono::seconds(1));
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
  }
}

BENCHMARK(BM_FramesIntoCardAndPage)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

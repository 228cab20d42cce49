// Remote-browser frames of 1200 x 2600 (JPEG) announced every 100 ms for 30 s into a shown live
// task card and the live browser's zoomable page, side by side in a 1000 x 900 window: each
// download takes 150 ms on the clock. The clock moves 16 ms at a time, and each step (timers,
// the resumed downloads, layout and paint) is one turn of the main thread. Prints the decodes per
// frame each view shows, and the longest turn in processor time among the turns that decode
// nothing (the machine may be busy with other work), against the target: at most one decode per
// frame shown and no turn over 16 ms outside the decode itself. The longest turn that decodes is
// printed beside it.
//
// Run with QT_QPA_PLATFORM=offscreen.

#include <benchmark/benchmark.h>
#include <qcoro/qcorotimer.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>
#include <cstdio>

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
    window.setAttribute(Qt::WA_DontShowOnScreen);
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
    window.show();
    QCoreApplication::processEvents();

    // Each view's frames shown: a view decodes each frame it shows once, and skips the rest.
    QSet<QString> shown;
    BrivoFrameImage* cardImage = card->findChild<BrivoFrameImage*>();
    const auto note = [&] {
      int view = 0;
      for (BrivoFrameImage* image : {cardImage, page->image()}) {
        ++view;
        if (image && image->shownAddress())
          shown.insert(QString::number(view) + *image->shownAddress());
      }
    };

    const auto pictures = container.read(framePicturesProvider);
    double longest = 0;          // turns without a decode
    double longestDecoding = 0;  // turns with one
    int next = 1;
    for (int t = 0; t < kSeconds * 1000; t += kStepMs) {
      const auto turnStart = threadCpuTime();
      const auto decodingBefore = pictures->decodeTime();
      if (t / kEveryMs >= next) {
        frame.frameId = QStringLiteral("f%1").arg(next++);
        card->setInputs({.frame = frame, .title = QStringLiteral("Find a table")});
        page->setFrame(frame);
      }
      clock->advance(std::chrono::milliseconds(kStepMs));
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents();
      const bool decoded = pictures->decodeTime() != decodingBefore;
      const double turn = double((threadCpuTime() - turnStart).count()) / 1e6;
      (decoded ? longestDecoding : longest) = std::max(decoded ? longestDecoding : longest, turn);
      if (!cardImage) cardImage = card->findChild<BrivoFrameImage*>();
      note();
    }
    const double perShown = shown.isEmpty() ? 0 : double(pictures->decodes()) / shown.size();
    std::printf(
        "frames announced %d, fetched %d, shown %lld, decodes %lld: %.2f per frame shown "
        "(target <= 1: %s)\nlongest main-thread turn without a decode %.2f ms (target <= %.0f: "
        "%s); with one %.2f ms; decoding took %.1f ms in all\n",
        next, files->fetched, qint64(shown.size()), qint64(pictures->decodes()), perShown,
        perShown <= 1 ? "met" : "MISSED", longest, kBudgetMs,
        longest <= kBudgetMs ? "met" : "MISSED", longestDecoding,
        double(pictures->decodeTime().count()) / 1e6);
    state.counters["decodes_per_shown"] = perShown;
    state.counters["longest_turn_ms"] = longest;
    // Let the downloads still under way finish.
    clock->advance(std::chrono::seconds(1));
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

// The thread list painting a 10,000-message thread (bubbles, Markdown replies of 0.2 to 4 KB with
// lists, code and links, notes) into a 480 × 900 picture: 2,000 frames scrolling from the newest
// end towards the oldest with every row laid out for the first time, then 600 frames with a reply
// streaming in at the bottom, a piece a frame. Each frame is the scroll (or the piece), the
// layout it calls for and the paint. Prints the mean and the 95th percentile per frame and the
// frames over 16 ms, against the target: a 95th percentile of at most 8 ms and no frame over 16.
// The same again with one message in ten carrying media (a photo from the user, a photo and a
// PDF in a reply), their bytes in the media cache, so that the views laid over those rows are
// made and their pictures decoded as the rows come into view.
//
// Run with QT_QPA_PLATFORM=offscreen.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

#include "core/design/design_context.h"
#include "core/di/provider_container.h"
#include "features/conversations/thread/thread_list_model.h"
#include "features/conversations/thread/thread_view.h"
#include "features/media/presentation/providers/media_providers.h"

namespace {

constexpr int kMessages = 10000;
constexpr int kScrollFrames = 2000;
constexpr int kStreamFrames = 600;
constexpr qreal kScrollStep = 45;  // a brisk wheel scroll, a frame at a time
constexpr qsizetype kPiece = 7;    // characters a streamed piece adds
constexpr double kTargetP95 = 8;
constexpr double kFrameBudget = 16;
constexpr int kMediaEvery = 10;  // one message in this many carries media
constexpr int kPhotos = 8;       // distinct photos the media messages share

QString markdownReply(int i) {
  // Between 0.2 and 4 KB: a paragraph, a list, a code block and links, repeated.
  const int parts = 1 + (i * 7919) % 14;
  QString out = QStringLiteral(
                    "Here is what I found for request %1, with **the details** you "
                    "asked for and a [source](https://example.com/r/%1).\n\n")
                    .arg(i);
  for (int p = 0; p < parts; ++p) {
    out += QStringLiteral(
               "- Option %1: *a table at 8 pm*, see [the menu](https://example.com/m/%1)\n"
               "- Option %2: `book %2` to take it\n\n")
               .arg(p)
               .arg(p + 1);
    if (p % 3 == 1)
      out += QStringLiteral("```\nbook --place toit --time 20:00 --people %1\n```\n\n").arg(p + 2);
    if (p % 4 == 2)
      out += QStringLiteral(
          "The second floor is quieter; the terrace closes at 10 pm on "
          "weekdays and 11 pm on weekends, so pick early.\n\n");
  }
  return out;
}

// A camera-sized JPEG, as photos arrive.
QByteArray photo(int i) {
  QImage image(1600, 1200, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient gradient(0, 0, image.width(), image.height());
  gradient.setColorAt(0, QColor::fromHsv(i * 40 % 360, 120, 230));
  gradient.setColorAt(1, QColor::fromHsv((i * 40 + 90) % 360, 200, 120));
  p.fillRect(image.rect(), gradient);
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 85);
  return bytes;
}

MediaRef photoRef(int i) {
  return {QStringLiteral("p%1").arg(i % kPhotos),
          QStringLiteral("photo.jpg"),
          QStringLiteral("image/jpeg"),
          1600,
          1200,
          400000};
}

Message messageAt(int i, bool media = false) {
  Message m;
  m.id = QStringLiteral("m%1").arg(i);
  m.conversationId = QStringLiteral("c1");
  m.createdAt = QDateTime(QDate(2026, 3, 5), QTime(9, 0), QTimeZone::utc()).addSecs(60 * i);
  switch (i % 5) {
    case 0:
    case 2:
      m.role = MessageRole::user;
      m.text = QStringLiteral("Could you look at option %1 and book it if it is free?").arg(i);
      break;
    case 4:
      m.role = MessageRole::system;
      m.text = QStringLiteral("Brivo paused while you were away");
      break;
    default:
      m.role = MessageRole::assistant;
      m.text = markdownReply(i);
  }
  if (media && i % kMediaEvery == 0) m.media = {photoRef(i)};
  if (media && i % kMediaEvery == 1)
    m.media = {photoRef(i), MediaRef{QStringLiteral("d1"), QStringLiteral("Quote.pdf"),
                                     QStringLiteral("application/pdf"), 0, 0, 245760}};
  return m;
}

ThreadRow rowOf(const Message& m, bool streaming = false) {
  return {.kind = ThreadRow::Kind::message, .key = m.id, .message = m, .streaming = streaming};
}

struct Stats {
  double mean = 0;
  double p95 = 0;
  int over = 0;
};

Stats statsOf(std::vector<double> ms) {
  Stats s;
  s.mean = std::accumulate(ms.begin(), ms.end(), 0.0) / double(ms.size());
  std::sort(ms.begin(), ms.end());
  s.p95 = ms[size_t(double(ms.size() - 1) * 0.95)];
  s.over = int(std::count_if(ms.begin(), ms.end(), [](double t) { return t > kFrameBudget; }));
  return s;
}

void report(const char* name, const Stats& s, benchmark::State& state, const char* prefix) {
  std::printf(
      "%-28s mean %6.2f ms   p95 %6.2f ms   over 16 ms: %d   (target p95 <= %.0f ms, "
      "none over 16 ms: %s)\n",
      name, s.mean, s.p95, s.over, kTargetP95,
      s.p95 <= kTargetP95 && s.over == 0 ? "met" : "MISSED");
  state.counters[std::string(prefix) + "_mean_ms"] = s.mean;
  state.counters[std::string(prefix) + "_p95_ms"] = s.p95;
  state.counters[std::string(prefix) + "_over16"] = s.over;
}

void runFrames(benchmark::State& state, bool media) {
  QList<ThreadRow> rows;
  rows.reserve(kMessages + 1);
  for (int i = 0; i < kMessages; ++i) rows.push_back(rowOf(messageAt(i, media)));
  auto cache = std::make_shared<MediaBytesCache>(
      [](QString) -> QCoro::Task<QByteArray> { co_return QByteArray(); });
  for (int i = 0; i < kPhotos; ++i) cache->put(photoRef(i).id, photo(i));
  ProviderContainer container{{bind(mediaCacheProvider, cache)}};
  for (auto _ : state) {
    ThreadListModel model;
    model.setRows(rows);
    ThreadView view;
    // Only the media run has providers: the plain run stays as it always was measured.
    if (media) ProviderScope::attach(&view, container);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(480, 900);
    view.show();
    view.setModel(&model);
    QImage frame(480, 900, QImage::Format_ARGB32_Premultiplied);
    const auto paint = [&] {
      frame.fill(Qt::white);
      QPainter painter(&frame);
      view.render(&painter);
    };
    QCoreApplication::processEvents();
    paint();

    std::vector<double> scroll;
    scroll.reserve(kScrollFrames);
    QElapsedTimer timer;
    for (int f = 0; f < kScrollFrames; ++f) {
      timer.start();
      view.jumpTo(view.offset() + kScrollStep);
      view.layoutNow();
      paint();
      scroll.push_back(double(timer.nsecsElapsed()) / 1e6);
    }

    view.jumpTo(0);
    view.layoutNow();
    Message reply;
    reply.id = QStringLiteral("streaming");
    reply.conversationId = QStringLiteral("c1");
    reply.role = MessageRole::assistant;
    reply.createdAt = messageAt(kMessages).createdAt;
    QList<ThreadRow> withReply = rows;
    withReply.push_back(rowOf(reply, true));
    model.setRows(withReply);
    view.layoutNow();
    const QString source = markdownReply(13);
    std::vector<double> stream;
    stream.reserve(kStreamFrames);
    for (int f = 0; f < kStreamFrames; ++f) {
      // A word or two a frame, up to a reply of about 4 KB.
      reply.text += source.mid((qsizetype(f) * kPiece) % source.size(), kPiece);
      timer.start();
      model.updateRow(rowOf(reply, true));
      view.layoutNow();
      paint();
      stream.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    report(media ? "scrolling with media, cold" : "scrolling, cold", statsOf(scroll), state,
           "scroll");
    report(media ? "streaming with media" : "streaming at the bottom", statsOf(stream), state,
           "stream");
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

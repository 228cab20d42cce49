// Start-up to the first painted frame with content: the real program against a bare Qt Widgets
// window, each started as a process, alternately, and timed until it says its first frame is on
// screen (BRIVO_EXIT_AFTER_FIRST_FRAME). Prints the medians and their ratio.
//   brivo_startup_bench [runs]   (at least 10; QT_QPA_PLATFORM as for the programs)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int kMinimumRuns = 10;
// A program that has not shown its first frame by then is reported as failed.
constexpr int kRunLimitMs = 20000;
constexpr double kTarget = 1.3;

// Milliseconds from the start of the process to its "first-frame" line.
std::optional<double> timeToFirstFrame(const QString& program, const QProcessEnvironment& env) {
  QProcess process;
  process.setProcessEnvironment(env);
  process.setProcessChannelMode(QProcess::SeparateChannels);
  QElapsedTimer timer;
  timer.start();
  process.start(program, {});
  if (!process.waitForStarted(kRunLimitMs)) return std::nullopt;
  QByteArray out;
  std::optional<double> elapsed;
  while (!elapsed && timer.elapsed() < kRunLimitMs) {
    if (!process.waitForReadyRead(kRunLimitMs - int(timer.elapsed()))) break;
    out += process.readAllStandardOutput();
    if (out.contains("first-frame")) elapsed = timer.nsecsElapsed() / 1e6;
  }
  if (!process.waitForFinished(5000)) {
    process.kill();
    process.waitForFinished(5000);
  }
  return elapsed;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int runs = std::max(kMinimumRuns, argc > 1 ? std::atoi(argv[1]) : 11);
  // Both programs start as a first run would: their own settings folders, no session kept.
  QTemporaryDir home;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("BRIVO_EXIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
  env.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/cache"));
  env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
  if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

  const QString brivo = QStringLiteral(BRIVO_PROGRAM);
  const QString bare = QStringLiteral(BARE_WINDOW_PROGRAM);
  // One of each first, unmeasured: the files they load come into the page cache.
  timeToFirstFrame(bare, env);
  timeToFirstFrame(brivo, env);

  std::vector<double> brivoTimes, bareTimes;
  for (int i = 0; i < runs; ++i) {
    const auto b = timeToFirstFrame(bare, env);
    const auto a = timeToFirstFrame(brivo, env);
    if (!a || !b) {
      std::fprintf(stderr, "run %d: %s did not show its first frame\n", i + 1,
                   a ? "the bare window" : "brivo");
      return 1;
    }
    bareTimes.push_back(*b);
    brivoTimes.push_back(*a);
  }
  const double brivoMedian = median(brivoTimes);
  const double bareMedian = median(bareTimes);
  const double ratio = brivoMedian / bareMedian;
  std::printf(
      "first frame with content, median of %d alternating runs: brivo %.1f ms, bare Qt "
      "window %.1f ms\n",
      runs, brivoMedian, bareMedian);
  std::printf("start-up ratio brivo / bare window: %.2f (target at most %.1f)\n", ratio, kTarget);
  return 0;
}

// What making an assistant reply readable costs next to laying it out: readableMarkdown on a
// 4 KB reply with two JSON fences, against QTextDocument::setMarkdown of the same text, which
// every shown reply goes through anyway. Prints the ratio of the two.

#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QTextDocument>
#include <cstdio>
#include <map>
#include <string>

#include "core/text/readable_text.h"
#include "median_reporter.h"

namespace {

// The fixed head is followed by whole copies of one paragraph until the text holds at least 4000
// characters, so the result can overshoot that by less than one paragraph.
QString assistantReply() {
  // The doubled backslashes in the body field leave a two-character \n in the text: a real line
  // break inside a JSON string would make the first fence invalid JSON.
  QString reply = QStringLiteral(
      "## Your week\n\n"
      "I checked your calendar and inbox (using GOOGLECALENDAR_LIST_EVENTS) and drafted the "
      "reply you asked for. Here is the draft, id: msg_8fK2mQ9xLp3Zt:\n\n"
      "```json\n"
      "{\n"
      "  \"to\": [\"tavni@example.com\"],\n"
      "  \"cc\": [],\n"
      "  \"subject\": \"Lunch on Thursday\",\n"
      "  \"body\": \"Hi Tavni,\\n\\nThursday works for me. Shall we meet at the usual place "
      "around 12:30?\\n\\nBest,\\nSulen\",\n"
      "  \"thread_id\": \"18c2f0a9b7d4e1f3\",\n"
      "  \"is_html\": false\n"
      "}\n"
      "```\n\n"
      "And these are the events I found for the next days:\n\n"
      "```json\n"
      "[\n"
      "  {\"summary\": \"Design review\", \"start\": {\"dateTime\": \"2025-01-06T09:05:00Z\"}, "
      "\"end\": {\"dateTime\": \"2025-01-06T10:00:00Z\"}, \"location\": \"Room 4\", "
      "\"attendees\": [{\"email\": \"ana@example.com\"}, {\"email\": \"li@example.com\"}], "
      "\"id\": \"ev_1a2b3c4d5e6f\"},\n"
      "  {\"summary\": \"Lunch with Tavni\", \"start\": {\"dateTime\": \"2025-01-09T12:30:00Z\"}, "
      "\"end\": {\"dateTime\": \"2025-01-09T13:30:00Z\"}, \"location\": \"Cafe Lune\", "
      "\"id\": \"ev_9z8y7x6w5v4u\"}\n"
      "]\n"
      "```\n\n");
  // It ends with a blank line, as the head does, so each copy starts its list as a new Markdown
  // block.
  const QString paragraph = QStringLiteral(
      "- **Monday**: the design review runs an hour; I moved your focus block to the afternoon "
      "so it does not clash. See [the agenda](https://docs.example.com/agenda) before you go.\n"
      "- **Thursday**: lunch is confirmed once you send the draft above. Order ID: 5f3a9c0d2e1b "
      "for the table booking stays as it is.\n\n"
      "Let me know if you want me to send the email now or change anything first. I can also "
      "add a reminder for Wednesday evening so the booking is not forgotten.\n\n");
  while (reply.size() < 4000) reply += paragraph;
  return reply;
}

// Built on the first call and then shared. main prints its size before the benchmarks run, so
// building it falls outside their timings.
const QString& reply() {
  static const QString text = assistantReply();
  return text;
}

void BM_ReadableMarkdown(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(readableMarkdown(reply()));
  // QString::size() counts UTF-16 units of two bytes, so a reply of 4,000 units counts as 8,000
  // bytes per iteration.
  state.SetBytesProcessed(state.iterations() * reply().size() * qsizetype(sizeof(QChar)));
}
// main looks the median up by this function's name as a string, so renaming one means renaming
// both.
BENCHMARK(BM_ReadableMarkdown)->Repetitions(kRepetitions);

void BM_SetMarkdown(benchmark::State& state) {
  // One document serves all iterations: its construction stays untimed, while replacing the
  // previous content is part of each pass.
  QTextDocument document;
  for (auto _ : state) {
    document.setMarkdown(reply());
    benchmark::DoNotOptimize(document.blockCount());
  }
  state.SetBytesProcessed(state.iterations() * reply().size() * qsizetype(sizeof(QChar)));
}
BENCHMARK(BM_SetMarkdown)->Repetitions(kRepetitions);

// What showing a reply costs: the document laid out at a thread's width.
void BM_SetMarkdownAndLayout(benchmark::State& state) {
  QTextDocument document;
  for (auto _ : state) {
    document.setMarkdown(reply());
    document.setTextWidth(600);
    // Asking for the size forces the layout to finish; without it, work that Qt leaves for later
    // could escape the timing.
    benchmark::DoNotOptimize(document.documentLayout()->documentSize());
  }
  state.SetBytesProcessed(state.iterations() * reply().size() * qsizetype(sizeof(QChar)));
}
BENCHMARK(BM_SetMarkdownAndLayout)->Repetitions(kRepetitions);

}  // namespace

int main(int argc, char** argv) {
  // The platform plugin is chosen when QGuiApplication is constructed, so this must come first. A
  // value already set is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  std::printf("Reply: %lld characters\n", static_cast<long long>(reply().size()));
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double humanize = reporter.median("BM_ReadableMarkdown");
  const double parse = reporter.median("BM_SetMarkdown");
  const double shown = reporter.median("BM_SetMarkdownAndLayout");
  std::printf("(medians of %zu repetitions on CPU time)\n", reporter.repetitions("BM_SetMarkdown"));
  // No benchmark here sets its own time unit, so the units cancel: 50 against 200 prints 0.25.
  if (parse > 0) std::printf("readableMarkdown / setMarkdown: %.2f\n", humanize / parse);
  if (shown > 0)
    std::printf("readableMarkdown / (setMarkdown + layout at 600 px): %.2f\n", humanize / shown);
  benchmark::Shutdown();
  return 0;
}

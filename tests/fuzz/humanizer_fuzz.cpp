// Links: core_text
//
// Every entry point of the text humaniser on arbitrary text: none may crash, read out of bounds
// or take more than linear time.

#include <cstddef>
#include <cstdint>

#include "core/text/markdown_links.h"
#include "core/text/readable_text.h"
#include "core/utils/clock.h"

namespace {

// Dates inside values are written in this zone; one with clock changes exercises more paths.
class ZoneClock final : public Clock {
 public:
  QDateTime now() const override {
    return QDateTime::fromSecsSinceEpoch(1772701620, QTimeZone::utc());
  }
  QTimeZone timeZone() const override { return zone_; }
  TimerHandle singleShot(Duration, std::function<void()>) override { return {}; }
  TimerHandle repeating(Duration, std::function<void()>) override { return {}; }

 private:
  QTimeZone zone_{"Europe/Berlin"};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const ZoneClock clock;
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

  readableText(text, &clock);
  readableTitle(text, &clock);
  readableLine(text, &clock);
  readableDetail(text, &clock);
  readableMarkdown(text, &clock);
  humanizeKey(text);
  isPlumbingKey(text);
  isReferenceKey(text);
  toolkitName(text);
  plainMarkdown(text);
  withPlainLinks(text);
  return 0;
}

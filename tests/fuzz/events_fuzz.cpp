// Links: feature_events
//
// The live event stream's reading path on arbitrary bytes: decoding, the frame parser (with a
// small cap, so skipping oversized frames is reached) and the event envelope. Nothing may crash,
// and the frames may not depend on how the text is cut into chunks.

#include <QStringDecoder>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/network/sse_parser.h"
#include "core/utils/json.h"
#include "features/events/domain/app_event.h"

namespace {

constexpr qsizetype kSmallCap = 256;

struct Parsed {
  QList<SseFrame> frames;
  int oversized = 0;
};

Parsed parseInChunks(const QString& text, const uint8_t* sizes, size_t sizeCount) {
  Parsed out;
  SseFrameParser parser([&out] { ++out.oversized; }, kSmallCap);
  qsizetype at = 0;
  for (size_t i = 0; at < text.size(); ++i) {
    const qsizetype n = sizeCount ? 1 + sizes[i % sizeCount] % 64 : text.size();
    out.frames += parser.add(QStringView(text).mid(at, n));
    at += n;
  }
  return out;
}

void readEnvelope(const SseFrame& frame) {
  try {
    const AppEvent event = AppEvent::fromFrameData(frame.data);
    if (!(AppEvent::fromJson(event.toJson()) == event)) std::abort();
    (void)event.toString();
  } catch (const FormatError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first bytes choose the chunk sizes; the rest is the stream.
  const size_t sizeCount = size > 0 ? std::min<size_t>(data[0] % 8, size - 1) : 0;
  const uint8_t* sizes = data + (size > 0 ? 1 : 0);
  const char* bytes = reinterpret_cast<const char*>(data) + (size > 0 ? 1 + sizeCount : 0);
  const qsizetype byteCount = qsizetype(size) - (size > 0 ? qsizetype(1 + sizeCount) : 0);
  if (byteCount < 0) return 0;
  const QByteArray stream(bytes, byteCount);

  // As the connection reads it: bytes as they come, decoded with state kept between chunks.
  {
    QStringDecoder decoder(QStringDecoder::Utf8);
    SseFrameParser parser({}, kSmallCap);
    for (qsizetype at = 0, i = 0; at < stream.size(); ++i) {
      const qsizetype n = sizeCount ? 1 + sizes[i % sizeCount] % 64 : stream.size();
      const QString text = decoder(stream.mid(at, n));
      at += n;
      if (decoder.hasError()) break;
      for (const SseFrame& frame : parser.add(text)) readEnvelope(frame);
    }
  }

  // The same text whole and in chunks gives the same frames and the same skipped ones.
  const QString text = QString::fromUtf8(stream);
  const Parsed whole = parseInChunks(text, nullptr, 0);
  const Parsed chunked = parseInChunks(text, sizes, sizeCount);
  if (whole.frames != chunked.frames || whole.oversized != chunked.oversized) std::abort();

  // Any bytes as the data of one event.
  readEnvelope(SseFrame{std::nullopt, text});
  return 0;
}

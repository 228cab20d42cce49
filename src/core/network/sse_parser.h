#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>

// One server-sent event as we keep it: the last `id` of its block and its data lines joined with
// a line feed.
struct SseFrame {
  std::optional<QString> id;
  QString data;

  bool operator==(const SseFrame&) const = default;
  QString toString() const;
};

// Cuts decoded stream text into frames. A frame ends at a blank line; CR LF counts as one line
// feed (also when the pair is split across chunks) and a lone CR is ordinary text. Each chunk is
// scanned once, so a frame that arrives in many small pieces costs no more than one piece.
class SseFrameParser {
 public:
  // A frame that never ends must not grow memory without bound.
  static constexpr qsizetype kMaxTail = 16 * 1024 * 1024;

  // onOversized runs for every frame longer than maxTail characters (its lines without the blank
  // line that ends it), as soon as it is known, whether it arrives whole or in pieces. That frame
  // is skipped up to its end and the frames after it are read as usual.
  explicit SseFrameParser(std::function<void()> onOversized = {}, qsizetype maxTail = kMaxTail);

  // The frames this chunk completes, in stream order.
  QList<SseFrame> add(QStringView chunk);

 private:
  void parseBlock(QStringView block, QList<SseFrame>& out) const;
  void skipOversized(QStringView chunk, QList<SseFrame>& out);

  std::function<void()> onOversized_;
  qsizetype maxTail_;
  QString tail_;
  // While an oversized frame is skipped only its line breaks matter.
  bool skipping_ = false;
  bool skippedLf_ = false;
  bool skippedCr_ = false;
};

#include "core/network/sse_parser.h"

QString SseFrame::toString() const {
  return QStringLiteral("SseFrame(id: ") + (id ? *id : QStringLiteral("null")) +
         QStringLiteral(", data: ") + data + QLatin1Char(')');
}

namespace {

// Where the next blank line ("\n\n") starts at or after `from`, or -1. Line feeds are looked for
// one at a time: a search for one character runs many times faster than one for two.
qsizetype blankLineAt(QStringView text, qsizetype from) {
  for (qsizetype lf; (lf = text.indexOf(QLatin1Char('\n'), from)) >= 0; from = lf + 1) {
    if (lf + 1 == text.size()) return -1;
    if (text[lf + 1] == QLatin1Char('\n')) return lf;
  }
  return -1;
}

}  // namespace

SseFrameParser::SseFrameParser(std::function<void()> onOversized, qsizetype maxTail)
    : onOversized_(std::move(onOversized)), maxTail_(maxTail) {}

QList<SseFrame> SseFrameParser::add(QStringView chunk) {
  QList<SseFrame> frames;
  if (chunk.isEmpty()) return frames;
  if (skipping_) {
    skipOversized(chunk, frames);
    return frames;
  }

  // A CR held at the end of the tail turns out to be half of a CR LF pair.
  if (tail_.endsWith(QLatin1Char('\r')) && chunk.front() == QLatin1Char('\n')) tail_.chop(1);
  const qsizetype appendedAt = tail_.size();
  tail_.append(chunk);
  // CR LF becomes LF in one pass over the new text only; a CR at its very end waits for the
  // next chunk.
  if (const qsizetype firstCr = tail_.indexOf(QLatin1Char('\r'), appendedAt); firstCr >= 0) {
    QChar* text = tail_.data();
    const qsizetype end = tail_.size();
    qsizetype out = firstCr;
    for (qsizetype in = firstCr; in < end; ++in) {
      if (text[in] == QLatin1Char('\r') && in + 1 < end && text[in + 1] == QLatin1Char('\n'))
        continue;
      text[out++] = text[in];
    }
    tail_.truncate(out);
  }

  // The old tail holds no blank line, so the search starts at its last character.
  qsizetype start = 0;
  qsizetype from = std::max<qsizetype>(appendedAt - 1, 0);
  for (qsizetype at; (at = blankLineAt(tail_, from)) >= 0; from = start) {
    if (at - start > maxTail_) {
      if (onOversized_) onOversized_();
    } else {
      parseBlock(QStringView(tail_).mid(start, at - start), frames);
    }
    start = at + 2;
  }
  if (start > 0) tail_.remove(0, start);

  // The tail may end in the first half of its blank line (LF, CR); past that it is too long.
  if (tail_.size() > maxTail_ + 2) {
    skipping_ = true;
    skippedCr_ = tail_.endsWith(QLatin1Char('\r'));
    const qsizetype last = tail_.size() - (skippedCr_ ? 2 : 1);
    skippedLf_ = last >= 0 && tail_.at(last) == QLatin1Char('\n');
    tail_.clear();
    tail_.squeeze();
    if (onOversized_) onOversized_();
  }
  return frames;
}

void SseFrameParser::skipOversized(QStringView chunk, QList<SseFrame>& out) {
  for (qsizetype i = 0; i < chunk.size(); ++i) {
    const QChar c = chunk.at(i);
    if (skippedCr_) {
      skippedCr_ = false;
      if (c != QLatin1Char('\n')) skippedLf_ = false;  // the CR was text
    }
    if (c == QLatin1Char('\r')) {
      skippedCr_ = true;
    } else if (c == QLatin1Char('\n')) {
      if (skippedLf_) {
        skipping_ = false;
        skippedLf_ = false;
        out.append(add(chunk.mid(i + 1)));
        return;
      }
      skippedLf_ = true;
    } else {
      skippedLf_ = false;
    }
  }
}

void SseFrameParser::parseBlock(QStringView block, QList<SseFrame>& out) const {
  std::optional<QString> id;
  QString data;
  bool hasData = false;
  for (QStringView line : block.tokenize(QLatin1Char('\n'))) {
    if (line.isEmpty() || line.front() == QLatin1Char(':')) continue;
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    const QStringView field = colon < 0 ? line : line.left(colon);
    QStringView value = colon < 0 ? QStringView() : line.mid(colon + 1);
    if (value.startsWith(QLatin1Char(' '))) value = value.mid(1);
    if (field == QLatin1String("data")) {
      if (hasData) data.append(QLatin1Char('\n'));
      data.append(value);
      hasData = true;
    } else if (field == QLatin1String("id")) {
      id = value.toString();
    }
  }
  if (!hasData) return;
  bool blank = true;
  for (QChar c : std::as_const(data)) {
    if (!c.isSpace()) {
      blank = false;
      break;
    }
  }
  if (blank) return;
  out.append(SseFrame{std::move(id), std::move(data)});
}

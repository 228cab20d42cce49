// Reading outside JSON text on arbitrary bytes: within the limits on what such text may hold,
// parseJsonOrNull judges every text as the JSON library's own parser does and reads the same
// value, down to the kind of every number and the order of every object's keys.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "../support/json_identical.h"
#include "core/utils/json.h"
#include "core/utils/json_limits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  const auto parsed = parseJsonOrNull(QByteArrayView(text, qsizetype(size)));

  // The outline of a text is checked as closely as the text: it reads exactly the texts read
  // whole, or too large to read whole.
  const QByteArrayView whole(text, qsizetype(size));
  const JsonReading reading = readJsonText(whole);
  if (reading.value.has_value() != parsed.has_value()) std::abort();
  for (const int depth : {0, 1, 2}) {
    const JsonReading outline = readJsonOutline(whole, depth);
    if (parsed && !outline.value) std::abort();
    if (outline.value && !parsed && !reading.tooLarge()) std::abort();
  }

  // A text this short holds fewer values than kMaxJsonValues and fewer members in an object than
  // kMaxJsonMembers; with no more brackets than kMaxJsonDepth it cannot nest deeper either.
  if (size >= 4 * size_t(kMaxJsonMembers)) return 0;
  int brackets = 0;
  for (size_t i = 0; i < size; ++i) brackets += text[i] == '[' || text[i] == '{';
  if (brackets > kMaxJsonDepth) return 0;

  // The library's parser ends the text at a NUL byte; JSON has no place for one.
  if (std::memchr(text, 0, size)) {
    if (parsed) std::abort();
    return 0;
  }
  const Json expected = Json::parse(text, text + size, nullptr, false);
  if (parsed.has_value() == expected.is_discarded()) std::abort();
  if (parsed && !identicalJson(*parsed, expected)) std::abort();
  return 0;
}

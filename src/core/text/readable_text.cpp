// The humaniser's entry points and the cleaning of prose lines.

#include "core/text/readable_text.h"

#include <QRegularExpression>

#include "core/text/humanizer_internal.h"

namespace {

// --- tool slugs ----------------------------------------------------------------------------

const QString& slug() {
  // Pattern source, not a compiled pattern, so that stripSlugs can build it into two larger ones.
  // A known service prefix needs one more part, any other capitalised word at least two:
  // "GMAIL_SEND" and "MAX_RETRY_COUNT" match, "MAX_RETRY" does not. A backtick on either side is
  // taken along.
  static const QString s = QStringLiteral(
      "`?(?:(?:GMAIL|GOOGLECALENDAR|GOOGLEDRIVE|GOOGLEDOCS|GOOGLESHEETS|GOOGLESLIDES|GOOGLETASKS|"
      "GOOGLEMEET|GOOGLEMAPS|GOOGLE_MAPS|GOOGLE|LINKEDIN|SLACK|NOTION|GITHUB|OUTLOOK|TWITTER|"
      "DISCORD|TRELLO|ASANA|JIRA|LINEAR|HUBSPOT|DROPBOX|ZOOM|CALENDLY|YOUTUBE|SPOTIFY|WHATSAPP|"
      "TELEGRAM|INSTAGRAM|FACEBOOK|REDDIT|COMPOSIO|ONEDRIVE|AIRTABLE|TODOIST|CLICKUP)"
      "(?:_[A-Z0-9]+)+|[A-Z][A-Z0-9]*(?:_[A-Z0-9]+){2,})`?");
  return s;
}

}  // namespace

// Where a pattern in this file differs from its plain form (possessive blanks, a guard in front)
// it matches the same text; the change only keeps long runs of blanks from costing quadratic
// time. The tests hold each against its plain form.

QString humanizer::stripSlugs(const QString& text) {
  if (!text.contains(u'_')) return text;  // every slug has one
  // Takes the parentheses along with the slug: "Sent (calling SLACK_SEND)" leaves "Sent ". It runs
  // first because "calling" is a lead word only here; the second pattern alone would leave
  // "(calling )".
  static const QRegularExpression slugInParens =
      jsRegex(QString::fromUtf16(uR"re(\(\s*+(?:(?:[Uu]sing|[Vv]ia|[Ww]ith|[Cc]alling)\s*+)?)re") +
              slug() + QString::fromUtf16(uR"re(\s*\))re"));
  // The guards on both sides leave slug-shaped parts of paths, query strings and file names alone,
  // such as "MAX_RETRY_COUNT.txt". The lead word and a following "tool" or "action" go too, so
  // "Done via SLACK_SEND tool." becomes "Done ." and is left for tidy to close up.
  static const QRegularExpression slugWithLead = jsRegex(
      QString::fromUtf16(
          uR"re((?:\b(?:[Uu]sing|[Vv]ia|[Ww]ith|[Rr]unning|[Rr]an|[Ee]xecuting|[Tt]he)\s++)?(?<![\w/=?&#.\-@]))re") +
      slug() + QString::fromUtf16(uR"re((?![\w\-@]|\.\w)(?:\s+(?:tool|action))?)re"));
  QString s = text;
  s.replace(slugInParens, QString());
  s.replace(slugWithLead, QString());
  return s;
}

namespace {

// --- ids -----------------------------------------------------------------------------------

// Two private-use characters that do not occur in `text`, to mark protected references.
std::pair<QChar, QChar> freeMarkers(const QString& text) {
  constexpr char16_t kFirst = 0xE000, kLast = 0xF8FF;
  std::vector<bool> used(kLast - kFirst + 1);
  for (QChar c : text)
    if (c.unicode() >= kFirst && c.unicode() <= kLast) used[c.unicode() - kFirst] = true;
  // Steps in pairs, so one used character rules out its partner too: a text holding U+E000 gets
  // U+E002 and U+E003. The bound keeps u + 1 inside `used`.
  for (char16_t u = kFirst; u < kLast; u += 2)
    if (!used[u - kFirst] && !used[u + 1 - kFirst]) return {QChar(u), QChar(char16_t(u + 1))};
  return {QChar(0xFDD0), QChar(0xFDD1)};  // noncharacters: no text should hold them
}

// Whether `text` holds `length` hex digits in a row.
bool hasHexRun(const QString& text, qsizetype length) {
  qsizetype run = 0;
  for (QChar c : text) {
    const char16_t u = c.unicode();
    const bool digit =
        (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
    run = digit ? run + 1 : 0;
    if (run >= length) return true;
  }
  return false;
}

}  // namespace

QString humanizer::stripIds(const QString& text, bool reference) {
  // Needs a listed prefix, then ten or more letters and digits with at least one of each:
  // "msg_01AbCdEfGhIj" goes, "msg_welcome" and "call_1234567890" stay. These are removed even when
  // `reference` is true.
  static const QRegularExpression internalId = jsRegex(
      uR"re((?<![\w/=?&#.\-@])(?:c|m|f|r|j|bt|rt|sk|pw|st|pl|ev|mem|ca|ac|msg|call|toolu)_(?=[A-Za-z0-9]*\d)(?=[A-Za-z0-9]*[A-Za-z])[A-Za-z0-9]{10,}+(?![\w\-@]|\.\w))re");
  static const QRegularExpression labelledReference = jsRegex(
      uR"re(\b(?:payment|order|booking|transaction|txn|reference|ref|pnr|utr|invoice|ticket|confirmation|tracking|receipt|awb)\b(?:\.?\s*+(?:id|no\.?|number|num|#))?\s*+[:#=]?\s*+[A-Za-z0-9][A-Za-z0-9_\-/]*)re",
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression uuid = jsRegex(
      uR"re((?<![\w/=?&#.\-@])[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}(?![\w\-@]|\.\w))re");
  // Both a digit and a letter from a to f are required, so a plain 16-digit number is kept.
  static const QRegularExpression hex = jsRegex(
      uR"re((?<![\w/=?&#.\-@])(?=[0-9a-f]*[a-f])(?=[0-9a-f]*\d)[0-9a-f]{16,}+(?![\w\-@]|\.\w))re");
  // Clears a label whose value was just removed, as in "Message ID: " at the end of the text.
  static const QRegularExpression danglingId =
      jsRegex(uR"re(\b(?:[A-Za-z]+[ _])?[Ii][Dd]s?\s*+[:=]\s*+(?=[,;·)]|$))re");

  QString s = text;
  if (s.contains(u'_')) s.replace(internalId, QString());
  // Setting references aside only ever keeps ids: with none to remove there is nothing to do.
  // Either kind of id starts with a run of at least 8 hex digits; most texts have none.
  if (!reference && hasHexRun(s, 8) && (uuid.match(s).hasMatch() || hex.match(s).hasMatch())) {
    // References people quote back (order numbers, PNRs) look like ids; set them aside first.
    QList<QRegularExpressionMatch> references;
    // The match positions refer to `s` as it is here, so `s` must not change until `marked` has
    // been put together.
    for (auto it = labelledReference.globalMatch(s); it.hasNext();) references.append(it.next());
    if (references.isEmpty()) {
      s.replace(uuid, QString());
      s.replace(hex, QString());
    } else {
      const auto [open, close] = freeMarkers(s);
      QString marked;
      qsizetype last = 0;
      for (qsizetype i = 0; i < references.size(); ++i) {
        marked += QStringView(s).mid(last, references[i].capturedStart() - last);
        // "Order 4f0c9a7be21d5c38 uses 9b1deb4d3b7d4bad" becomes marker, 0, marker, " uses
        // 9b1deb4d3b7d4bad". The index is made of digits only and matches neither id pattern, so
        // just the second id goes and the order number comes back below.
        marked += open + QString::number(i) + close;
        last = references[i].capturedEnd();
      }
      marked += QStringView(s).mid(last);
      marked.replace(uuid, QString());
      marked.replace(hex, QString());
      s.clear();
      for (qsizetype i = 0; i < marked.size(); ++i) {
        if (marked[i] == open) {
          const qsizetype end = marked.indexOf(close, i + 1);
          bool ok = false;
          const qsizetype index =
              end > i ? QStringView(marked).mid(i + 1, end - i - 1).toLongLong(&ok) : -1;
          // A marker character with no valid index behind it is copied as ordinary text, which
          // matters if the fallback pair does occur in the text.
          if (ok && index >= 0 && index < references.size()) {
            s += references[index].captured();
            i = end;
            continue;
          }
        }
        s += marked[i];
      }
    }
  }
  // Dangling labels are only cleared after a removal, so a line that simply ends in "ID:" keeps
  // it.
  if (s == text) return text;
  s.replace(danglingId, QString());
  return s;
}

// --- tidying -------------------------------------------------------------------------------

QString humanizer::tidy(const QString& text) {
  static const QRegularExpression emptyPairs = jsRegex(uR"re(\(\s*\)|\[\s*\]|\{\s*\}|""|“”|``)re");
  static const QRegularExpression spaceRuns = jsRegex(uR"re([ \t]{2,})re");
  static const QRegularExpression spaceBeforePunctuation = jsRegex(uR"re( +([,.;:!?)]))re");
  static const QRegularExpression spaceAfterParen = jsRegex(uR"re(\( +)re");
  static const QRegularExpression repeatedSeparators = jsRegex(uR"re((?<!\s)(?:\s*+·){2,}+\s*+)re");
  static const QRegularExpression leadingSeparators = jsRegex(uR"re(^[\s·:;,\-–—|]+)re");
  static const QRegularExpression trailingSeparators =
      jsRegex(uR"re((?<![\s·:;,\-–—|(])[\s·:;,\-–—|(]+$)re");
  QString s = text;
  // Removing an inner pair can empty the outer one: "([])" becomes "()" in the first pass and
  // vanishes in the second. Pairs nested three deep still leave the outermost.
  for (int pass = 0; pass < 2; ++pass) {
    s.replace(emptyPairs, QString());
    s.replace(spaceRuns, QStringLiteral(" "));
    s.replace(spaceBeforePunctuation, QStringLiteral("\\1"));
    s.replace(spaceAfterParen, QStringLiteral("("));
    s.replace(repeatedSeparators, QStringLiteral(" · "));
    s.replace(leadingSeparators, QString());
    s.replace(trailingSeparators, QString());
  }
  return trimmed(s);
}

// --- titles --------------------------------------------------------------------------------

// A trailing "(using X)", "(via X)" or "(with X)" right after another closing parenthesis
// becomes ") · X". Found from the end: the text can hold it only once.
QString humanizer::foldTrailingVia(const QString& s) {
  qsizetype end = s.size();
  while (end > 0 && isBlank(s[end - 1])) --end;
  if (end == 0 || s[end - 1] != u')') return s;
  const qsizetype close = end - 1;
  // Stops at the nearest parenthesis of either kind; a closing one means there are nested
  // parentheses, and the text stays as it is.
  qsizetype open = close - 1;
  while (open >= 0 && s[open] != u'(' && s[open] != u')') --open;
  if (open < 0 || s[open] != u'(') return s;
  qsizetype before = open;
  while (before > 0 && isBlank(s[before - 1])) --before;
  if (before == 0 || s[before - 1] != u')') return s;

  qsizetype p = open + 1;
  while (p < close && isBlank(s[p])) ++p;
  const QStringView rest = QStringView(s).mid(p, close - p);
  qsizetype wordLength = 0;
  for (QStringView word : {u"using", u"via", u"with"}) {
    if (rest.startsWith(word)) wordLength = word.size();
  }
  if (wordLength == 0) return s;
  p += wordLength;
  const qsizetype blanksStart = p;
  while (p < close && isBlank(s[p])) ++p;
  // The word must be followed by a blank, so "(viaduct)" is not read as "via".
  if (p == blanksStart) return s;
  qsizetype xEnd = close;
  while (xEnd > p && isBlank(s[xEnd - 1])) --xEnd;
  if (xEnd == p) {
    // Only blanks inside: the name is the last of them, when the word left one for itself.
    if (close - blanksStart < 2) return s;
    p = close - 1;
    xEnd = close;
  }
  // "Sent (2 files) (via Gmail)" becomes "Sent (2 files) · Gmail". Cutting just before the first
  // closing parenthesis and adding it back drops the blanks between the two pairs; blanks after
  // the last one are kept.
  return s.left(before - 1) + QStringLiteral(") · ") + s.mid(p, xEnd - p) + s.mid(end);
}

namespace humanizer {

namespace {

// --- readableDetail ------------------------------------------------------------------------

std::optional<ReadableRow> labelRow(const QString& rawLabel, const QString& rawValue,
                                    Context& ctx) {
  static const QRegularExpression quotes = jsRegex(uR"re(^["“]+|["”]+$)re");
  static const QRegularExpression identifier = jsRegex(uR"re(^[A-Za-z][A-Za-z0-9_]*$)re");
  static const QRegularExpression camelStep = jsRegex(uR"re([a-z][A-Z])re");
  QString label = rawLabel;
  label.replace(quotes, QString());
  // Quotes round the label mark the line as JSON, so its value is decoded as a scalar; otherwise
  // the value is cleaned as prose.
  const bool quoted = label != rawLabel;
  label = trimmed(label);
  if (label.isEmpty() || isPlumbingKey(label)) return std::nullopt;

  // Tells service keys from labels written for people: "due_date", "subject" and "dueDate" are
  // passed to humanizeKey, while "Subject" and "Total amount" are kept as written.
  const bool keyLike =
      identifier.match(label).hasMatch() &&
      (label.contains(u'_') || label == label.toLower() || camelStep.match(label).hasMatch());
  QString value = trimmed(rawValue);
  if (!quoted) {
    value = readableLine(value, isReferenceKey(label), ctx);
  } else {
    if (value.endsWith(u',')) value.chop(1);
    value = valueText(decodeScalar(value, ctx), &label, ctx);
  }
  if (value.isEmpty()) return std::nullopt;
  return ReadableRow{!keyLike && !quoted ? label : humanizeKey(label), value};
}

const QRegularExpression& tripleBreaks() {
  static const QRegularExpression re = jsRegex(u"\\n{3,}");
  return re;
}

// Blank parts go, and with them the blank lines of the text. Only breaks inside a part can still
// make a run of three.
QString joinParts(const QStringList& parts) {
  QStringList kept;
  for (const QString& p : parts)
    if (!isBlankText(p)) kept.append(p);
  QString out = kept.join(u'\n');
  out.replace(tripleBreaks(), QStringLiteral("\n\n"));
  return trimmed(out);
}

QString rowText(const ReadableRow& row) { return row.label + QStringLiteral(": ") + row.value; }

QString readableTextIn(const QString& text, Context& ctx) {
  if (text.isEmpty()) return text;
  QStringList parts;
  // Tracks whether any part differs. joinParts drops blank lines and outer blanks, so a text
  // without changes must be returned as it came rather than joined again.
  bool changed = false;
  for (auto& seg : segments(text, ctx)) {
    if (auto* json = std::get_if<JsonBlock>(&seg)) {
      std::optional<QString> message;
      // An object that carries an error is reduced to its message; its other fields are not shown.
      if (json->value.is_object()) message = errorMessage(json->value);
      parts.append(message ? readableLine(trimmed(*message), false, ctx)
                           : inlineDetail(jsonDetail(json->value, ctx)));
      changed = true;
    } else if (auto* broken = std::get_if<Broken>(&seg)) {
      parts.append(inlineDetail(lenientDetail(broken->lines, ctx)));
      changed = true;
    } else {
      const QString& line = std::get<Prose>(seg).line;
      if (isBlankText(line)) {
        parts.append(line);
        continue;
      }
      // Tried before readableLine because it recognises the remains of JSON. A fragment with
      // neither row nor text still counts as a change: the line is dropped.
      auto f = fragment(trimmed(line), ctx);
      if (!f) {
        QString r = readableLine(line, false, ctx);
        if (r != line) changed = true;
        parts.append(std::move(r));
        continue;
      }
      if (f->row) parts.append(rowText(*f->row));
      if (!f->text.isEmpty()) parts.append(f->text);
      changed = true;
    }
  }
  if (!changed) return text;
  return joinParts(parts);
}

}  // namespace

QString readableLine(const QString& text, bool reference, Context& ctx) {
  // JSON is replaced first so that the text it yields also loses its slugs and ids.
  const QString s1 = replaceInlineJson(text, ctx);
  const QString s2 = stripSlugs(s1);
  const QString s3 = stripIds(s2, reference);
  // Without a removal the line skips tidy, so its own spacing, dashes and list markers survive.
  if (s3 == text) return text;
  const QString s4 = tidy(s3);
  if (garbagePattern().match(s4).hasMatch() || quotedKeyPattern().match(s4).hasMatch())
    return QString();
  return s4;
}

namespace {

ReadableDetail detailIn(const QString& text, const Clock* clock) {
  // A blank must follow the first colon, so "10:30 standup" and web addresses stay whole, while
  // "Note: at 10:30" gives "Note" and "at 10:30".
  static const QRegularExpression labelLine = jsRegex(uR"re(^\s*([^:\n]{1,32}):\s++(.+)$)re");
  Context ctx(clock, text.size());
  ReadableDetail detail;
  for (auto& seg : segments(text, ctx)) {
    if (auto* json = std::get_if<JsonBlock>(&seg)) {
      const auto d = jsonDetail(json->value, ctx);
      detail.lines += d.lines;
      detail.rows += d.rows;
    } else if (auto* broken = std::get_if<Broken>(&seg)) {
      const auto d = lenientDetail(broken->lines, ctx);
      detail.lines += d.lines;
      detail.rows += d.rows;
    } else {
      const QString line = trimmed(std::get<Prose>(seg).line);
      if (line.isEmpty()) continue;
      // From strict to loose: JSON remains, then "Label: value", then prose. A labelled line whose
      // label is hidden ends in the second branch, so it is dropped and not shown as prose
      // instead.
      if (auto f = fragment(line, ctx)) {
        if (f->row) detail.rows.append(*f->row);
        if (!f->text.isEmpty()) detail.lines.append(f->text);
      } else if (const auto m = labelLine.match(line); m.hasMatch()) {
        if (auto row = labelRow(trimmed(m.captured(1)), trimmedRight(m.captured(2)), ctx))
          detail.rows.append(*row);
      } else if (QString r = readableLine(line, false, ctx); !r.isEmpty()) {
        detail.lines.append(r);
      }
    }
  }
  return detail;
}

QString markdownIn(const QString& text, const Clock* clock) {
  // Only a line holding nothing but the fence and one language word counts; further text after the
  // language keeps it from opening a block.
  static const QRegularExpression fence = jsRegex(uR"re(^\s*+(```+|~~~+)\s*+([\w+\-]*+)\s*+$)re");
  if (text.isEmpty()) return text;
  Context ctx(clock, text.size());
  const QStringList lines = text.split(u'\n');
  QStringList out;
  bool changed = false;
  auto addBlock = [&](const QString& markdown) {
    if (markdown.isEmpty()) return;
    out << QString() << markdown << QString();
  };

  qsizetype i = 0;
  while (i < lines.size()) {
    const QString& line = lines[i];
    if (const auto m = fence.match(line); m.hasMatch()) {
      const QString marker = m.captured(1);
      const QString language = m.captured(2).toLower();
      qsizetype close = -1;
      for (qsizetype j = i + 1; j < lines.size(); ++j) {
        // The closing line must start with the full opening marker, so three backticks do not
        // close a block opened with four. Without a closing line the block takes in the rest of
        // the text.
        if (trimmed(lines[j]).startsWith(marker)) {
          close = j;
          break;
        }
      }
      const qsizetype bodyEnd = close >= 0 ? close : lines.size();
      const qsizetype next = close >= 0 ? close + 1 : lines.size();
      const QStringList body = lines.mid(i + 1, bodyEnd - i - 1);
      QString first;
      for (const QString& b : body) {
        if (!isBlankText(b)) {
          first = b;
          break;
        }
      }
      const bool jsonLanguage = language == u"json" || language == u"jsonc" || language == u"json5";
      // A block tagged with a language other than JSON is copied even if it looks like JSON; an
      // untagged one is copied unless its first non-blank line opens JSON.
      bool copy = !jsonLanguage && (!language.isEmpty() || !opensJson(first));
      QString markdown;
      if (!copy) {
        // If this yields no object or array, a block tagged as JSON is read line by line, while an
        // untagged one was only a guess and is copied.
        if (auto value = decodeLenient(body.join(u'\n'), ctx); value && value->is_structured())
          markdown = markdownGroups(jsonGroups(*value, ctx));
        else if (!language.isEmpty())
          markdown = markdownGroups({lenientDetail(body, ctx)});
        else
          copy = true;
      }
      if (copy) {
        out += lines.mid(i, next - i);
      } else {
        addBlock(markdown);
        changed = true;
      }
      i = next;
      continue;
    }

    // JSON outside fences. If it cannot be decoded, control falls through and the line is treated
    // on its own.
    if (opensJson(line)) {
      const BlockEnd end = blockEnd(lines, i, ctx);
      if (end.isBlock) {
        auto value = decodeLenient(lines.mid(i, end.end - i).join(u'\n'), ctx);
        if (value && value->is_structured()) {
          addBlock(markdownGroups(jsonGroups(*value, ctx)));
          changed = true;
          i = end.end;
          continue;
        }
      }
    }

    const QString t = trimmed(line);
    // A key line becomes a bullet, or disappears when its key is hidden or has no value.
    if (keyedFragmentPattern().match(t).hasMatch()) {
      if (auto f = fragment(t, ctx); f && f->row) {
        out.append(QStringLiteral("- **") + escapeMarkdown(f->row->label) + QStringLiteral(":** ") +
                   escapeMarkdown(collapseBlanks(f->row->value)));
      }
      changed = true;
    } else if (t.isEmpty() || !garbagePattern().match(t).hasMatch()) {
      // Takes the untrimmed line, so the indentation of nested lists survives when nothing is
      // removed.
      QString r = readableLine(line, false, ctx);
      if (r != line) changed = true;
      out.append(std::move(r));
    } else {
      changed = true;
    }
    ++i;
  }
  if (!changed) return text;
  QString result = out.join(u'\n');
  result.replace(tripleBreaks(), QStringLiteral("\n\n"));
  return trimmed(result);
}

}  // namespace

}  // namespace humanizer

QString readableText(const QString& text, const Clock* clock) {
  humanizer::Context ctx(clock, text.size());
  return humanizer::readableTextIn(text, ctx);
}

QString readableTitle(const QString& text, const Clock* clock) {
  humanizer::Context ctx(clock, text.size());
  const QString t = humanizer::readableTextIn(text, ctx);
  if (t.isEmpty()) return t;
  QString r = t;
  if (r.contains(u'\n')) {
    QStringList pieces;
    // Blank lines leave no empty piece between the dots: "Done", a blank line and "To: team"
    // become "Done · To: team".
    for (const QString& piece : r.split(u'\n')) {
      QString p = humanizer::trimmed(piece);
      if (!p.isEmpty()) pieces.append(std::move(p));
    }
    r = pieces.join(u" · ");
  }
  r = humanizer::foldTrailingVia(r);
  if (r == text) return text;
  return humanizer::trimmed(r);
}

QString readableLine(const QString& text, const Clock* clock) {
  humanizer::Context ctx(clock, text.size());
  return humanizer::readableLine(text, false, ctx);
}

ReadableDetail readableDetail(const QString& text, const Clock* clock) {
  return humanizer::detailIn(text, clock);
}

QString readableMarkdown(const QString& text, const Clock* clock) {
  return humanizer::markdownIn(text, clock);
}

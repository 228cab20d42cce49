// The humaniser against hostile and random input: it must answer quickly, and the patterns that
// were reshaped to stay linear must match exactly what the plain patterns match.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <random>

#include "core/text/humanizer_internal.h"
#include "core/text/markdown_links.h"
#include "cpu_time.h"
#include "text_printers.h"

using humanizer::jsRegex;

namespace {

// Adds whole pieces, so the result may run past totalLength: a piece of three characters asked for
// five gives six. The piece must not be empty, or the loop would not end.
QString repeat(const QString& piece, qsizetype totalLength) {
  QString out;
  // One piece more than asked for leaves room for that overrun without a second allocation.
  out.reserve(totalLength + piece.size());
  while (out.size() < totalLength) out += piece;
  return out;
}

struct HumanizerCase {
  // Printed when a case fails, since the text itself is far too long to show.
  const char* name;
  QString text;
};

// Each hostile shape at about `k100` characters.
std::vector<HumanizerCase> hostileInputs(qsizetype k100) {
  // A blank outside ASCII. Several shapes are built from it so that long runs of blanks are not
  // only plain spaces.
  const QString nbsp(QChar(0xA0));
  return {
      {"nested brackets", QString(k100 / 2, '[') + QString(k100 / 2, ']')},
      {"nested objects", repeat("{\"a\":", k100 / 2) + "1" + QString(k100 / 10, '}')},
      {"unclosed objects", repeat("[{", k100)},
      {"unclosed objects by line", repeat("[{\n", k100) + QString(200, ']') + " x"},
      {"mismatched lines", repeat("{\"a\": [\n", k100) + "}"},
      {"no spaces", QString(k100, 'a')},
      {"no spaces capitals", repeat("GMAIL_SEND", k100)},
      {"no spaces hex", repeat("0123456789abcdef", k100)},
      {"slug parts", repeat("A_", k100)},
      {"id-like", "c_" + repeat("a1", k100)},
      {"blank run", "a" + repeat(nbsp, k100) + "b"},
      {"line breaks", "a" + QString(k100, '\n') + "b"},
      {"separators", "a" + repeat(" ·", k100) + "b"},
      {"dashes", "x" + QString(k100, '-') + "y"},
      {"escapes in a string", "\"k\": \"" + repeat("\\a", k100)},
      {"escaped quotes", "\"" + repeat("\\\"", k100)},
      {"link openings", repeat("[a](", k100)},
      {"link closes", repeat("](", k100)},
      {"open brackets", QString(k100, '[')},
      {"bold openers", "**" + QString(k100, 'x')},
      {"backticks", QString(k100, '`')},
      {"via with blanks", "(done) (using" + repeat(nbsp, k100) + "x"},
      {"reference with blanks", "order" + QString(k100, ' ') + "."},
      {"dangling id with blanks", "id:" + QString(k100, ' ') + "x"},
      {"keyed with blanks", "\"key\"" + repeat(nbsp, k100) + "x"},
      {"fence with blanks", "```" + repeat(nbsp, k100) + "x"},
      {"quoted keys", repeat("{\"k\": ", k100)},
      {"inline objects", repeat("{\"a\": 1} ", k100)},
      {"deep error", repeat("{\"error\": ", k100) + "\"x\"" + QString(k100 / 10, '}')},
      {"private use", repeat(QString(QChar(0xE000)) + "0" + QChar(0xE001) + " order 5 ", k100)},
  };
}

// Throws the results away, because only the time taken and coming back at all matter here. A
// reading function is covered by the hostile inputs only if it is called in this list.
void readAllWays(const QString& text) {
  readableText(text);
  readableTitle(text);
  readableLine(text);
  readableDetail(text);
  readableMarkdown(text);
  plainMarkdown(text);
  withPlainLinks(text);
  humanizeKey(text);
  isPlumbingKey(text);
  toolkitName(text);
}

TEST(HumanizerRobustness, HostileInputsFinishQuickly) {
  // Quadratic behaviour on 100 KB takes minutes; linear takes milliseconds. Measured in this
  // thread's processor time, which a loaded machine does not stretch. A limit and not a growth
  // rate: on a busy machine a short text whose work fits the processor's caches, against a long one
  // that does not, grows several times faster than its length however linear the code.
  constexpr auto kLimit = inThisBuild(std::chrono::seconds(1));
  // Gives 102400 as the size, though a shape that joins several parts can come out longer or
  // shorter.
  for (const auto& c : hostileInputs(100 * 1024)) {
    // One limit covers all ten readings of a text together, not each of them alone.
    const auto took = cpuTimeOf([&] { readAllWays(c.text); });
    EXPECT_LT(took, kLimit) << c.name << " took "
                            << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                            << " ms";
  }
}

TEST(HumanizerRobustness, DeepJsonReadsWithoutExhaustingTheStack) {
  // A reader that called itself once for each bracket would go 100000 calls deep here. The lists
  // hold no value, so the right answer is empty text.
  const QString deepList = QString(100000, '[') + QString(100000, ']');
  EXPECT_EQ(readableText(deepList), "");
  const QString deepObject =
      QString("{\"title\": ").repeated(20000) + "\"x\"" + QString(20000, '}');
  // Far below the top the nesting is cut off, so nothing readable is left.
  EXPECT_EQ(readableText(deepObject), "");
  // Three levels are well within the cut, so the value is found. The label comes from the outer
  // key, and the two inner "name" keys add nothing to it.
  const QString shallow = "{\"title\": {\"name\": {\"name\": \"x\"}}}";
  EXPECT_EQ(readableText(shallow), "Title: x");
}

TEST(HumanizerRobustness, LongStringsStillMatchTheLinePatterns) {
  // A pattern that gave up on a long subject (a stack limit in the engine) would drop the row.
  const QString quotes = repeat("\\\"", 200000);
  // The value is 100000 escaped quotes, followed by the comma that a line cut out of JSON often
  // ends with. The line must still split into key and value, with each \" read as a plain quote.
  const ReadableDetail keyed = readableDetail("\"note\": \"" + quotes + "\",");
  ASSERT_EQ(keyed.rows.size(), 1);
  EXPECT_EQ(keyed.rows[0].label, "Note");
  EXPECT_TRUE(keyed.rows[0].value.startsWith("\"\"\""));
  // Without a key the same string becomes a line and not a row, and the ellipsis at its end shows
  // that it was shortened.
  const ReadableDetail bare = readableDetail("\"" + quotes + "\"");
  ASSERT_EQ(bare.lines.size(), 1);
  EXPECT_TRUE(bare.lines[0].endsWith(QChar(0x2026)));
}

TEST(HumanizerRobustness, PrivateUseTextSurvivesReferenceProtection) {
  // The markers that set references aside must not be confused with the text's own characters.
  const QString text = QString(QChar(0xE000)) + "0" + QChar(0xE001) +
                       " order 5f3a9c0d2e1b4a7c and " + "5f3a9c0d2e1b4a7c9e8d";
  // The opening characters have the very form of a marker and must come back as they were. The 16
  // hex digits after "order" stay because the label makes them a reference, while the 20 bare ones
  // at the end go, along with the blank before them.
  EXPECT_EQ(readableLine(text),
            QString(QChar(0xE000)) + "0" + QChar(0xE001) + " order 5f3a9c0d2e1b4a7c and");
}

// --- the reshaped patterns against the plain ones --------------------------------------------

QString randomText(std::mt19937& rng, const QStringList& alphabet, int maxTokens) {
  // Counts tokens and not characters, and both ends are included, so empty texts are tried too.
  std::uniform_int_distribution<int> count(0, maxTokens);
  // The upper end can be drawn as well, hence the minus one. The alphabet must hold at least one
  // token.
  std::uniform_int_distribution<qsizetype> pick(0, alphabet.size() - 1);
  QString out;
  for (int n = count(rng); n > 0; --n) out += alphabet[pick(rng)];
  return out;
}

// Takes two functions that should agree and feeds both the same random texts. Alphabets made of
// the pieces the patterns look for bring matches and near matches far more often than random
// letters would.
void compareOnRandomText(const char* what, const QStringList& alphabet,
                         const std::function<QString(const QString&)>& ours,
                         const std::function<QString(const QString&)>& plain) {
  // A fixed seed draws the same texts on each run with the same standard library, so a reported
  // difference can be found again.
  std::mt19937 rng(20260305);
  int differences = 0;
  // Stops after five differences, since one wrong pattern could otherwise report thousands.
  for (int i = 0; i < 20000 && differences < 5; ++i) {
    const QString text = randomText(rng, alphabet, 14);
    const QString a = ours(text), b = plain(text);
    if (a != b) {
      ++differences;
      ADD_FAILURE() << what << " differs on \"" << text.toStdString() << "\": ours \""
                    << a.toStdString() << "\", plain \"" << b.toStdString() << '"';
    }
  }
}

const QString kNbsp(QChar(0xA0));

TEST(HumanizerPatterns, TidyMatchesThePlainRules) {
  // The order counts. "a ( ) ." loses its empty pair first and becomes "a  .", then the two blanks
  // become one, and then the blank before the full stop goes, which leaves "a.".
  const QRegularExpression rules[] = {jsRegex(uR"re(\(\s*\)|\[\s*\]|\{\s*\}|""|“”|``)re"),
                                      jsRegex(uR"re([ \t]{2,})re"),
                                      jsRegex(uR"re( +([,.;:!?)]))re"),
                                      jsRegex(uR"re(\( +)re"),
                                      jsRegex(uR"re((\s*·\s*){2,})re"),
                                      jsRegex(uR"re(^[\s·:;,\-–—|]+)re"),
                                      jsRegex(uR"re([\s·:;,\-–—|(]+$)re")};
  // Paired with the rules by position; a rule added above needs its entry here and a higher count
  // in the loop below.
  const QString replacements[] = {"", " ", "\\1", "(", " · ", "", ""};
  auto plain = [&](const QString& text) {
    QString s = text;
    // The second pass catches what the first one uncovers: "([])" becomes "()" and then nothing.
    // Two passes are also the limit, so "({[]})" ends as "()" and tidy has to stop at the same
    // point.
    for (int pass = 0; pass < 2; ++pass)
      for (int r = 0; r < 7; ++r) s.replace(rules[r], replacements[r]);
    return humanizer::trimmed(s);
  };
  compareOnRandomText("tidy",
                      {" ", "  ", "\t", kNbsp, "\n", "·",  ":", ";", ",", "-", "–",  "—", "|", "(",
                       ")", "[",  "]",  "{",   "}",  "\"", "“", "”", "`", "a", "bc", ".", "!"},
                      humanizer::tidy, plain);
}

TEST(HumanizerPatterns, SlugRemovalMatchesThePlainPatterns) {
  // Two kinds of name match: a known prefix with at least one more part, as in GMAIL_SEND, or any
  // capital word with at least two more, as in A_SEND_1. A_SEND has only one further part and
  // stays.
  const QString slug =
      "`?(?:(?:GMAIL|GOOGLECALENDAR|GOOGLE_MAPS|GOOGLE|SLACK)(?:_[A-Z0-9]+)+|[A-Z][A-Z0-9]*(?:_[A-"
      "Z0-9]+){2,})`?";
  const QRegularExpression inParens = jsRegex(
      QStringLiteral(R"(\(\s*(?:[Uu]sing|[Vv]ia|[Ww]ith|[Cc]alling)?\s*)") + slug + R"(\s*\))");
  // Takes the lead word before the name and a "tool" or "action" after it. The checks on both
  // sides leave a name alone inside a path or a longer word, so /GMAIL_SEND stays.
  const QRegularExpression withLead = jsRegex(
      QStringLiteral(
          R"((?:\b(?:[Uu]sing|[Vv]ia|[Ww]ith|[Rr]unning|[Rr]an|[Ee]xecuting|[Tt]he)\s+)?(?<![\w/=?&#.\-@]))") +
      slug + R"((?![\w\-@]|\.\w)(?:\s+(?:tool|action))?)");
  auto plain = [&](const QString& text) {
    QString s = text;
    // Runs first so that "(using GMAIL_SEND)" goes as a whole; the other pattern would take only
    // the inside and leave "()".
    s.replace(inParens, QString());
    s.replace(withLead, QString());
    return s;
  };
  compareOnRandomText(
      "slugs", {"GMAIL", "GOOGLE", "_",   "SEND",  "A",       "1", "(", ")", " ", "  ", kNbsp,
                "using", "Via",    "the", " tool", " action", "`", "/", ".", "x", "-",  "@"},
      humanizer::stripSlugs, plain);
}

TEST(HumanizerPatterns, IdRemovalMatchesThePlainPatterns) {
  // Needs ten or more letters and digits after the underscore, with at least one of each.
  // msg_8fK2mQ9xLp3 has eleven and goes.
  const QRegularExpression internalId = jsRegex(
      uR"re((?<![\w/=?&#.\-@])(?:c|m|f|r|j|bt|rt|sk|pw|st|pl|ev|mem|ca|ac|msg|call|toolu)_(?=[A-Za-z0-9]*\d)(?=[A-Za-z0-9]*[A-Za-z])[A-Za-z0-9]{10,}(?![\w\-@]|\.\w))re");
  const QRegularExpression labelled = jsRegex(
      uR"re(\b(?:payment|order|booking|transaction|txn|reference|ref|pnr|utr|invoice|ticket|confirmation|tracking|receipt|awb)\b(?:\.?\s*(?:id|no\.?|number|num|#))?\s*[:#=]?\s*[A-Za-z0-9][A-Za-z0-9_\-/]*)re",
      QRegularExpression::CaseInsensitiveOption);
  const QRegularExpression uuid = jsRegex(
      uR"re((?<![\w/=?&#.\-@])[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}(?![\w\-@]|\.\w))re");
  // Wants at least one letter and one digit, so a number of sixteen digits is not taken for an id.
  const QRegularExpression hex = jsRegex(
      uR"re((?<![\w/=?&#.\-@])(?=[0-9a-f]*[a-f])(?=[0-9a-f]*\d)[0-9a-f]{16,}(?![\w\-@]|\.\w))re");
  const QRegularExpression kept = jsRegex(u"\uE000(\\d+)\uE001");
  const QRegularExpression dangling =
      jsRegex(uR"re(\b(?:[A-Za-z]+[ _])?[Ii][Dd]s?\s*[:=]\s*(?=[,;·)]|$))re");
  // Works in four steps: remove internal ids, set labelled references aside behind numbered
  // markers, remove the bare ids that are left, and put the references back. The steps are written
  // out plainly, as the measure for stripIds.
  auto plain = [&](const QString& text) {
    QString s = text;
    // Comes before the references are set aside, so a label does not protect an internal id:
    // "order c_8fK2mQ9xLp3" becomes "order ".
    s.replace(internalId, QString());
    QStringList refs;
    QString marked;
    qsizetype last = 0;
    for (auto it = labelled.globalMatch(s); it.hasNext();) {
      const auto m = it.next();
      // The marker carries the position the reference is about to take in refs. "order
      // 5f3a9c0d2e1b4a7c" is stored at 0, and the hex pattern then sees only a marker around that
      // 0.
      marked += s.mid(last, m.capturedStart() - last) + QChar(0xE000) +
                QString::number(refs.size()) + QChar(0xE001);
      refs.append(m.captured());
      last = m.capturedEnd();
    }
    marked += s.mid(last);
    marked.replace(uuid, QString());
    marked.replace(hex, QString());
    QString back;
    last = 0;
    for (auto it = kept.globalMatch(marked); it.hasNext();) {
      const auto m = it.next();
      // The alphabet has no private use characters, so each number found here was written by the
      // loop above and is a valid position in refs.
      back += marked.mid(last, m.capturedStart() - last) + refs[m.captured(1).toInt()];
      last = m.capturedEnd();
    }
    back += marked.mid(last);
    // A label left empty is removed only when an id has gone. "ID: c_8fK2mQ9xLp3" ends up empty,
    // but a text that is just "ID:" comes back unchanged.
    if (back == text) return text;
    back.replace(dangling, QString());
    return back;
  };
  compareOnRandomText(
      "ids",
      {"c_",
       "msg_",
       "8fK2mQ9xLp3",
       "5f3a9c0d2e1b4a7c",
       "123e4567-e89b-12d3-a456-426614174000",
       "order",
       "Ref",
       " ",
       "  ",
       kNbsp,
       "ID",
       ":",
       "#",
       "=",
       ",",
       "id",
       ";",
       "·",
       ")",
       ".",
       "-",
       "a",
       "1",
       "/",
       "No."},
      [](const QString& t) { return humanizer::stripIds(t, false); }, plain);
}

TEST(HumanizerPatterns, TrailingViaMatchesThePlainPattern) {
  const QRegularExpression via =
      jsRegex(uR"re(\)\s*\(\s*(?:using|via|with)\s+([^()]+?)\s*\)\s*$)re");
  auto plain = [&](const QString& text) {
    QString s = text;
    const auto m = via.match(s);
    // The pattern is tied to the end of the text, so one match is enough. "(done) (using x)"
    // becomes "(done) · x"; without a closing bracket before the last group nothing changes.
    if (m.hasMatch()) s.replace(m.capturedStart(), m.capturedLength(), ") · " + m.captured(1));
    return s;
  };
  // "usingx" is there to show that a blank must follow the word before it counts as a lead.
  compareOnRandomText("via",
                      {")", "(", " ", " ", kNbsp, "\n", "using", "via", "with", "usingx", "x", "y"},
                      humanizer::foldTrailingVia, plain);
}

TEST(HumanizerPatterns, PlainLinksMatchTheLinkPattern) {
  auto plain = [](const QString& text) {
    QString s = text;
    s.replace(markdownLink(), QStringLiteral("\\1"));
    return s;
  };
  // The joined pieces "](", "[a]" and "(b)" make whole links likely within fourteen tokens, while
  // the single brackets give broken and nested ones.
  compareOnRandomText("links", {"[", "]", "(", ")", "](", "a", " ", "\n", kNbsp, "[a]", "(b)"},
                      withPlainLinks, plain);
}

TEST(HumanizerPatterns, ReshapedLinePatternsMatchThePlainOnes) {
  struct Pair {
    const char* what;
    QRegularExpression plain;
    // A pointer, because one of the patterns belongs to the humaniser. The two local ones are
    // declared before the table and outlive it.
    const QRegularExpression* ours;
    QStringList alphabet;
    // Groups count from 1, so 0 means that no group is trimmed.
    int rightTrimmedGroup;  // ours leaves trailing blanks in this group to the caller
  };
  // Possessive repeats such as \s*+ give nothing back once matched, so a failed match does not try
  // each way of sharing out a run of blanks.
  const QRegularExpression oursFence = jsRegex(uR"re(^\s*+(```+|~~~+)\s*+([\w+\-]*+)\s*+$)re");
  // Group 2 runs to the end of the line, where the plain pattern stops before trailing blanks.
  // That is why this pair names group 2 for trimming.
  const QRegularExpression oursLabel = jsRegex(uR"re(^\s*([^:\n]{1,32}):\s++(.+)$)re");
  const Pair pairs[] = {
      {"keyed fragment",
       jsRegex(
           uR"re(^"([^"\\]{1,48})"\s*(?::\s*(.*?)|\s+((?:"(?:[^"\\]|\\.)*"|\[|\{|-?\d[\d.]*|true|false|null)\s*,?))$)re"),
       &humanizer::keyedFragmentPattern(),
       {"\"", "k", ":", " ", kNbsp, "\\", "1", ".", "-", "[", "{", "true", ",", "x", "\r"},
       0},
      {"fence",
       jsRegex(uR"re(^\s*(```+|~~~+)\s*([\w+\-]*)\s*$)re"),
       &oursFence,
       {"```", "`", "~~~", " ", kNbsp, "json", "+", "-", "x y"},
       0},
      {"label line",
       jsRegex(uR"re(^\s*([^:\n]{1,32}):\s+(.+?)\s*$)re"),
       &oursLabel,
       {"Label", ":", " ", kNbsp, "x", "\r", "\u2028", "value"},
       2},
  };
  for (const auto& p : pairs) {
    // Each pair starts from the same seed, so adding or moving a pair does not change the lines
    // the others are tried on.
    std::mt19937 rng(7);
    int differences = 0;
    for (int i = 0; i < 20000 && differences < 5; ++i) {
      // Lines reach these patterns trimmed.
      const QString line = humanizer::trimmed(randomText(rng, p.alphabet, 12));
      const auto a = p.ours->match(line), b = p.plain.match(line);
      bool same = a.hasMatch() == b.hasMatch();
      // Groups are compared by number, so a reshaped pattern must keep the numbering of the plain
      // one.
      for (int g = 1; same && g <= p.plain.captureCount(); ++g) {
        const QString ours =
            g == p.rightTrimmedGroup ? humanizer::trimmedRight(a.captured(g)) : a.captured(g);
        // An unset group and an empty one both read as empty text, so hasCaptured is compared too.
        // For "k": with nothing after the colon, the keyed pattern sets group 2 to empty and
        // leaves group 3 unset.
        same = a.hasCaptured(g) == b.hasCaptured(g) && ours == b.captured(g);
      }
      if (!same) {
        ++differences;
        ADD_FAILURE() << p.what << " differs on \"" << line.toStdString() << '"';
      }
    }
  }
}

}  // namespace

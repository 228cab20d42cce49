/*
 * Pins down how JSON text is parsed, refused and turned into typed values. The parsing tests hold
 * the parser against the JSON library's own, then push nesting, value and member counts just past
 * their limits and check the reason given for the refusal. The outline tests do the same for a
 * reading that builds the upper levels and merely checks what lies below. The reader tests look up
 * a key in a parsed value and compare the result, with fallbacks chosen so that they can be told
 * from a value really read.
 */
#include "core/utils/json.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "core/utils/json_limits.h"
#include "cpu_time.h"
#include "json_identical.h"

namespace {

// Passed in explicitly, so that texts without an offset mean the same instants whatever zone the
// machine is set to.
const QTimeZone kBerlin("Europe/Berlin");

// Why readJsonText refuses a text; none when it reads it.
std::optional<JsonRefusal> refusalOf(const QByteArray& text) {
  // The refusal is looked at only when there is no value, so an accepted text gives none whatever
  // that field holds.
  const JsonReading reading = readJsonText(text);
  if (reading.value) return std::nullopt;
  return reading.refusal;
}

TEST(JsonReaders, AsJsonAcceptsObjectsAndNamesTheTypeOfAnythingElse) {
  const Json object = Json::parse(R"({"b": 1, "a": 2})");
  // Comparing addresses shows that the object itself comes back by reference and not a copy of it.
  EXPECT_EQ(&asJson(object), &object);
  EXPECT_EQ(asJson(Json::parse(R"({"x": 1})"))["x"], 1);

  struct Case {
    Json value;
    const char* message;
  };
  const Case cases[] = {
      {Json::array({1, 2}), "Expected a JSON object, got array"},
      {Json("text"), "Expected a JSON object, got string"},
      {Json(3), "Expected a JSON object, got number"},
      {Json(nullptr), "Expected a JSON object, got null"},
  };
  for (const auto& c : cases) {
    // Getting past the call means nothing was thrown, which is recorded as a failure without
    // ending the loop, so the other types are still tried.
    try {
      asJson(c.value);
      ADD_FAILURE() << "no error for " << c.value.dump();
    } catch (const FormatError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(JsonReaders, AsJsonListKeepsOnlyObjectsInOrder) {
  // The number, the string, the null and the inner list are dropped without an error, and the two
  // objects keep their order.
  const auto list = asJsonList(Json::parse(R"([1, {"n": 1}, "x", {"n": 2}, null, [3]])"));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["n"], 1);
  EXPECT_EQ(list[1]["n"], 2);
  // An object holding a list is not unwrapped here; that is left to itemsOf.
  EXPECT_TRUE(asJsonList(Json::parse(R"({"items": [{"n": 1}]})")).empty());
}

TEST(JsonReaders, ItemsOfReadsOnlyTheListEnvelope) {
  // The envelope's elements are filtered as well: the 2 is dropped and one object remains.
  EXPECT_EQ(itemsOf(Json::parse(R"({"items": [{"n": 1}, 2]})")).size(), 1u);
  EXPECT_TRUE(itemsOf(Json::parse(R"([{"n": 1}])")).empty());
  EXPECT_TRUE(itemsOf(Json::parse(R"({"items": {"n": 1}})")).empty());
  EXPECT_TRUE(itemsOf(Json::parse(R"({"other": []})")).empty());
}

TEST(JsonReaders, ItemsOfATemporaryMovesTheItemsOut) {
  Json reply = Json::parse(R"({"items": [{"text": "a long enough text to live on the heap"}]})");
  // Characters stored on the heap keep their address when a string is moved and get a new one when
  // it is copied. A short text could sit inside the string object itself, and the address would
  // then change on a move too.
  const char* text = reply["items"][0]["text"].get_ref<const std::string&>().data();
  const auto items = itemsOf(std::move(reply));
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]["text"].get_ref<const std::string&>().data(), text);
}

// Every text is judged and read as the JSON library's own parser judges and reads it.
TEST(ParseJsonOrNull, GivesTheParsersOwnVerdictAndValue) {
  // These are C strings measured with strlen, so a raw zero byte cannot appear in them; the zero
  // character is covered by its escape instead.
  const char* texts[] = {
      "",
      " ",
      "\t\r\n",
      "1",
      "-0",
      "-0.5e-3",
      "1E+2",
      "01",
      "1.",
      ".5",
      "-",
      "+1",
      "1e",
      "1e+",
      "tru",
      "true",
      "false",
      "null",
      "nulll",
      "\xEF\xBB\xBF{}",
      "\xEF\xBB{}",
      "[]",
      "{}",
      " [ ] ",
      "[[]]",
      "[1,]",
      "[,1]",
      "[1 2]",
      "[1,,2]",
      "{\"a\"}",
      "{\"a\":}",
      "{\"a\":1,}",
      "{1:2}",
      "{\"a\":1 \"b\":2}",
      "{}{}",
      "[}",
      "{]",
      "[",
      "]",
      "\"",
      "\"a",
      "\"a\"",
      R"("\"\\\/\b\f\n\r\t\u00e9")",
      R"("\u12G4")",
      R"("\u12")",
      R"("\x")",
      "\"a\tb\"",
      R"("\ud800")",
      R"("\ud83d\ude00")",
      "\"\xff\"",
      "\"\xc3\xa9\"",
      // UTF-8 as RFC 3629 has it: overlong forms, surrogates, beyond U+10FFFF and cut sequences
      // are refused.
      "\"\xc0\xaf\"",
      "\"\xe0\x80\x80\"",
      "\"\xed\xa0\x80\"",
      "\"\xed\x9f\xbf\"",
      "\"\xf0\x9f\x98\x80\"",
      "\"\xf4\x8f\xbf\xbf\"",
      "\"\xf4\x90\x80\x80\"",
      "\"\xe2\x82\"",
      "\"\x80\"",
      R"("\udc00")",
      R"("\ud800\u0041")",
      R"("\ud800\n")",
      R"("\uD83D\uDE00")",
      "1e400",
      "[1,{\"b\":[null,true]}]",
      "{\"a\":[1,{\"b\":null}],\"c\":\"[[[\"}",
      "/* */ 1",
      "NaN",
      "[1]x",
      // Whole numbers are unsigned, or signed when negative, and floating-point beyond 64 bits;
      // a floating-point number that overflows is refused, one that underflows is not.
      "0",
      "-0.0",
      "18446744073709551615",
      "18446744073709551616",
      "-9223372036854775808",
      "-9223372036854775809",
      "123456789012345678901234567890",
      "1e308",
      "-1e309",
      "1e-400",
      "4.9e-324",
      "0.1",
      "[2.5,-3,7,1E2]",
      // A repeated key keeps its first place and takes its last value.
      R"({"a":1,"b":2,"a":{"c":[3]}})",
      R"({"b":{"x":1,"y":2},"a":0,"b":{"y":3}})",
      R"({"k\u00e9y":"v\u0000\"\\/\b\f\n\r\tw","k\u00c3\u00a9y":1})",
      R"({"":"",  "a" : [ ] , "b":{ } })",
      "{\"a\":\"\xe2\x82\xac\\u20ac\xf0\x9f\x98\x80\\ud83d\\ude00\"}",
      "\xEF\xBB\xBF[\"\xEF\xBB\xBF\"]",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(testing::PrintToString(std::string(text)));
    // The last argument turns exceptions off, so a bad text yields a discarded value that can be
    // compared with an empty optional.
    const Json expected = Json::parse(text, nullptr, false);
    const auto parsed = parseJsonOrNull(QByteArrayView(text, qsizetype(std::strlen(text))));
    EXPECT_EQ(parsed.has_value(), !expected.is_discarded());
    // None of these comes near a limit: what is refused is not JSON.
    if (!parsed) {
      EXPECT_EQ(refusalOf(QByteArray(text)), JsonRefusal::malformed);
    }
    // Values can be compared only when both parsers accepted the text; a difference in verdict has
    // been reported above.
    if (parsed && !expected.is_discarded()) {
      EXPECT_TRUE(identicalJson(*parsed, expected)) << parsed->dump() << " vs " << expected.dump();
    }
  }
}

TEST(ParseJsonOrNull, RefusesNestingDeeperThanTheLimit) {
  // Wraps a 1 in the given pair depth times, so a depth of 2 with brackets gives [[1]]. A pair
  // that opens an object and a list adds two levels a round.
  const auto nested = [](int depth, const std::string& open, const std::string& close) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += "1";
    for (int i = 0; i < depth; ++i) text += close;
    return QByteArray::fromStdString(text);
  };
  EXPECT_TRUE(parseJsonOrNull(nested(kMaxJsonDepth, "[", "]")));
  EXPECT_TRUE(parseJsonOrNull(nested(kMaxJsonDepth, "{\"a\":", "}")));
  // One level more than the texts accepted above, which fixes the limit as inclusive for lists and
  // objects alike.
  EXPECT_EQ(refusalOf(nested(kMaxJsonDepth + 1, "[", "]")), JsonRefusal::tooDeep);
  EXPECT_EQ(refusalOf(nested(kMaxJsonDepth + 1, "{\"a\":", "}")), JsonRefusal::tooDeep);
  EXPECT_EQ(refusalOf(nested(100000, "[", "]")), JsonRefusal::tooDeep);
  EXPECT_EQ(refusalOf(nested(100000, "{\"a\":[", "]}")), JsonRefusal::tooDeep);
  // Depth is a verdict of its own: tooLarge() is false for it, but true for too many values or
  // members.
  EXPECT_FALSE(readJsonText(nested(100000, "[", "]")).tooLarge());
  // Brackets inside a string are text.
  EXPECT_TRUE(parseJsonOrNull("[\"" + QByteArray(100000, '[') + "\"]"));
  // Depth is counted along one path, not over the whole document.
  EXPECT_TRUE(parseJsonOrNull(
      "[" + nested(kMaxJsonDepth - 1, "[", "]").repeated(1000).replace("][", "],[") + "]"));
}

TEST(ParseJsonOrNull, RefusesMoreValuesOrMembersThanTheLimits) {
  // Needs a count of at least 1, since the last item is added on its own without a comma. A count
  // of 3 with "0" gives [0,0,0].
  const auto list = [](int count, const QByteArray& item) {
    return "[" + (item + ",").repeated(count - 1) + item + "]";
  };
  // The keys k0, k1 and so on are all different, so the members count the same whether or not
  // repeats are merged.
  const auto object = [](int members) {
    QByteArray text = "{";
    for (int i = 0; i < members; ++i) text += (i ? ",\"k" : "\"k") + QByteArray::number(i) + "\":0";
    return text + "}";
  };
  // The list itself is one value.
  EXPECT_TRUE(parseJsonOrNull(list(kMaxJsonValues - 1, "0")));
  // As many zeros as the limit allows, plus the list around them, make one value too many.
  EXPECT_EQ(refusalOf(list(kMaxJsonValues, "0")), JsonRefusal::tooManyValues);
  EXPECT_TRUE(parseJsonOrNull(list(kMaxJsonValues / 2 - 1, "{}")));
  // An object with one member counts as two values, itself and the 1. Half the limit of such
  // objects uses up an even limit, and the list goes one past it.
  EXPECT_EQ(refusalOf(list(kMaxJsonValues / 2, "{\"a\":1}")), JsonRefusal::tooManyValues);
  EXPECT_TRUE(parseJsonOrNull(object(kMaxJsonMembers)));
  EXPECT_EQ(refusalOf(object(kMaxJsonMembers + 1)), JsonRefusal::tooManyMembers);
  // Members are counted per object: many objects of many members each pass.
  EXPECT_TRUE(parseJsonOrNull(list(100, object(kMaxJsonMembers))));
  // A key repeated is a member each time.
  EXPECT_EQ(refusalOf("{" + QByteArray("\"k\":0,").repeated(kMaxJsonMembers) + "\"k\":0}"),
            JsonRefusal::tooManyMembers);
  EXPECT_TRUE(readJsonText(list(kMaxJsonValues, "0")).tooLarge());
  EXPECT_TRUE(readJsonText(object(kMaxJsonMembers + 1)).tooLarge());

  // A call of 50,000 turns (3.5 MB) is a real reply, and is read.
  QByteArray turns;
  // A turn is four values: the object, its role, its text and its time. With the outer object, the
  // id and the list, the reply holds 200,003 values, and the value limit has to stay above that.
  for (int i = 0; i < 50'000; ++i)
    turns += (i ? "," : "") + QByteArray(R"({"role":"caller","text":")") + QByteArray(50, 'w') +
             R"(","at":)" + QByteArray::number(i) + "}";
  const auto call = parseJsonOrNull(R"({"id":"c1","transcript":[)" + turns + "]}");
  ASSERT_TRUE(call);
  EXPECT_EQ((*call)["transcript"].size(), 50'000u);
}

TEST(ReadJsonOutline, ReadsTheScalarsDownToItsDepthAndOnlyChecksTheRest) {
  const QByteArray event =
      R"({"type":"call.updated","seq":7,"data":{"id":"c1","transcript":[{"text":"hi"},)"
      R"([[["deep"]]]],"meta":{"a":1},"status":"completed"},"at":null})";
  // At depth 2 the members of the top object and of "data" are read. The list and the object
  // inside "data" lie deeper and are replaced by null, while their keys keep their places.
  const JsonReading outline = readJsonOutline(event, 2);
  ASSERT_TRUE(outline.value);
  EXPECT_EQ(outline.value->dump(),
            R"({"type":"call.updated","seq":7,"data":{"id":"c1","transcript":null,)"
            R"("meta":null,"status":"completed"},"at":null})");
  // At depth 1 "data" is itself too deep, so the whole of it becomes null.
  EXPECT_EQ(readJsonOutline(event, 1).value->dump(),
            R"({"type":"call.updated","seq":7,"data":null,"at":null})");

  // What is only checked holds anything, however much, but must still be JSON of a sane depth.
  const auto withData = [](const QByteArray& data) {
    // Puts the text under "data" and "list", which an outline of depth 2 checks but does not
    // build.
    return R"({"type":"t","data":{"id":"x","list":)" + data + "}}";
  };
  // The repeated part alone has more items than the value limit, and the final 0 follows its
  // trailing comma. The full reader must refuse this text first, or accepting the outline would
  // show nothing.
  const QByteArray many = "[" + QByteArray("{\"k\":[1,2,3]},").repeated(kMaxJsonValues) + "0]";
  ASSERT_EQ(refusalOf(withData(many)), JsonRefusal::tooManyValues);
  const JsonReading large = readJsonOutline(withData(many), 2);
  ASSERT_TRUE(large.value);
  EXPECT_EQ((*large.value)["data"]["id"], "x");
  EXPECT_TRUE((*large.value)["data"]["list"].is_null());
  // The last case nests as many brackets as the depth limit inside two objects, two levels too
  // deep in total, so levels that are merely checked count towards the depth as well.
  const struct {
    const char* name;
    QByteArray data;
    JsonRefusal refusal;
  } refused[] = {
      {"broken", "[1,{\"k\" 2}]", JsonRefusal::malformed},
      {"unclosed", "[[1]", JsonRefusal::malformed},
      {"bad text", "[\"\xff\"]", JsonRefusal::malformed},
      {"deep", QByteArray(kMaxJsonDepth, '[') + QByteArray(kMaxJsonDepth, ']'),
       JsonRefusal::tooDeep},
  };
  for (const auto& [name, data, refusal] : refused) {
    SCOPED_TRACE(name);
    const JsonReading reading = readJsonOutline(withData(data), 2);
    EXPECT_FALSE(reading.value);
    EXPECT_EQ(reading.refusal, refusal);
  }
  // The top level is over its own limits still.
  QByteArray members = "{";
  // The loop includes its upper bound and so writes one member more than the limit. The closing
  // brace is added in the call below.
  for (int i = 0; i <= kMaxJsonMembers; ++i)
    members += (i ? ",\"" : "\"") + QByteArray::number(i) + "\":0";
  EXPECT_TRUE(readJsonOutline(members + "}", 2).tooLarge());
}

TEST(ParseJsonOrNull, RefusesHugeRepliesWithoutBuildingThem) {
  // A 32 MiB page of minimal messages, and an object of a million keys (each key looked up among
  // those before it) took tens of seconds and gigabytes. Refusing the page reads it up to the
  // limit and no further: no dearer than reading a page of as many values as may be read (all of
  // it, read whole, costs about fifteen times that).
  const QByteArray message = R"({"id":"m","text":""},)";
  // A message ends in a comma, so an empty object closes the list and keeps the page valid JSON.
  const auto pageOf = [&](int messages) {
    return "{\"items\":[" + message.repeated(messages) + "{}]}";
  };
  const QByteArray page = pageOf(1 << 20);
  // The 3 taken off stands for the outer object, the list and the empty object at its end. The
  // division rounds down, so the page comes close to the limit or meets it, but cannot pass it.
  const QByteArray atTheLimit = pageOf((kMaxJsonValues - 3) / 3);  // three values a message
  const auto readAtTheLimit = leastCpuTimeOf(3, [&] { EXPECT_TRUE(parseJsonOrNull(atTheLimit)); });
  const auto refused = leastCpuTimeOf(3, [&] { EXPECT_FALSE(parseJsonOrNull(page)); });
  // The bound is a multiple of a reading timed in the same test, so it holds on slow and fast
  // machines alike.
  EXPECT_LT(refused, kAlikeCosts * readAtTheLimit)
      << "at the limit: " << readAtTheLimit.count() << " ns, refused: " << refused.count() << " ns";

  QByteArray keys = "{";
  // A million different keys in a single object, so that looking up each new key among the earlier
  // ones would grow with the square of their number.
  for (int i = 0; i < 1'000'000; ++i) keys += (i ? ",\"" : "\"") + QByteArray::number(i) + "\":0";
  keys += "}";
  std::optional<Json> parsed;
  // The result is stored outside the timed lambda so that the refusal can be checked afterwards,
  // apart from the time.
  const auto took = cpuTimeOf([&] { parsed = parseJsonOrNull(keys); });
  EXPECT_FALSE(parsed);
  EXPECT_LT(took, kResponsiveLimit);
}

// One text with the results of both readers. Where orNull is empty the fallback must come back,
// and otherwise both readers must give the same text.
struct StringCase {
  const char* json;
  std::optional<QString> orNull;
  QString withFallback;  // fallback "fb"
};

TEST(JsonReaders, ReadStringGivesTheTextFormOfEveryValue) {
  // Numbers keep their kind in text form, so 3.0 does not become 3, and a list comes back as
  // compact JSON. A null, a missing key and a value that is no object at all count alike as having
  // no text, while an empty string is a text of its own.
  const StringCase cases[] = {
      {R"({"k": "Tavni"})", "Tavni", "Tavni"},
      {R"({"k": ""})", "", ""},
      {R"({"k": 12})", "12", "12"},
      {R"({"k": -4})", "-4", "-4"},
      {R"({"k": 2.5})", "2.5", "2.5"},
      {R"({"k": 3.0})", "3.0", "3.0"},
      {R"({"k": 1e21})", "1e+21", "1e+21"},
      {R"({"k": true})", "true", "true"},
      {R"({"k": false})", "false", "false"},
      {R"({"k": null})", std::nullopt, "fb"},
      {R"({"other": 1})", std::nullopt, "fb"},
      {R"({"k": [1, "a"]})", R"([1,"a"])", R"([1,"a"])"},
      {R"([1])", std::nullopt, "fb"},
  };
  for (const auto& c : cases) {
    const Json j = Json::parse(c.json);
    EXPECT_EQ(readStringOrNull(j, "k"), c.orNull) << c.json;
    EXPECT_EQ(readString(j, "k", "fb"), c.withFallback) << c.json;
  }
  EXPECT_EQ(readString(Json::parse("{}"), "k"), QString());
}

TEST(JsonReaders, ReadStringListOrNullWritesEveryElementAsText) {
  // A null inside the list becomes the text "null", so the result has as many entries as the list.
  // This differs from a null read by readStringOrNull, which gives none.
  EXPECT_EQ(readStringListOrNull(Json::parse(R"({"k": ["a", 1, null, true]})"), "k"),
            QStringList({"a", "1", "null", "true"}));
  // An empty list is a result and stays distinct from the missing or wrong value in the two checks
  // that follow.
  EXPECT_EQ(readStringListOrNull(Json::parse(R"({"k": []})"), "k"), QStringList());
  EXPECT_EQ(readStringListOrNull(Json::parse(R"({"k": "a"})"), "k"), std::nullopt);
  EXPECT_EQ(readStringListOrNull(Json::parse(R"({})"), "k"), std::nullopt);
}

TEST(JsonReaders, ReadIntTruncatesNumbersAndParsesOnlyWholeDecimalText) {
  struct Case {
    const char* json;
    qint64 expected;  // fallback 99
  };
  // Fractions are cut towards zero, so -3.9 gives -3 and not -4. A number or text beyond the
  // signed 64-bit range falls back instead of wrapping or being clamped. 9007199254740993 is 2 to
  // the power 53 plus 1, which a double cannot hold, so it comes through exact only if it is read
  // as an integer.
  const Case cases[] = {
      {R"({"k": 7})", 7},
      {R"({"k": 3.9})", 3},
      {R"({"k": -3.9})", -3},
      {R"({"k": "42"})", 42},
      {R"({"k": "-42"})", -42},
      {R"({"k": "+5"})", 5},
      {R"({"k": "4.2"})", 99},
      {R"({"k": " 4"})", 99},
      {R"({"k": "0x10"})", 99},
      {R"({"k": "99999999999999999999"})", 99},
      {R"({"k": 1e30})", 99},
      {R"({"k": 18446744073709551615})", 99},
      {R"({"k": 9007199254740993})", 9007199254740993},
      {R"({"k": true})", 99},
      {R"({"k": null})", 99},
      {R"({"k": [1]})", 99},
      {R"({})", 99},
  };
  for (const auto& c : cases)
    EXPECT_EQ(readInt(Json::parse(c.json), "k", 99), c.expected) << c.json;
  EXPECT_EQ(readInt(Json::parse("{}"), "k"), 0);
}

TEST(JsonReaders, ReadBoolTakesOnlyBooleans) {
  EXPECT_TRUE(readBool(Json::parse(R"({"k": true})"), "k"));
  // The fallback is the opposite of the stored value, so returning it by mistake would fail the
  // check. The next two lines use the same trick for texts that merely look like booleans.
  EXPECT_FALSE(readBool(Json::parse(R"({"k": false})"), "k", true));
  EXPECT_TRUE(readBool(Json::parse(R"({"k": "false"})"), "k", true));
  EXPECT_FALSE(readBool(Json::parse(R"({"k": "true"})"), "k"));
  EXPECT_FALSE(readBool(Json::parse(R"({"k": 1})"), "k"));
}

TEST(JsonReaders, ReadDateOrNullReadsIsoTextsWithAndWithoutZone) {
  const QDateTime utc0906(QDate(2025, 1, 6), QTime(9, 5), QTimeZone::utc());
  struct Case {
    const char* text;
    std::optional<QDateTime> expected;
  };
  // Digits after the milliseconds are cut, not rounded. An offset is taken off to reach UTC, so
  // 04:05-0500 is 09:05. A date alone means midnight in the given zone, which for Berlin in
  // January is 23:00 UTC on the day before. The range check applies to the instant in UTC and not
  // to the year as written: 23:30-05:00 on the last day of 9999 is 04:30 on the next day.
  const Case cases[] = {
      {"2025-01-06T09:05:00Z", utc0906},
      {"2025-01-06T09:05:00.250Z", utc0906.addMSecs(250)},
      {"2025-01-06T09:05:00.123456Z", utc0906.addMSecs(123)},
      {"2025-01-06T11:05:00+02:00", utc0906},
      {"2025-01-06T04:05-0500", utc0906},
      {"2025-01-06T10:05+01", utc0906},
      {"2025-01-06 09:05Z", utc0906},
      // No designator: a wall-clock time in Berlin (UTC+1 in January, UTC+2 in July).
      {"2025-01-06 10:05:00", utc0906},
      {"2025-01-06T10:05", utc0906},
      {"2025-07-06T11:05", QDateTime(QDate(2025, 7, 6), QTime(9, 5), QTimeZone::utc())},
      {"2025-01-06", QDateTime(QDate(2025, 1, 5), QTime(23, 0), QTimeZone::utc())},
      {"2025-01-06T10", QDateTime(QDate(2025, 1, 6), QTime(9, 0), QTimeZone::utc())},
      // Skipped by the clock change at 02:00 on 29 March 2026: read as 03:30 summer time.
      {"2026-03-29T02:30", QDateTime(QDate(2026, 3, 29), QTime(1, 30), QTimeZone::utc())},
      {"2025-02-30", std::nullopt},
      {"2025-13-01T00:00Z", std::nullopt},
      {"2025-01-06T25:00Z", std::nullopt},
      {"2025-01-06T09:05Zjunk", std::nullopt},
      // The form the service writes, and texts a character away from it.
      {"2025-01-06T09:05:00.000Z", utc0906},
      {"2025-01-06T09:05:00.999Z", utc0906.addMSecs(999)},
      {"2025-01-06 09:05:00.000z", utc0906},
      {"2025-01-06T09:05:00.000+", std::nullopt},
      {"2025-02-29T09:05:00.000Z", std::nullopt},
      {"2024-02-29T09:05:00.000Z", QDateTime(QDate(2024, 2, 29), QTime(9, 5), QTimeZone::utc())},
      {"2025-00-06T09:05:00.000Z", std::nullopt},
      {"2025-01-06T24:00:00.000Z", std::nullopt},
      {"2025-01-06T09:60:00.000Z", std::nullopt},
      {"2025-01-06T09:05:60.000Z", std::nullopt},
      {"2025-01-06T09:05:0x.000Z", std::nullopt},
      {"6 Jan 2025", std::nullopt},
      {"", std::nullopt},
      // Only instants from 1900 up to 2200 (UTC) are dates the service means.
      {"1900-01-01T00:00:00Z", QDateTime(QDate(1900, 1, 1), QTime(0, 0), QTimeZone::utc())},
      {"1899-12-31T23:59:59.999Z", std::nullopt},
      {"2199-12-31T23:59:59.999Z",
       QDateTime(QDate(2199, 12, 31), QTime(23, 59, 59, 999), QTimeZone::utc())},
      {"2200-01-01T00:00:00Z", std::nullopt},
      {"0001-01-01T00:00:00Z", std::nullopt},
      // Year 10000 in UTC, from the latest text the form allows.
      {"9999-12-31T23:30-05:00", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = readDateOrNull(Json{{"k", c.text}}, "k", kBerlin);
    // Ends the test on a mismatch, because the expected value is dereferenced below whenever a
    // date was read.
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.text;
    if (got) {
      // Comparing milliseconds since the epoch checks the instant alone, whatever zone the
      // returned date carries.
      EXPECT_EQ(got->toMSecsSinceEpoch(), c.expected->toMSecsSinceEpoch()) << c.text;
    }
  }
}

TEST(JsonReaders, ReadDateFallsBackToTheEpochForAnythingButADateText) {
  // The number would make a plausible Unix time but is not taken as one, and "far" is a
  // well-formed date outside the accepted years. The key "missing" is left out of the object on
  // purpose.
  const Json j = Json::parse(R"({"n": 1736154300, "b": true, "s": "soon", "far": "9999-01-01"})");
  for (const char* key : {"n", "b", "s", "far", "missing"}) {
    EXPECT_EQ(readDateOrNull(j, key), std::nullopt) << key;
    EXPECT_EQ(readDate(j, key).toMSecsSinceEpoch(), 0) << key;
  }
}

TEST(JsonReaders, IsoWritesUtcWithMilliseconds) {
  // Berlin is one hour ahead of UTC on this day, so 10:07 is written as 09:07, and the 45
  // milliseconds are padded to three digits.
  const QDateTime berlin(QDate(2026, 3, 5), QTime(10, 7, 3, 45), kBerlin);
  EXPECT_EQ(iso(berlin), "2026-03-05T09:07:03.045Z");
  EXPECT_EQ(iso(QDateTime(QDate(2026, 3, 5), QTime(0, 0), QTimeZone::utc())),
            "2026-03-05T00:00:00.000Z");
  EXPECT_EQ(isoOrNull(std::nullopt), std::nullopt);
  EXPECT_EQ(isoOrNull(berlin), "2026-03-05T09:07:03.045Z");
  // What iso writes reads back as the same instant.
  EXPECT_EQ(readDate(Json{{"k", toStd(iso(berlin))}}, "k"), berlin);
}

TEST(JsonText, DoublesUseTheShortestRoundTripForm) {
  struct Case {
    double value;
    const char* text;
  };
  // Whole values keep a ".0", so their text still reads back as floating-point. The rows on both
  // sides of the switch in notation show where it lies: 1e15 and 0.000001 are written out in full,
  // while 1e21 and 1.5e-7 take an exponent, with a plus sign when it is positive.
  const Case cases[] = {
      {2.5, "2.5"},
      {3.0, "3.0"},
      {-7.0, "-7.0"},
      {0.1, "0.1"},
      {1e15, "1000000000000000.0"},
      {123456789.125, "123456789.125"},
      {1e21, "1e+21"},
      {1.5e-7, "1.5e-7"},
      {0.000001, "0.000001"},
      {0.0, "0.0"},
      {-1e300, "-1e+300"},
  };
  for (const auto& c : cases) EXPECT_EQ(doubleText(c.value), c.text) << c.text;
}

}  // namespace

/*
 * Checks how an AppEvent is read from JSON and from the raw text of a stream frame, and how it is
 * written back. Envelope fields fall back to defaults when they are absent or of the wrong kind,
 * while frame text that is not a JSON object is refused with a FormatError. A frame with too many
 * values still gives an outline that says what it is about. The remaining tests cover the cost of
 * refusing malformed frames and the choice of the conversation an event belongs to.
 */
#include "features/events/domain/app_event.h"

#include <gtest/gtest.h>

#include "core/utils/json.h"
#include "core/utils/json_limits.h"
#include "cpu_time.h"

namespace {

struct EnvelopeCase {
  const char* name;
  const char* json;
  qint64 seq;
  QString type;
  std::optional<QString> conversationId;
  // The expected data as JSON text, parsed before the comparison so that spacing does not matter.
  const char* data;
  std::optional<QString> at;
};

void PrintTo(const EnvelopeCase& c, std::ostream* os) { *os << c.name; }

class AppEventFromJson : public ::testing::TestWithParam<EnvelopeCase> {};

TEST_P(AppEventFromJson, ReadsWithDefaults) {
  const auto& c = GetParam();
  const AppEvent event = AppEvent::fromJson(Json::parse(c.json));
  EXPECT_EQ(event.seq, c.seq);
  EXPECT_EQ(event.type, c.type);
  EXPECT_EQ(event.conversationId, c.conversationId);
  EXPECT_EQ(event.data, Json::parse(c.data));
  EXPECT_EQ(event.at, c.at);
}

// Reading is lenient field by field. For seq, "12" gives 12, 7.9 gives 7 and "7a" gives 0. Data
// that is not an object, such as [1,2], becomes {}. A number or boolean in a text field is kept in
// its text form, so conversationId 42 reads as "42", while null counts as absent.
const EnvelopeCase kEnvelopes[] = {
    {"Full",
     R"({"seq":4,"type":"message.delta","conversationId":"c1","data":{"b":1,"a":2},"at":"2026-03-05T09:07:00Z"})",
     4, "message.delta", "c1", R"({"b":1,"a":2})", "2026-03-05T09:07:00Z"},
    {"SeqAsTextNoOtherFields", R"({"seq":"12","type":"notify"})", 12, "notify", std::nullopt, "{}",
     std::nullopt},
    {"DataListOnly", R"({"data":[1,2]})", 0, "", std::nullopt, "{}", std::nullopt},
    {"DecimalSeqTruncates", R"({"seq":7.9,"type":"x"})", 7, "x", std::nullopt, "{}", std::nullopt},
    {"UnreadableSeqIsZero", R"({"seq":"7a","type":null})", 0, "", std::nullopt, "{}", std::nullopt},
    {"NonTextFieldsInTextForm", R"({"seq":1,"type":5,"conversationId":42,"at":true})", 1, "5", "42",
     "{}", "true"},
    {"NullConversationAndData", R"({"seq":2,"type":"t","conversationId":null,"data":null})", 2, "t",
     std::nullopt, "{}", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Envelope, AppEventFromJson, ::testing::ValuesIn(kEnvelopes),
                         [](const auto& info) { return std::string(info.param.name); });

// Absent fields are written as explicit nulls, which read back as absent, so an event survives the
// round trip. The text form keeps its separator when there is no conversation, hence the space
// before the bracket.
TEST(AppEvent, ToJsonAndTextForm) {
  AppEvent event =
      AppEvent::fromJson(Json::parse(R"({"seq":3,"type":"notify","data":{"title":"Hi"}})"));
  EXPECT_EQ(event.toJson().dump(),
            R"({"seq":3,"type":"notify","conversationId":null,"data":{"title":"Hi"},"at":null})");
  EXPECT_EQ(event.toString(), "AppEvent(3 notify )");
  event = AppEvent::fromJson(
      Json::parse(R"({"seq":3,"type":"notify","conversationId":"c9","data":{},"at":"now"})"));
  EXPECT_EQ(event.toString(), "AppEvent(3 notify c9)");
  EXPECT_EQ(AppEvent::fromJson(event.toJson()), event);
}

// Valid JSON of another kind and broken JSON give different messages; the first names the kind
// that was found.
TEST(AppEvent, FrameDataMustBeAnObject) {
  EXPECT_EQ(AppEvent::fromFrameData(uR"({"seq":1,"type":"ready"})").type, "ready");
  const std::pair<const char16_t*, const char*> bad[] = {
      {u"[1]", "Expected a JSON object, got array"},
      {u"\"text\"", "Expected a JSON object, got string"},
      {u"null", "Expected a JSON object, got null"},
      {u"{\"seq\":", "Invalid JSON in the event"},
  };
  for (const auto& [text, message] : bad) {
    try {
      AppEvent::fromFrameData(QStringView(text));
      ADD_FAILURE() << "accepted " << QString::fromUtf16(text).toStdString();
    } catch (const FormatError& e) {
      EXPECT_STREQ(e.what(), message);
    }
  }
}

// A frame holding more than a text from outside may is not malformed: its envelope and the
// scalars of its data say what it is about, so that can be reloaded.
TEST(AppEvent, AFrameTooLargeToReadWholeGivesItsOutline) {
  const auto frame = [](const QString& data) {
    return QStringLiteral(R"({"seq":9,"type":"call.updated","conversationId":"v1","data":)") +
           data + QStringLiteral(R"(,"at":"now"})");
  };
  // The list holds kMaxJsonValues zeros and one more, so it passes the limit by itself, whatever
  // surrounds it.
  const QString values = u'[' + QStringLiteral("0,").repeated(kMaxJsonValues) + u'0' + u']';
  const AppEvent event = AppEvent::fromFrameData(
      frame(QStringLiteral(R"({"id":"c1","status":"completed","transcript":)") + values + u'}'));
  EXPECT_TRUE(event.tooLarge);
  EXPECT_EQ(event.seq, 9);
  EXPECT_EQ(event.type, "call.updated");
  EXPECT_EQ(event.conversationId, "v1");
  EXPECT_EQ(event.subjectId, "v1");
  // The long list is replaced by null, while the id and status beside it are kept.
  EXPECT_EQ(event.data, Json::parse(R"({"id":"c1","status":"completed","transcript":null})"));
  // The same envelope with small data is not flagged, so the flag follows from the size and not
  // from the type.
  EXPECT_FALSE(AppEvent::fromFrameData(frame(QStringLiteral("{}"))).tooLarge);

  // Too many members where the outline reads: nothing can be made out of it.
  QString members;
  // The loop runs up to and including the limit, giving one member too many even before "id" is
  // added.
  for (int i = 0; i <= kMaxJsonMembers; ++i) members += QStringLiteral(R"("k%1":0,)").arg(i);
  EXPECT_THROW(AppEvent::fromFrameData(frame(u'{' + members + QStringLiteral(R"("id":"c1"})"))),
               EventTooLarge);
  // Broken past the point where the limit was reached: broken, not large.
  try {
    // `chopped(1)` removes the list's closing bracket, so the error lies beyond the point where
    // the limit is passed. The rest of the text must therefore still be checked before the frame
    // is called large.
    AppEvent::fromFrameData(
        frame(QStringLiteral(R"({"id":"c1","transcript":)") + values.chopped(1) + u'}'));
    ADD_FAILURE() << "accepted";
  } catch (const EventTooLarge&) {
    ADD_FAILURE() << "taken for a large event";
  } catch (const FormatError& e) {
    EXPECT_STREQ(e.what(), "Invalid JSON in the event");
  }
}

// A frame may be as large as the stream allows; refusing a malformed one must not hold the UI
// thread longer than reading a good one would.
TEST(AppEvent, AMalformedFrameIsRefusedNoSlowerThanAGoodOneIsRead) {
  constexpr qsizetype kFrame = 16 * 1024 * 1024;
  const QString head = QStringLiteral(R"({"seq":1,"type":"notify","data":{"text":")");
  // The closing quote and two braces are the 3 characters subtracted, which makes the whole text
  // exactly kFrame characters long.
  const QString good = head + QString(kFrame - head.size() - 3, u'x') + QStringLiteral(R"("}})");
  const auto goodTime = leastCpuTimeOf(3, [&] { EXPECT_EQ(AppEvent::fromFrameData(good).seq, 1); });
  // Each text puts its flaw where a reader could waste time: long runs of blanks, a stray letter
  // at the very end, a string that never closes and brackets nested millions deep.
  const std::pair<const char*, QString> malformed[] = {
      {"blank", QString(kFrame, u'\t')},
      {"blank after an opening", u'{' + QString(kFrame - 1, u'\t')},
      {"blank before a stray letter", u'[' + QString(kFrame - 2, u'\n') + u'x'},
      {"unclosed text", good.left(kFrame - 3)},
      {"deep", QString(kFrame / 2, u'[') + QString(kFrame / 2, u']')},
  };
  for (const auto& [name, text] : malformed) {
    SCOPED_TRACE(name);
    const auto took =
        leastCpuTimeOf(3, [&] { EXPECT_THROW(AppEvent::fromFrameData(text), FormatError); });
    // The bound is a multiple of the time measured for the good frame, so it holds on slow and
    // fast machines alike.
    EXPECT_LT(took, kAlikeCosts * goodTime)
        << "good: " << goodTime.count() << " ns, malformed: " << took.count() << " ns";
  }
}

}  // namespace

// The conversation an event beats the pulse of is read with the envelope.
TEST(AppEvent, SubjectIsReadWithTheEnvelope) {
  struct Case {
    const char* json;
    std::optional<QString> subject;
  };
  // The envelope's id comes first, then the data's. For conversation.updated the data's own id is
  // taken ahead of its conversationId, so c3 is chosen over c4. An unknown type follows the
  // general rule, and with no id anywhere there is no subject.
  const Case cases[] = {
      {R"({"type":"message.delta","conversationId":"c1","data":{"conversationId":"c2"}})",
       QString("c1")},
      {R"({"type":"message.delta","data":{"conversationId":"c2"}})", QString("c2")},
      {R"({"type":"conversation.updated","data":{"id":"c3","conversationId":"c4"}})",
       QString("c3")},
      {R"({"type":"browser.frame","data":{}})", std::nullopt},
      {R"({"type":"something.new","data":{"conversationId":"c5"}})", QString("c5")},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AppEvent::fromJson(Json::parse(c.json)).subjectId, c.subject) << c.json;
}

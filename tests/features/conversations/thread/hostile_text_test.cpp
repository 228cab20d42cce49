// Text from a hostile or broken service, as a thread and a card show it: no message may hold the
// window for more than a frame or two, measured in the window's own processor time.

#include <gtest/gtest.h>

#include <chrono>

#include "core/text/bounded_markdown.h"
#include "core/utils/json.h"
#include "cpu_time.h"
#include "features/conversations/cards/presentation/widgets/question_parts.h"
#include "features/conversations/thread/message_row_layout.h"
#include "widget_fixture.h"

namespace {

constexpr auto kFrames = kResponsiveLimit;

struct HostileText {
  const char* name;
  QString piece;  // repeated to the longest message the service sends
};

std::vector<HostileText> hostileTexts() {
  return {
      {"emphasis", "*a"},
      {"code_spans", "`a"},
      {"linked_pictures", "[![a](b)](c"},
      {"closed_code_spans", "`a` "},
      {"links", "[a](https://x.y/z) "},
      {"list", "- *a*\n"},
      {"table", "|*a*|b|\n"},
      {"one_word", "w"},
      {"lines", "a\n"},
      {"prose", "Plain words and more words. "},
  };
}

QString filled(const QString& piece) {
  QString out;
  out.reserve(kMaxMessageLength + piece.size());
  while (out.size() < kMaxMessageLength) out += piece;
  return out.left(kMaxMessageLength);
}

// A service message as the thread reads it.
Message fromService(const QString& text) {
  return Message::fromJson(Json{{"id", "a1"},
                                {"conversationId", "c1"},
                                {"role", "assistant"},
                                {"text", text.toStdString()},
                                {"createdAt", "2026-03-05T09:00:00Z"}});
}

class HostileThreadText : public WidgetFixture,
                          public ::testing::WithParamInterface<HostileText> {};

TEST_P(HostileThreadText, LaysOutWithinAFrameOrTwo) {
  const Message reply = fromService(filled(GetParam().piece));
  StreamingMarkdown streaming;
  RowStyle style{.palette = AppPalette::light(), .clock = clock, .windowWidth = 480};
  const auto took = cpuTimeOf([&] {
    layoutRow({.kind = ThreadRow::Kind::message, .key = "a1", .message = reply}, 448, style);
  });
  EXPECT_LT(took, kFrames) << "finished reply";
  // Streaming in, the reply is laid out again for each piece; its last piece costs no more.
  style.streaming = &streaming;
  const auto streamed = cpuTimeOf([&] {
    layoutRow({.kind = ThreadRow::Kind::message, .key = "a1", .message = reply, .streaming = true},
              448, style);
  });
  EXPECT_LT(streamed, kFrames) << "streaming reply";
  // In a group thread, under the sender's name and with its links as chips.
  style.streaming = nullptr;
  style.layout = ThreadLayout::group;
  const auto grouped = cpuTimeOf([&] {
    layoutRow({.kind = ThreadRow::Kind::message, .key = "a1", .message = reply}, 448, style);
  });
  EXPECT_LT(grouped, kFrames) << "group reply";
  // The same text as a card's words.
  CardMarkdown card(reply.text, TextStyle{.size = 14}, {}, window.get());
  const auto drawn = cpuTimeOf([&] {
    card.heightForWidth(400);
    card.plainText();
  });
  EXPECT_LT(drawn, kFrames) << "card";
}

INSTANTIATE_TEST_SUITE_P(Patterns, HostileThreadText, ::testing::ValuesIn(hostileTexts()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostileThreadText, AMessageOfMegabytesIsCutAndLaysOutWithinAFrameOrTwo) {
  // A 5 MB message held the window for 8 s; one unbroken word of 800,000 characters, 26 s.
  for (const QString& text : {QString("word ").repeated(1'000'000), QString(800'000, 'w')}) {
    const auto took = cpuTimeOf([&] {
      const Message reply = fromService(text);
      EXPECT_EQ(reply.text.size(), kMaxMessageLength);
      const RowStyle style{.palette = AppPalette::light(), .clock = clock, .windowWidth = 480};
      layoutRow({.kind = ThreadRow::Kind::message, .key = "a1", .message = reply}, 448, style);
      estimatedRowHeight({.kind = ThreadRow::Kind::message, .key = "a1", .message = reply}, 448);
    });
    EXPECT_LT(took, kFrames);
  }
  // A card's words are not a message, and are cut the same way when shown.
  CardMarkdown card(QString("**a** ").repeated(1'000'000), TextStyle{.size = 14}, {}, window.get());
  const auto drawn = cpuTimeOf([&] { card.heightForWidth(400); });
  EXPECT_LT(drawn, kFrames);
  EXPECT_LE(card.plainText().size(), kMaxMessageLength);
}

TEST_F(HostileThreadText, AReplyWithinTheBudgetKeepsItsMarkdownAndPictures) {
  const QString text =
      "[![Menu](https://cdn.example.com/menu.png)](https://example.com/menu)\n\n**Bold** and a "
      "[link](https://example.com/page).";
  SafeMarkdownDocument doc(text, QFont(), AppPalette::light());
  EXPECT_EQ(doc.images().size(), 1u);
  EXPECT_FALSE(doc.toPlainText().contains("**"));
  // Past the budget the text is plain and shows no picture.
  SafeMarkdownDocument plain(text + "\n\n" + QString("*a").repeated(2000), QFont(),
                             AppPalette::light());
  EXPECT_TRUE(plain.images().empty());
  EXPECT_TRUE(plain.toPlainText().contains("Bold and a link."))
      << plain.toPlainText().left(200).toStdString();
}

}  // namespace

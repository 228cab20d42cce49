/*
 * Checks how conversations, messages with their cards, pending sends, media, option photos and
 * payment requests are read from JSON and written back. Tables of small inputs pin down the
 * lenient reading rules, such as defaults, trimming and numbers given as text. The longer tests
 * read a fuller record, compare the written keys in order, then read the output again and expect
 * an equal value with an equal hash. Some readers return a record whatever fields are absent,
 * while others return an empty optional when a required part cannot be read.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/utils/json.h"
#include "records/conversation.h"
#include "records/media_ref.h"
#include "records/message.h"
#include "records/option_photo.h"
#include "records/payment_request.h"
#include "records/pending_send.h"

namespace {

Json parse(const char* text) { return Json::parse(text); }

// Returns the keys in the order in which the object iterates them. The tests compare this with a
// fixed list, so both a missing key and a moved key fail.
std::vector<std::string> keysOf(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// One row of a parameterised test. The check is a function rather than an expected value, so that
// a row can look at just the fields its rule is about.
template <class T>
struct ReadCase {
  // Becomes the last part of the test's name, so GoogleTest needs it to be unique within the suite
  // and made of letters, digits and underscores.
  const char* name;
  const char* json;
  std::function<void(const T&)> check;
};

template <class T>
std::string caseName(const ::testing::TestParamInfo<ReadCase<T>>& info) {
  return info.param.name;
}

// ---- conversations and messages

using ConversationCase = ReadCase<Conversation>;
class ConversationReading : public ::testing::TestWithParam<ConversationCase> {};

TEST_P(ConversationReading, ReadsByTheRules) {
  GetParam().check(Conversation::fromJson(parse(GetParam().json)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConversationReading,
    ::testing::Values(
        ConversationCase{"NegativeNeedsYouIsZero", R"({"needsYou": -3})",
                         [](const Conversation& c) { EXPECT_EQ(c.needsYou, 0); }},
        ConversationCase{"BlankEmojiFallsBackToTheCategory",
                         R"({"emoji": "   ", "category": "Travel "})",
                         [](const Conversation& c) {
                           // An emoji of three blanks counts as none. The category loses its
                           // trailing blank but keeps its capital, and displayEmoji then finds the
                           // airplane for it.
                           EXPECT_EQ(c.emoji, std::nullopt);
                           EXPECT_EQ(c.category, "Travel");
                           EXPECT_EQ(c.displayEmoji(), QStringLiteral("\u2708\uFE0F"));
                         }},
        ConversationCase{"NoCategoryGivesTheSpeechBalloon", R"({"category": "  "})",
                         [](const Conversation& c) {
                           EXPECT_EQ(c.displayEmoji(), QStringLiteral("\U0001F4AC"));
                         }},
        ConversationCase{"BlankTitleReadsNewChat", R"({"title": "   "})",
                         [](const Conversation& c) { EXPECT_EQ(c.displayTitle(), "New chat"); }},
        ConversationCase{"TitleKeepsItsBlanks", R"({"title": " Lisbon "})",
                         [](const Conversation& c) { EXPECT_EQ(c.displayTitle(), " Lisbon "); }},
        ConversationCase{"UnknownEnumsFallBack", R"({"kind": "Call", "status": "busy"})",
                         [](const Conversation& c) {
                           // Matching is case sensitive, and a value that is not known gives the
                           // default instead of an error.
                           EXPECT_EQ(c.kind, ConversationKind::chat);
                           EXPECT_EQ(c.status, ConversationStatus::idle);
                         }},
        ConversationCase{"NeedsYouMakesItActive", R"({"needsYou": "2", "status": "idle"})",
                         [](const Conversation& c) {
                           // The text "2" counts as the number 2, and a positive count makes the
                           // conversation active although its status is idle.
                           EXPECT_EQ(c.needsYou, 2);
                           EXPECT_TRUE(c.isActive());
                         }},
        ConversationCase{
            "UnreadableTimeIsTheEpoch", R"({"createdAt": "yesterday"})",
            [](const Conversation& c) { EXPECT_EQ(c.createdAt.toMSecsSinceEpoch(), 0); }}),
    caseName<Conversation>);

using MessageCase = ReadCase<Message>;
class MessageReading : public ::testing::TestWithParam<MessageCase> {};

// Message::fromJson returns a message and not an optional, so even the rows with a single field,
// or with no id at all, get something to check.
TEST_P(MessageReading, ReadsByTheRules) {
  GetParam().check(Message::fromJson(parse(GetParam().json)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MessageReading,
    ::testing::Values(
        MessageCase{"NoRoleIsSystem", R"({"id": "m1"})",
                    [](const Message& m) { EXPECT_EQ(m.role, MessageRole::system); }},
        MessageCase{"CapitalisedRoleIsSystem", R"({"role": "User"})",
                    [](const Message& m) { EXPECT_EQ(m.role, MessageRole::system); }},
        MessageCase{"CardOnlyFromAnObject", R"({"role": "card", "card": "approval"})",
                    [](const Message& m) { EXPECT_EQ(m.card, std::nullopt); }},
        MessageCase{"HumanCheckWireString", R"({"card": {"kind": "human_check"}})",
                    [](const Message& m) {
                      // The JSON spelling has an underscore while the enum value has none. The
                      // next case shows that the enum's own spelling is not accepted and reads as
                      // a question.
                      EXPECT_EQ(m.card->kind, CardKind::humanCheck);
                      // A card that names no status reads as expired, not as pending.
                      EXPECT_EQ(m.card->status, CardStatus::expired);
                    }},
        MessageCase{"KindSpeltLikeTheValueIsAQuestion", R"({"card": {"kind": "humanCheck"}})",
                    [](const Message& m) { EXPECT_EQ(m.card->kind, CardKind::question); }},
        MessageCase{"AskAccountAsksForTheUsername", R"({"card": {"askAccount": true}})",
                    [](const Message& m) {
                      // Two input names lead to the same field, but only askUsername is written. A
                      // record read with askAccount therefore changes its key when it is saved.
                      EXPECT_TRUE(m.card->askUsername);
                      const Json out = m.card->toJson();
                      EXPECT_EQ(out["askUsername"], true);
                      EXPECT_FALSE(out.contains("askAccount"));
                    }},
        MessageCase{"BlankKeepOfferGivesWayToTheSaveOffer",
                    R"({"card": {"keepOffer": {"site": " "}, "saveOffer": {"site": "Zara"}}})",
                    [](const Message& m) {
                      // A blank site makes the first offer count as absent, so the second is used.
                      // Whichever key the site came from, it is written under saveOffer.
                      EXPECT_EQ(m.card->site, "Zara");
                      const Json out = m.card->toJson();
                      EXPECT_EQ(out["saveOffer"], Json({{"site", "Zara"}}));
                      EXPECT_FALSE(out.contains("keepOffer"));
                    }},
        MessageCase{"ActionWithoutKindIsAClick",
                    R"({"card": {"action": {"label": "Pay", "site": "Zara"}}})",
                    [](const Message& m) { EXPECT_EQ(m.card->action->kind, "click"); }},
        MessageCase{"AccountWithoutAddressOffersNothing",
                    R"({"card": {"kind": "connect", "account": {"id": "a1", "address": ""}}})",
                    [](const Message& m) { EXPECT_EQ(m.card->accounts, std::nullopt); }},
        MessageCase{"UsableAccountGivesItsAddressForItsId",
                    R"({"card": {"use": [{"id": "a1", "address": "ada@x.org"},
                                         {"id": "a2", "address": ""}, 7]}})",
                    [](const Message& m) {
                      ASSERT_TRUE(m.card->accounts);
                      // Of the three entries only the first is kept: the second has an empty
                      // address and the third is a number, not an object.
                      EXPECT_EQ(m.card->accounts->use.size(), 1);
                      EXPECT_EQ(m.card->accounts->useAddressOf(QString("a1")), "ada@x.org");
                      EXPECT_EQ(m.card->accounts->useAddressOf(QString("a2")), std::nullopt);
                    }},
        // An odd `rows` reads as none rather than failing the message (and its page).
        MessageCase{"RowsThatAreNotAListReadAsNone", R"({"card": {"rows": 5}})",
                    [](const Message& m) { EXPECT_TRUE(m.card->rows.empty()); }},
        MessageCase{"SendSecondsAsTextCount",
                    R"({"card": {"kind": "countdown", "send": {"id": "s1",
                        "at": "2026-03-05T09:07:00Z", "seconds": "12"}}})",
                    [](const Message& m) {
                      ASSERT_TRUE(m.card->send);
                      EXPECT_EQ(m.card->send->seconds, 12);
                    }},
        MessageCase{"MediaDropsWhatHasNoId",
                    R"({"media": [{"id": "m1"}, 5, {"id": ""}, {"name": "x"}]})",
                    [](const Message& m) {
                      // Of the four entries the number, the empty id and the missing id are
                      // dropped one by one, without losing the entry that is good.
                      ASSERT_EQ(m.media.size(), 1);
                      // Fields missing from the input become empty texts and zeros.
                      EXPECT_EQ(m.media[0], (MediaRef{"m1", "", "", 0, 0, 0}));
                    }}),
    caseName<Message>);

TEST(Records, ConversationWritesAllTwelveKeysInOrderAndReadsBack) {
  const Json in = parse(R"({"id": "c1", "title": "Trip", "kind": "routine",
      "status": "working", "activity": "Looking", "lastMessage": null, "emoji": "x",
      "category": "travel", "needsYou": 2, "callId": null,
      "createdAt": "2026-03-05T10:07:00+01:00", "updatedAt": "2026-03-05T09:08:00.250Z"})");
  const Conversation c = Conversation::fromJson(in);
  const Json out = c.toJson();
  // The order is part of the check: a key added to the record or moved in it has to be changed
  // here as well.
  EXPECT_EQ(keysOf(out), (std::vector<std::string>{"id", "title", "kind", "status", "activity",
                                                   "lastMessage", "emoji", "category", "needsYou",
                                                   "callId", "createdAt", "updatedAt"}));
  // The time is converted to UTC and always carries milliseconds: 10:07 at one hour ahead becomes
  // 09:07 with .000 added.
  EXPECT_EQ(out["createdAt"], "2026-03-05T09:07:00.000Z");
  // An absent last message is written as null and its key is not left out, which keeps the set of
  // keys constant.
  EXPECT_TRUE(out["lastMessage"].is_null());
  EXPECT_EQ(Conversation::fromJson(out), c);
  // Equal values must have equal hashes, or they could not be found again as keys in a QHash.
  EXPECT_EQ(qHash(Conversation::fromJson(out)), qHash(c));
}

TEST(Records, MessageWithAFullCardRoundTripsInTheCardOrder) {
  // The input order differs from the output order on purpose: "use" comes first in the card here
  // and last when written, and "media" comes before "card".
  const Json in = parse(R"({"id": "m1", "conversationId": "c1", "role": "card", "text": "",
      "title": "Sign in", "clientId": "k1", "createdAt": "2026-03-05T09:07:00.000Z",
      "media": [{"id": "f1", "name": "a.pdf", "mime": "application/pdf", "width": 0,
                 "height": 0, "bytes": 12}],
      "card": {"use": [{"id": "a1", "address": "ada@x.org"}], "kind": "question",
        "status": "pending", "title": "Which?", "detail": "Size: M", "options": ["A", 2],
        "answer": "A", "toolkit": "gmail", "url": "/connectors", "taskId": "t1",
        "secret": true, "keepOffer": {"site": "Zara"}, "askUsername": true,
        "action": {"label": "Pay", "site": "Zara", "host": "zara.com", "url": "https://zara.com",
                   "kind": "submit"},
        "alwaysAllows": "pay Zara", "email": true, "look": "the top", "done": "Done",
        "rows": [{"label": "Total", "value": 5}], "step": "s3", "hint": "Tap one",
        "signature": " Ada ", "signatureImage": true,
        "payment": {"total": 499, "site": "Zara", "host": "", "url": ""},
        "media": [{"id": "f2"}],
        "choices": [{"option": "A", "photo": {"id": "p1"}}],
        "send": {"id": "s1", "at": "2026-03-05T09:07:00Z", "to": "Bo"},
        "actions": [{"label": "Skip", "style": "plain"}, {"label": 3, "style": "x"}],
        "account": {"id": "a0", "address": "bo@x.org"}}})");
  const Message m = Message::fromJson(in);
  ASSERT_TRUE(m.card);
  // The number 2 among the options is turned into the text "2" and not dropped.
  EXPECT_EQ(m.card->options, (QStringList{"A", "2"}));
  // The second action, with the number 3 as its label and "x" as its style, is dropped.
  EXPECT_EQ(m.card->actions.size(), 1);
  // Blanks around a signature are kept, unlike those around a category.
  EXPECT_EQ(m.card->signature, " Ada ");
  EXPECT_TRUE(m.card->opensInApp());

  const Json out = m.toJson();
  EXPECT_EQ(keysOf(out), (std::vector<std::string>{"id", "conversationId", "role", "text", "title",
                                                   "card", "clientId", "createdAt", "media"}));
  // The input's keepOffer appears here as saveOffer, in its fixed place after secret.
  EXPECT_EQ(
      keysOf(out["card"]),
      (std::vector<std::string>{"kind",      "status",         "title",   "detail",       "options",
                                "answer",    "toolkit",        "url",     "taskId",       "secret",
                                "saveOffer", "askUsername",    "action",  "alwaysAllows", "email",
                                "look",      "done",           "rows",    "step",         "hint",
                                "signature", "signatureImage", "payment", "media",        "choices",
                                "send",      "actions",        "account", "use"}));
  // Reading back gives an equal message although a key was renamed and the keys were reordered,
  // since both spellings of the offer fill the same field.
  const Message back = Message::fromJson(out);
  EXPECT_EQ(back, m);
  EXPECT_EQ(qHash(back), qHash(m));

  // The change is made to a copy, so that m keeps its media. An empty media list leaves its key
  // out, unlike the null fields of a conversation.
  Message local = m;
  local.media.clear();
  EXPECT_FALSE(local.toJson().contains("media"));
}

TEST(Records, CardsThatDifferOnlyInRowsOrStepAreUnequal) {
  const auto card = [](const char* json) { return MessageCard::fromJson(parse(json)); };
  const MessageCard base = card(R"({"kind": "question", "rows": [{"a": 1, "b": [2]}]})");
  // The same rows in another key order, with a whole number written as a decimal.
  EXPECT_EQ(base, card(R"({"kind": "question", "rows": [{"b": [2.0], "a": 1}]})"));
  // The hash has to ignore key order and the difference between 2 and 2.0, because equality does.
  // A hash of the written text of the rows would break this.
  EXPECT_EQ(qHash(base), qHash(card(R"({"kind": "question", "rows": [{"b": [2.0], "a": 1}]})")));
  // A difference deep inside a row counts: here it is one number in a nested list.
  EXPECT_NE(base, card(R"({"kind": "question", "rows": [{"a": 1, "b": [3]}]})"));
  EXPECT_NE(base, card(R"({"kind": "question", "rows": [{"a": 1, "b": [2]}], "step": "s2"})"));
}

TEST(Records, OptimisticBubbleAndCopies) {
  const QDateTime now(QDate(2026, 3, 5), QTime(10, 7), QTimeZone(3600));
  const Message bubble = Message::optimistic("k1", "c1", "Hi", now);
  // The id is made from the client id with the prefix "local:", which marks the bubble as not yet
  // stored.
  EXPECT_EQ(bubble.id, "local:k1");
  EXPECT_TRUE(bubble.isLocal());
  EXPECT_EQ(bubble.role, MessageRole::user);
  EXPECT_EQ(bubble.delivery, Delivery::sending);
  EXPECT_EQ(bubble.toJson()["createdAt"], "2026-03-05T09:07:00.000Z");
  // Delivery takes part in equality but is not written. Reading the bubble back therefore gives
  // delivered, whatever it was before.
  EXPECT_FALSE(bubble.toJson().contains("delivery"));
  EXPECT_NE(bubble, bubble.withDelivery(Delivery::failed));
  EXPECT_EQ(Message::fromJson(bubble.toJson()).delivery, Delivery::delivered);
}

// ---- pending sends

using SendCase = ReadCase<std::optional<PendingSend>>;
class PendingSendReading : public ::testing::TestWithParam<SendCase> {};

// PendingSend::parse returns an empty optional when the id or the time cannot be read. Rows that
// look at a field rely on their input having both.
TEST_P(PendingSendReading, ReadsByTheRules) {
  GetParam().check(PendingSend::parse(parse(GetParam().json)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PendingSendReading,
    ::testing::Values(
        SendCase{"IdTimeAndRecipientOnly", R"({"id": "s1", "at": "2026-03-05T09:07:00Z",
                   "to": "Bo"})",
                 [](const std::optional<PendingSend>& s) {
                   ASSERT_TRUE(s);
                   // Only id, time and recipient are given, so everything from here on is a
                   // default. The doing and done texts are built from the recipient, the other
                   // labels are fixed.
                   EXPECT_EQ(s->seconds, 0);
                   EXPECT_EQ(s->text, "");
                   EXPECT_EQ(s->state, SendState::waiting);
                   EXPECT_EQ(s->note, std::nullopt);
                   EXPECT_EQ(s->app, "");
                   EXPECT_EQ(s->doing, "Sending to Bo");
                   EXPECT_EQ(s->done, "Sent to Bo");
                   EXPECT_EQ(s->stopped, "Stopped, not sent");
                   EXPECT_EQ(s->failed, "Not sent");
                   EXPECT_EQ(s->now, "Send now");
                   EXPECT_EQ(s->again, "Send again");
                 }},
        SendCase{"NoRecipient", R"({"id": "s1", "at": "2026-03-05T09:07:00Z"})",
                 [](const std::optional<PendingSend>& s) {
                   // Without a recipient the texts are still built, and end in the blank that
                   // would come before the name.
                   EXPECT_EQ(s->doing, "Sending to ");
                   EXPECT_EQ(s->done, "Sent to ");
                 }},
        SendCase{"DecimalSecondsTruncate", R"({"id": "s", "at": "2026-03-05", "seconds": 12.9})",
                 [](const std::optional<PendingSend>& s) { EXPECT_EQ(s->seconds, 12); }},
        SendCase{"NullSecondsAreZero", R"({"id": "s", "at": "2026-03-05", "seconds": null})",
                 [](const std::optional<PendingSend>& s) { EXPECT_EQ(s->seconds, 0); }},
        // Read as every other integer: a number in a text counts, anything else is 0.
        SendCase{"SecondsAsTextCount", R"({"id": "s", "at": "2026-03-05", "seconds": "12"})",
                 [](const std::optional<PendingSend>& s) { EXPECT_EQ(s->seconds, 12); }},
        SendCase{"SecondsOfAnotherKindAreZero",
                 R"({"id": "s", "at": "2026-03-05", "seconds": [1]})",
                 [](const std::optional<PendingSend>& s) { EXPECT_EQ(s->seconds, 0); }},
        SendCase{
            "CapitalisedStateIsWaiting", R"({"id": "s", "at": "2026-03-05", "state": "SENT"})",
            [](const std::optional<PendingSend>& s) { EXPECT_EQ(s->state, SendState::waiting); }},
        SendCase{"NumericIdIsItsText", R"({"id": 42, "at": "2026-03-05", "state": "failed"})",
                 [](const std::optional<PendingSend>& s) {
                   // A numeric id is accepted as its text, while the next case shows that a
                   // numeric time is not.
                   EXPECT_EQ(s->id, "42");
                   EXPECT_EQ(s->state, SendState::failed);
                 }},
        SendCase{"NumericTimeIsUnreadable", R"({"id": "s", "at": 1741165620})",
                 [](const std::optional<PendingSend>& s) { EXPECT_EQ(s, std::nullopt); }},
        SendCase{"EmptyIdIsUnreadable", R"({"id": "", "at": "2026-03-05"})",
                 [](const std::optional<PendingSend>& s) { EXPECT_EQ(s, std::nullopt); }}),
    caseName<std::optional<PendingSend>>);

TEST(Records, PendingSendWritesFifteenKeysInUtc) {
  auto s = PendingSend::parse(parse(R"({"id": "s1", "at": "2026-03-05T10:07:00+01:00",
      "seconds": 30, "to": "Bo", "text": "Hi", "state": "stopped", "app": "WhatsApp",
      "toolkit": "whatsapp", "doing": "Texting Bo"})"));
  ASSERT_TRUE(s);
  Json out = s->toJson();
  EXPECT_EQ(out["at"], "2026-03-05T09:07:00.000Z");
  // With no note its key is left out, so there are fourteen keys here. The labels that the input
  // does not give are written with their defaults.
  EXPECT_EQ(keysOf(out), (std::vector<std::string>{"id", "at", "seconds", "to", "text", "state",
                                                   "app", "toolkit", "doing", "done", "stopped",
                                                   "failed", "now", "again"}));
  s->note = "No signal";
  out = s->toJson();
  // Once set, the note is the fifteenth key. It goes in at index 6, right after state, and not at
  // the end.
  EXPECT_EQ(keysOf(out)[6], "note");
  EXPECT_EQ(PendingSend::parse(out), s);
  // A bare text is not an object and gives no send, rather than one that has the text as its id.
  EXPECT_EQ(PendingSend::parse(Json("s1")), std::nullopt);
}

// ---- media, option photos and payments

TEST(Records, MediaReadsNumbersLeniently) {
  const MediaRef m = MediaRef::fromJson(parse(R"({"id": "m1", "width": "640", "bytes": 12.9})"));
  EXPECT_EQ(m.width, 640);
  // A decimal is truncated, not rounded: 12.9 gives 12.
  EXPECT_EQ(m.bytes, 12);
  // A list is read only from an array. A single object is not taken as a list of one, even when it
  // is a valid item.
  EXPECT_TRUE(MediaRef::listOf(parse(R"({"id": "m1"})")).isEmpty());
  EXPECT_TRUE(MediaRef::listOf(Json("m1")).isEmpty());
  EXPECT_EQ(keysOf(m.toJson()),
            (std::vector<std::string>{"id", "name", "mime", "width", "height", "bytes"}));
}

TEST(Records, OptionPhotosNeedAnOptionAndAPhotoWithAnId) {
  // Each of the four entries fails for its own reason: no option, an empty option, a photo without
  // an id, and an option that is a number.
  EXPECT_TRUE(optionPhotosOf(parse(R"([{"photo": {"id": "p1"}}, {"option": "", "photo": {"id":
      "p2"}}, {"option": "A", "photo": {"name": "x"}}, {"option": 5, "photo": {"id": "p3"}}])"))
                  .isEmpty());
  const auto kept = optionPhotosOf(parse(R"([{"option": "A", "photo": {"id": "p1"}}])"));
  ASSERT_EQ(kept.size(), 1);
  EXPECT_EQ(kept[0].photo.id, "p1");
}

TEST(Records, PaymentRequestTextsAndWalletCheckout) {
  const auto p = PaymentRequest::parse(parse(R"({"upi": "upi://pay?pa=x", "total": 499,
      "site": "  ", "host": "zara.com", "expiresAt": "2026-03-05T10:07:00+01:00",
      "link": {"test": "true", "items": [{"name": 42, "quantity": "2"}, {"name": " "},
               {"name": "Shirt", "quantity": 2.7, "unitAmount": 1999}]}})"));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->upiLink, std::nullopt);  // a text, not an object
  // The total is held as text, so the number 499 becomes "499". A blank total further down becomes
  // none, while a blank site becomes an empty text.
  EXPECT_EQ(p->total, "499");
  EXPECT_EQ(p->site, "");
  ASSERT_TRUE(p->link);
  EXPECT_EQ(p->link->status, "pending_approval");
  // Only a real boolean counts here: the text "true" leaves the flag false.
  EXPECT_FALSE(p->link->test);
  // The quantity "2" is a text and gives the default of 1, although texts count as numbers in
  // media and pending sends. The blank name is dropped, and 2.7 is truncated to 2.
  EXPECT_EQ(p->link->items, (QList<LinkPayItem>{{"42", 1, 0}, {"Shirt", 2, 1999}}));
  EXPECT_EQ(PaymentRequest::parse(parse(R"({"total": "   "})"))->total, std::nullopt);

  const Json out = p->toJson();
  // The unusable upi value has no key in the output, while url, which the input lacks, is written.
  EXPECT_EQ(keysOf(out),
            (std::vector<std::string>{"total", "site", "host", "url", "expiresAt", "link"}));
  EXPECT_EQ(out["expiresAt"], "2026-03-05T09:07:00.000Z");
  // The amount, merchant and approval address are written although the input has none of them.
  EXPECT_EQ(keysOf(out["link"]), (std::vector<std::string>{"status", "amountText", "merchant",
                                                           "approvalUrl", "items", "test"}));
  EXPECT_EQ(PaymentRequest::parse(out), p);
  EXPECT_EQ(qHash(*PaymentRequest::parse(out)), qHash(*p));
}

}  // namespace

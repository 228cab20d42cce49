// The WhatsApp link's records, its service client over the fake service, and the device cache of
// chat pages.
#include <gtest/gtest.h>

#include <functional>

#include "core/errors/app_exception.h"
#include "core/utils/json.h"
#include "features/whatsapp_link/data/wa_chat_cache.h"
#include "features/whatsapp_link/data/whatsapp_link_api.h"
#include "whatsapp_link_fixture.h"

namespace {

Json parsed(const char* text) { return *parseJsonOrNull(QByteArray(text)); }

struct LinkCase {
  const char* name;
  const char* json;
  std::function<void(const WhatsAppLink&)> check;
};

std::vector<LinkCase> linkCases() {
  return {
      {"UpperCaseStatusIsUnlinked", R"({"status": "CONNECTED"})",
       [](const WhatsAppLink& l) { EXPECT_EQ(l.status, WaLinkStatus::unlinked); }},
      {"EmptyObjectHasTheDefaults", "{}",
       [](const WhatsAppLink& l) {
         EXPECT_EQ(l, WhatsAppLink{});
         EXPECT_EQ(l.maxContacts, 10);
         EXPECT_EQ(l.maxGroups, 5);
         EXPECT_FALSE(l.picked.has_value());
       }},
      {"LoggedOutReadsItsWireName",
       R"({"status": "logged_out", "linkedAt": "2026-03-01T10:00:00Z"})",
       [](const WhatsAppLink& l) {
         EXPECT_EQ(l.status, WaLinkStatus::loggedOut);
         ASSERT_TRUE(l.linkedAt.has_value());
         EXPECT_EQ(l.linkedAt->toUTC(),
                   QDateTime(QDate(2026, 3, 1), QTime(10, 0), QTimeZone::utc()));
       }},
      {"PickedNullIsNone", R"({"picked": null})",
       [](const WhatsAppLink& l) { EXPECT_FALSE(l.picked.has_value()); }},
      {"PickedTextIsNone", R"({"picked": "c1"})",
       [](const WhatsAppLink& l) { EXPECT_FALSE(l.picked.has_value()); }},
      {"PickedEmptyListIsEmpty", R"({"picked": []})",
       [](const WhatsAppLink& l) {
         ASSERT_TRUE(l.picked.has_value());
         EXPECT_TRUE(l.picked->isEmpty());
       }},
      {"PickedKeepsOnlyObjects", R"({"picked": [3, {"chatKey": "c1", "name": "Asha"}]})",
       [](const WhatsAppLink& l) {
         ASSERT_TRUE(l.picked.has_value());
         ASSERT_EQ(l.picked->size(), 1);
         EXPECT_EQ(l.picked->first().chatKey, "c1");
       }},
  };
}

class WaLinkParse : public ::testing::TestWithParam<LinkCase> {};

TEST_P(WaLinkParse, Reads) { GetParam().check(WhatsAppLink::fromJson(parsed(GetParam().json))); }

INSTANTIATE_TEST_SUITE_P(WaRecords, WaLinkParse, ::testing::ValuesIn(linkCases()),
                         [](const auto& info) { return std::string(info.param.name); });

struct ChatCase {
  const char* name;
  const char* json;
  std::function<void(const WaChat&)> check;
};

std::vector<ChatCase> chatCases() {
  return {
      {"MemberCountAsTextIsNone", R"({"kind": "group", "memberCount": "12"})",
       [](const WaChat& c) {
         EXPECT_FALSE(c.memberCount.has_value());
         EXPECT_EQ(c.detail(), "Group");
       }},
      {"RealMemberCountIsTruncated", R"({"kind": "group", "memberCount": 12.7})",
       [](const WaChat& c) {
         EXPECT_EQ(c.memberCount, 12);
         EXPECT_EQ(c.detail(), "12 members");
       }},
      {"OneMemberIsSingular", R"({"kind": "group", "memberCount": 1})",
       [](const WaChat& c) { EXPECT_EQ(c.detail(), "1 member"); }},
      {"UnreadAsTextIsZero", R"({"unread": "3"})", [](const WaChat& c) { EXPECT_EQ(c.unread, 0); }},
      {"CapitalisedLabelIsNone", R"({"label": "Business"})",
       [](const WaChat& c) { EXPECT_FALSE(c.label.has_value()); }},
      {"LowerCaseLabelIsNamed", R"({"label": "business"})",
       [](const WaChat& c) {
         EXPECT_EQ(c.label, "Business");
         EXPECT_EQ(c.toJson()["label"], "business");
       }},
      {"ContactWithoutNumberHasNoDetail", R"({"kind": "contact"})",
       [](const WaChat& c) { EXPECT_EQ(c.detail(), ""); }},
      {"ContactDetailIsTheNumber", R"({"kind": "stranger", "number": "919876543210"})",
       [](const WaChat& c) {
         EXPECT_EQ(c.kind, WaChatKind::contact);
         EXPECT_EQ(c.detail(), "+91 98765 43210");
       }},
      {"ToJsonLeavesOutUnreadAndCook",
       R"({"chatKey": "c1", "name": "A", "kind": "group", "unread": 4, "cook": true, "selected": true})",
       [](const WaChat& c) {
         EXPECT_TRUE(c.cook);
         EXPECT_EQ(
             c.toJson().dump(),
             R"({"chatKey":"c1","name":"A","kind":"group","number":null,"memberCount":null,"selected":true})");
         const WaChat back = WaChat::fromJson(c.toJson());
         EXPECT_EQ(back.unread, 0);
         EXPECT_FALSE(back.cook);
       }},
  };
}

class WaChatParse : public ::testing::TestWithParam<ChatCase> {};

TEST_P(WaChatParse, Reads) { GetParam().check(WaChat::fromJson(parsed(GetParam().json))); }

INSTANTIATE_TEST_SUITE_P(WaRecords, WaChatParse, ::testing::ValuesIn(chatCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WaRecords, FormatsNumbers) {
  EXPECT_EQ(formatWaNumber("919876543210"), "+91 98765 43210");
  EXPECT_EQ(formatWaNumber("9876543210"), "+9876543210");
  EXPECT_EQ(formatWaNumber("449876543210"), "+449876543210");
  EXPECT_EQ(formatWaNumber("91987654321"), "+91987654321");
}

TEST(WaRecords, WithSelectedKeepsTheChatButItsUnreadCount) {
  const WaChat chat{.chatKey = "c1", .name = "A", .unread = 3, .cook = true};
  EXPECT_EQ(chat.withSelected(false), chat);
  const WaChat ticked = chat.withSelected(true);
  EXPECT_TRUE(ticked.selected);
  EXPECT_TRUE(ticked.cook);
  EXPECT_EQ(ticked.unread, 0);
}

TEST(WaRecords, PairCodeWithoutExpiryIsAlreadyExpired) {
  const WaPairCode code = WaPairCode::fromJson(parsed(R"({"code": "AB-12"})"));
  EXPECT_EQ(code.code, "AB-12");
  EXPECT_EQ(code.expiresAt.toMSecsSinceEpoch(), 0);
  EXPECT_FALSE(code.phone.has_value());
}

// ---- the cache

class WaChatCacheTest : public ::testing::Test {
 protected:
  std::shared_ptr<MemoryPreferenceStore> prefs = std::make_shared<MemoryPreferenceStore>();
  WaChatPage page(std::initializer_list<const char*> keys, std::optional<QString> next = {}) {
    WaChatPage p{.next = std::move(next)};
    for (const char* key : keys)
      p.items << WaChat{.chatKey = key, .name = QString(key).toUpper(), .unread = 2, .cook = true};
    return p;
  }
};

TEST_F(WaChatCacheTest, KeepsPagesForItsUserAcrossInstances) {
  WaChatCache(prefs, QString("u1")).put(WaTab::contacts, page({"c1", "c2"}, "20"), std::nullopt);
  WaChatCache(prefs, QString("u1")).put(WaTab::contacts, page({"c3"}), QString("20"));

  WaChatCache again(prefs, QString("u1"));
  const auto first = again.page(WaTab::contacts, std::nullopt);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->next, "20");
  ASSERT_EQ(first->items.size(), 2);
  EXPECT_EQ(first->items[0].unread, 0);
  EXPECT_FALSE(first->items[0].cook);
  EXPECT_EQ(again.page(WaTab::contacts, QString("20"))->items.size(), 1);
  EXPECT_FALSE(again.page(WaTab::groups, std::nullopt).has_value());
}

TEST_F(WaChatCacheTest, IgnoresTextStoredForAnotherUserAndOverwritesIt) {
  WaChatCache(prefs, QString("u2")).put(WaTab::contacts, page({"c1"}), std::nullopt);
  prefs->setString(WaChatCache::keyFor("u1"), *prefs->getString(WaChatCache::keyFor("u2")));

  WaChatCache mine(prefs, QString("u1"));
  EXPECT_FALSE(mine.page(WaTab::contacts, std::nullopt).has_value());
  mine.put(WaTab::groups, page({"g1"}), std::nullopt);
  const Json stored = *parseJsonOrNull(prefs->getString(WaChatCache::keyFor("u1"))->toUtf8());
  EXPECT_EQ(stored["uid"], "u1");
  EXPECT_EQ(stored["pages"].size(), 1u);
}

TEST_F(WaChatCacheTest, UnreadableTextStartsEmpty) {
  for (const char* text : {"not json", R"({"uid": "u1", "pages": {"contacts|": 3}})", "[]"}) {
    prefs->setString(WaChatCache::keyFor("u1"), text);
    EXPECT_FALSE(WaChatCache(prefs, QString("u1")).page(WaTab::contacts, std::nullopt)) << text;
  }
}

TEST_F(WaChatCacheTest, SkipsPagesSentWhileSyncing) {
  WaChatCache cache(prefs, QString("u1"));
  cache.put(WaTab::contacts, page({"c1"}), std::nullopt);
  WaChatPage syncing = page({"c9"});
  syncing.syncing = true;
  cache.put(WaTab::contacts, syncing, std::nullopt);
  EXPECT_EQ(cache.page(WaTab::contacts, std::nullopt)->items[0].chatKey, "c1");
  EXPECT_EQ(WaChatCache(prefs, QString("u1")).page(WaTab::contacts, std::nullopt)->items[0].chatKey,
            "c1");
}

TEST_F(WaChatCacheTest, MarkSelectedTicksExactlyTheGivenKeys) {
  WaChatCache cache(prefs, QString("u1"));
  WaChatPage first = page({"c1", "c2"}, "2");
  first.items[1].selected = true;
  cache.put(WaTab::contacts, first, std::nullopt);
  cache.put(WaTab::groups, page({"g1"}), std::nullopt);
  cache.markSelected({"c1", "g1"});
  WaChatCache back(prefs, QString("u1"));
  const auto contacts = back.page(WaTab::contacts, std::nullopt);
  EXPECT_TRUE(contacts->items[0].selected);
  EXPECT_FALSE(contacts->items[1].selected);
  EXPECT_EQ(contacts->next, "2");
  EXPECT_TRUE(back.page(WaTab::groups, std::nullopt)->items[0].selected);
}

TEST_F(WaChatCacheTest, WithoutAUserKeepsNothingOnTheDevice) {
  WaChatCache cache(prefs, std::nullopt);
  cache.put(WaTab::contacts, page({"c1"}), std::nullopt);
  EXPECT_TRUE(prefs->keys().isEmpty());
}

// ---- the service client

class WhatsAppLinkApiTest : public WhatsAppLinkFixture {
 protected:
  std::shared_ptr<WhatsAppLinkApi> api() { return c().read(whatsAppLinkApiProvider); }
};

TEST_F(WhatsAppLinkApiTest, ChatsSendsOnlyWhatItIsGiven) {
  wa().seedChats(3, 0);
  const WaChatPage page = run(api()->chats(WaTab::contacts, std::nullopt, ""));
  EXPECT_EQ(page.items.size(), 3);
  EXPECT_FALSE(page.next.has_value());
  (void)run(api()->chats(WaTab::groups, QString("20"), "  "));
  const auto requests = service.requestsTo("GET", "/v1/me/whatsapp/link/chats");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].target, "/v1/me/whatsapp/link/chats?tab=contacts");
  EXPECT_EQ(requests[1].queryValue("q"), "  ");
  EXPECT_EQ(requests[1].queryValue("cursor"), "20");
  EXPECT_EQ(requests[1].queryValue("tab"), "groups");
}

TEST_F(WhatsAppLinkApiTest, AvatarKeyIsOnePathSegmentAndErrorsGiveNone) {
  wa().pictures = {"a/b c"};
  const auto bytes = run(api()->avatar("a/b c"));
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(bytes->toStdString(), fakeAvatarPng());
  EXPECT_EQ(service.requests().back().target, "/v1/me/whatsapp/link/chats/a%2Fb%20c/avatar");
  EXPECT_FALSE(run(api()->avatar("none")).has_value());
}

TEST_F(WhatsAppLinkApiTest, EmptyRepliesGiveEmptyConversationIds) {
  wa().catchUp = "";
  wa().addedConversation = "";
  EXPECT_EQ(run(api()->catchUp()), "");
  EXPECT_EQ(run(api()->addNew({})), "");
  wa().catchUp = "v9";
  EXPECT_EQ(run(api()->catchUp()), "v9");
}

TEST_F(WhatsAppLinkApiTest, SaveChatsAnswersWhatTheServiceKept) {
  wa().seedChats(12, 1);
  wa().maxContacts = 2;
  const auto kept = run(api()->saveChats({"c001", "c002", "c003", "g001", "nobody"}));
  QStringList keys;
  for (const WaChat& chat : kept) keys << chat.chatKey;
  EXPECT_EQ(keys, (QStringList{"c001", "c002", "g001"}));
  EXPECT_EQ(service.requests().back().body,
            R"({"chatKeys":["c001","c002","c003","g001","nobody"]})");
}

TEST_F(WhatsAppLinkApiTest, NotOfferedIsA404) {
  wa().notOffered = true;
  std::exception_ptr failure;
  try {
    (void)run(api()->status());
  } catch (...) {
    failure = std::current_exception();
  }
  EXPECT_TRUE(waNotOffered(failure));
  EXPECT_FALSE(waNotOffered(std::make_exception_ptr(ApiException(500, std::nullopt, "No."))));
  EXPECT_FALSE(waNotOffered(nullptr));
}

}  // namespace

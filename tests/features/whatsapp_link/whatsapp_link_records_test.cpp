// The WhatsApp link's records, its service client over the fake service, and the device cache of
// chat pages.
#include <gtest/gtest.h>

#include <functional>

#include "core/errors/app_exception.h"
#include "core/utils/json.h"
#include "fake_clock.h"
#include "features/whatsapp_link/data/wa_chat_cache.h"
#include "features/whatsapp_link/data/whatsapp_link_api.h"
#include "run_until.h"
#include "whatsapp_link_fixture.h"

namespace {

// Takes the parse result without checking it, so every text in the tables below must be valid
// JSON. Values of the wrong type inside it are fine, since handling those is the records' job.
Json readJson(const char* text) { return *parseJsonOrNull(QByteArray(text)); }

// One row of the table. Each row brings its own check because the rows look at different fields.
// The name becomes the last part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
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
         // Equality alone would still hold if a default changed on both sides, so the limits of 10
         // and 5 are pinned as numbers too.
         EXPECT_EQ(l, WhatsAppLink{});
         EXPECT_EQ(l.maxContacts, 10);
         EXPECT_EQ(l.maxGroups, 5);
         EXPECT_FALSE(l.picked.has_value());
       }},
      {"LoggedOutReadsItsWireName",
       R"({"status": "logged_out", "linkedAt": "2026-03-01T10:00:00Z"})",
       [](const WhatsAppLink& l) {
         EXPECT_EQ(l.status, WaLinkStatus::loggedOut);
         // An ASSERT, because the next line reads through the optional and must not run when it is
         // empty.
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
         // A list with nothing in it is still an answer: null or text gives no value at all, while
         // [] gives a value that holds no chats. Code that tells the two apart depends on this.
         ASSERT_TRUE(l.picked.has_value());
         EXPECT_TRUE(l.picked->isEmpty());
       }},
      // Counts are whole numbers of 64 bits from 0 up: one past 32 bits stays whole, and one
      // that is negative or does not fit takes the count's default.
      {"CountsPast32BitsStayWhole",
       R"({"maxContacts": 2147483648, "selectedChats": 4294967306, "newUnread": 4294967306})",
       [](const WhatsAppLink& l) {
         // 2147483648 is 2^31, one more than a signed 32-bit number holds. 4294967306 is 2^32 +
         // 10, which would turn into a believable 10 if it were cut to 32 bits anywhere on the
         // way.
         EXPECT_EQ(l.maxContacts, 2147483648);
         EXPECT_EQ(l.selectedChats, 4294967306);
         EXPECT_EQ(l.newUnread, 4294967306);
       }},
      {"NegativeOrHugeCountsTakeTheirDefaults",
       R"({"maxContacts": -1, "maxGroups": 1e300, "unread": 9223372036854775808,
           "selectedChats": -4294967306, "newChats": -1e300})",
       [](const WhatsAppLink& l) {
         // The fallback is each field's own default and not zero, so -1 contacts reads as 10. The
         // unread value is 2^63, one past the largest signed 64-bit number, and 1e300 is far
         // outside the range.
         EXPECT_EQ(l.maxContacts, 10);
         EXPECT_EQ(l.maxGroups, 5);
         EXPECT_EQ(l.unread, 0);
         EXPECT_EQ(l.selectedChats, 0);
         EXPECT_EQ(l.newChats, 0);
       }},
      {"PickedKeepsOnlyObjects", R"({"picked": [3, {"chatKey": "c1", "name": "Asha"}]})",
       [](const WhatsAppLink& l) {
         ASSERT_TRUE(l.picked.has_value());
         // The 3 is skipped and the object after it is still read, so one bad entry does not cost
         // the whole list.
         ASSERT_EQ(l.picked->size(), 1);
         EXPECT_EQ(l.picked->first().chatKey, "c1");
       }},
  };
}

class WaLinkParse : public ::testing::TestWithParam<LinkCase> {};

// Each row runs as a test of its own, so a failing row does not hide the ones after it.
TEST_P(WaLinkParse, Reads) { GetParam().check(WhatsAppLink::fromJson(readJson(GetParam().json))); }

INSTANTIATE_TEST_SUITE_P(WaRecords, WaLinkParse, ::testing::ValuesIn(linkCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Same shape as LinkCase, but the checks also cover what is worked out from the record: detail()
// and toJson().
struct ChatCase {
  const char* name;
  const char* json;
  std::function<void(const WaChat&)> check;
};

std::vector<ChatCase> chatCases() {
  return {
      {"MemberCountAsTextIsNone", R"({"kind": "group", "memberCount": "12"})",
       [](const WaChat& c) {
         // Text is never turned into a number, even when it reads like one. Without a count, the
         // detail falls back to the plain word for the kind.
         EXPECT_FALSE(c.memberCount.has_value());
         EXPECT_EQ(c.detail(), "Group");
       }},
      {"RealMemberCountIsTruncated", R"({"kind": "group", "memberCount": 12.7})",
       [](const WaChat& c) {
         // The fraction is dropped and not rounded: 12.7 gives 12, where rounding would give 13.
         EXPECT_EQ(c.memberCount, 12);
         EXPECT_EQ(c.detail(), "12 members");
       }},
      {"OneMemberIsSingular", R"({"kind": "group", "memberCount": 1})",
       [](const WaChat& c) { EXPECT_EQ(c.detail(), "1 member"); }},
      {"UnreadAsTextIsZero", R"({"unread": "3"})", [](const WaChat& c) { EXPECT_EQ(c.unread, 0); }},
      {"CountsPast32BitsStayWhole",
       R"({"kind": "group", "memberCount": 4294967306, "unread": 2147483648.5})",
       [](const WaChat& c) {
         // Both rules at once: 2^32 + 10 stays whole, and 2147483648.5 loses only its half.
         EXPECT_EQ(c.memberCount, 4294967306);
         EXPECT_EQ(c.detail(), "4294967306 members");
         EXPECT_EQ(c.unread, 2147483648);
       }},
      // Out of range of 64 bits (undefined behaviour when converted) or negative: none.
      {"NegativeOrHugeCountsAreNone", R"({"kind": "group", "memberCount": 1e300, "unread": -1})",
       [](const WaChat& c) {
         // The same kind of bad value ends differently in the two fields: memberCount is optional
         // and becomes none, while unread is a plain number and becomes 0.
         EXPECT_FALSE(c.memberCount.has_value());
         EXPECT_EQ(c.unread, 0);
       }},
      {"CountsBeyond64BitsAreNone",
       R"({"kind": "group", "memberCount": 9223372036854775808, "unread": -1e300})",
       [](const WaChat& c) {
         // The first value is 2^63, just past the range, and the second is far below it, so both
         // ends are covered.
         EXPECT_FALSE(c.memberCount.has_value());
         EXPECT_EQ(c.unread, 0);
       }},
      {"ANegativeMemberCountIsNone", R"({"kind": "group", "memberCount": -3})",
       [](const WaChat& c) { EXPECT_EQ(c.detail(), "Group"); }},
      {"CapitalisedLabelIsNone", R"({"label": "Business"})",
       [](const WaChat& c) { EXPECT_FALSE(c.label.has_value()); }},
      {"LowerCaseLabelIsNamed", R"({"label": "business"})",
       [](const WaChat& c) {
         // Only the lower-case wire form is accepted. The record holds the display form with its
         // capital, and toJson() turns it back to lower case, so a label survives being written
         // and read again.
         EXPECT_EQ(c.label, "Business");
         EXPECT_EQ(c.toJson()["label"], "business");
       }},
      {"ContactWithoutNumberHasNoDetail", R"({"kind": "contact"})",
       [](const WaChat& c) { EXPECT_EQ(c.detail(), ""); }},
      {"ContactDetailIsTheNumber", R"({"kind": "stranger", "number": "919876543210"})",
       [](const WaChat& c) {
         // A kind that is not known reads as a contact, so the detail is the formatted number and
         // not a member count.
         EXPECT_EQ(c.kind, WaChatKind::contact);
         EXPECT_EQ(c.detail(), "+91 98765 43210");
       }},
      {"ToJsonLeavesOutUnreadAndCook",
       R"({"chatKey": "c1", "name": "A", "kind": "group", "unread": 4, "cook": true, "selected": true})",
       [](const WaChat& c) {
         EXPECT_TRUE(c.cook);
         // The whole text is compared, so the order of the keys counts as well as their values. A
         // missing number or memberCount is written as null, while a missing label is left out
         // altogether.
         EXPECT_EQ(
             c.toJson().dump(),
             R"({"chatKey":"c1","name":"A","kind":"group","number":null,"memberCount":null,"selected":true})");
         // Going through toJson() and back loses these two fields for good: unread falls from 4 to
         // 0 and cook from true to false.
         const WaChat back = WaChat::fromJson(c.toJson());
         EXPECT_EQ(back.unread, 0);
         EXPECT_FALSE(back.cook);
       }},
  };
}

class WaChatParse : public ::testing::TestWithParam<ChatCase> {};

TEST_P(WaChatParse, Reads) { GetParam().check(WaChat::fromJson(readJson(GetParam().json))); }

INSTANTIATE_TEST_SUITE_P(WaRecords, WaChatParse, ::testing::ValuesIn(chatCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Grouping needs both the 91 prefix and twelve digits. The second number has ten digits, the third
// has twelve but starts with 44, and the fourth starts with 91 but has eleven, so those three only
// gain a plus sign.
TEST(WaRecords, FormatsNumbers) {
  EXPECT_EQ(formatWaNumber("919876543210"), "+91 98765 43210");
  EXPECT_EQ(formatWaNumber("9876543210"), "+9876543210");
  EXPECT_EQ(formatWaNumber("449876543210"), "+449876543210");
  EXPECT_EQ(formatWaNumber("91987654321"), "+91987654321");
}

TEST(WaRecords, WithSelectedKeepsTheChatButItsUnreadCount) {
  // The chat starts unselected, so withSelected(false) changes nothing and gives back an equal
  // record, its unread count of 3 included. Only a real change of the selection resets the count.
  const WaChat chat{.chatKey = "c1", .name = "A", .unread = 3, .cook = true};
  EXPECT_EQ(chat.withSelected(false), chat);
  const WaChat ticked = chat.withSelected(true);
  EXPECT_TRUE(ticked.selected);
  EXPECT_TRUE(ticked.cook);
  EXPECT_EQ(ticked.unread, 0);
}

TEST(WaRecords, PairCodeWithoutExpiryIsAlreadyExpired) {
  const WaPairCode code = WaPairCode::fromJson(readJson(R"({"code": "AB-12"})"));
  EXPECT_EQ(code.code, "AB-12");
  // A missing expiry becomes the epoch, a moment long past, so code that compares it with the
  // clock treats the pairing code as expired and needs no separate case for a missing time.
  EXPECT_EQ(code.expiresAt.toMSecsSinceEpoch(), 0);
  EXPECT_FALSE(code.phone.has_value());
}

// ---- the cache

// A store that counts its writes.
class CountingStore final : public PreferenceStore {
 public:
  QVariant value(const QString& key) const override { return values.value(key); }
  void setValue(const QString& key, const QVariant& value) override {
    // Only setting a value counts. A removal goes through uncounted, so a clear does not show up
    // in `writes`.
    ++writes;
    values.setValue(key, value);
  }
  void remove(const QString& key) override { values.remove(key); }
  QStringList keys() const override { return values.keys(); }

  MemoryPreferenceStore values;
  int writes = 0;
};

// All caches made in one test share this store and this clock. A second cache therefore stands for
// a later run of the program: it can know only what an earlier one wrote to the store, and that
// write waits for the clock to pass kWriteDelay.
class WaChatCacheTest : public ::testing::Test {
 protected:
  std::shared_ptr<CountingStore> prefs = std::make_shared<CountingStore>();
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();

  // Makes a new cache at each call, with nothing carried over in memory. Passing nullopt stands
  // for nobody being signed in.
  WaChatCache cache(std::optional<QString> uid = QString("u1")) { return {prefs, uid, clock}; }
  // The keys of the chats, the ones in `chosen` marked selected.
  static WaChatPage page(std::initializer_list<const char*> keys, std::optional<QString> next = {},
                         QSet<QString> chosen = {}) {
    // Every chat gets unread 2 and cook set, the two fields toJson() leaves out, so a test can
    // tell a page read back from the one that was put in.
    WaChatPage p{.next = std::move(next)};
    for (const char* key : keys)
      p.items << WaChat{.chatKey = key,
                        .name = QString(key).toUpper(),
                        .selected = chosen.contains(key),
                        .unread = 2,
                        .cook = true};
    return p;
  }
  // Reads through two optionals unchecked, so call it only once something has been written for
  // that user.
  Json stored(const QString& uid = "u1") const {
    return *parseJsonOrNull(prefs->getString(WaChatCache::keyFor(uid))->toUtf8());
  }
};

TEST_F(WaChatCacheTest, KeepsPagesForItsUserAcrossInstances) {
  {
    WaChatCache first = cache();
    first.put(WaTab::contacts, page({"c1", "c2"}, "20"), std::nullopt);
    // The write hangs on a timer of the fake clock. The jump lets it happen while this cache is
    // still alive.
    clock->advance(WaChatCache::kWriteDelay);
  }
  {
    WaChatCache second = cache();
    // c3 is marked chosen because a later page without a chosen chat would not be kept. The first
    // page must survive this write, so the second cache has to take in the stored text before it
    // writes its own.
    second.put(WaTab::contacts, page({"c3"}, std::nullopt, {"c3"}), QString("20"));
    clock->advance(WaChatCache::kWriteDelay);
  }

  WaChatCache again = cache();
  // A page is looked up by its tab and by the cursor it was asked for with, where nullopt means
  // the first page. The "20" inside the page is the cursor of the page after it.
  const auto first = again.page(WaTab::contacts, std::nullopt);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->next, "20");
  ASSERT_EQ(first->items.size(), 2);
  // It went in as 2 with cook set; neither is stored.
  EXPECT_EQ(first->items[0].unread, 0);
  EXPECT_FALSE(first->items[0].cook);
  EXPECT_EQ(again.page(WaTab::contacts, QString("20"))->items.size(), 1);
  // The tabs are kept apart, so pages of contacts never answer for groups.
  EXPECT_FALSE(again.page(WaTab::groups, std::nullopt).has_value());
}

TEST_F(WaChatCacheTest, IgnoresTextStoredForAnotherUserAndOverwritesIt) {
  {
    WaChatCache other = cache(QString("u2"));
    other.put(WaTab::contacts, page({"c1"}), std::nullopt);
    clock->advance(WaChatCache::kWriteDelay);
  }
  // The key now says u1 while the text inside still names u2. The cache has to compare the uid in
  // the text and may not rely on the key alone.
  prefs->setString(WaChatCache::keyFor("u1"), *prefs->getString(WaChatCache::keyFor("u2")));

  WaChatCache mine = cache();
  EXPECT_FALSE(mine.page(WaTab::contacts, std::nullopt).has_value());
  mine.put(WaTab::groups, page({"g1"}), std::nullopt);
  clock->advance(WaChatCache::kWriteDelay);
  EXPECT_EQ(stored()["uid"], "u1");
  // Only the groups page is there: the other user's contacts page was replaced and not merged into
  // the new text.
  EXPECT_EQ(stored()["pages"].size(), 1u);
}

TEST_F(WaChatCacheTest, UnreadableTextStartsEmpty) {
  // Three ways to be unreadable: no JSON at all, the right user with a number where a page
  // belongs, and valid JSON that is a list and not an object. None may throw; each counts as
  // nothing stored.
  for (const char* text : {"not json", R"({"uid": "u1", "pages": {"contacts|": 3}})", "[]"}) {
    prefs->setString(WaChatCache::keyFor("u1"), text);
    EXPECT_FALSE(cache().page(WaTab::contacts, std::nullopt)) << text;
  }
}

TEST_F(WaChatCacheTest, SkipsPagesSentWhileSyncing) {
  WaChatCache kept = cache();
  kept.put(WaTab::contacts, page({"c1"}), std::nullopt);
  WaChatPage syncing = page({"c9"});
  syncing.syncing = true;
  // Same tab and cursor as the page before, so it would replace c1 if it were taken.
  kept.put(WaTab::contacts, syncing, std::nullopt);
  EXPECT_EQ(kept.page(WaTab::contacts, std::nullopt)->items[0].chatKey, "c1");
  clock->advance(WaChatCache::kWriteDelay);
  // A fresh cache sees only the store, which shows that the syncing page was kept out of the
  // written text as well as out of memory.
  EXPECT_EQ(cache().page(WaTab::contacts, std::nullopt)->items[0].chatKey, "c1");
}

TEST_F(WaChatCacheTest, MarkSelectedTicksExactlyTheGivenKeys) {
  {
    WaChatCache kept = cache();
    WaChatPage first = page({"c1", "c2"}, "2");
    // c2 starts out chosen so that the call below has a tick to take away.
    first.items[1].selected = true;
    kept.put(WaTab::contacts, first, std::nullopt);
    kept.put(WaTab::groups, page({"g1"}), std::nullopt);
    // The set replaces the earlier choice in both tabs and does not add to it: c1 and g1 become
    // selected, and c2, which is missing from the set, loses its tick.
    kept.markSelected({"c1", "g1"});
    clock->advance(WaChatCache::kWriteDelay);
  }
  WaChatCache back = cache();
  const auto contacts = back.page(WaTab::contacts, std::nullopt);
  EXPECT_TRUE(contacts->items[0].selected);
  EXPECT_FALSE(contacts->items[1].selected);
  EXPECT_EQ(contacts->next, "2");
  EXPECT_TRUE(back.page(WaTab::groups, std::nullopt)->items[0].selected);
}

TEST_F(WaChatCacheTest, WithoutAUserKeepsNothingOnTheDevice) {
  // The cache is a temporary that ends with this statement, and the clock then passes the delay.
  // Neither moment may leave a key behind.
  cache(std::nullopt).put(WaTab::contacts, page({"c1"}), std::nullopt);
  clock->advance(WaChatCache::kWriteDelay);
  EXPECT_TRUE(prefs->keys().isEmpty());
}

// Of the later pages only those holding a chosen chat stay, the newest few; a page longer than
// any the service pages by is not kept at all. A service whose pages never ended had every page
// written to the preferences, megabytes of names and numbers.
TEST_F(WaChatCacheTest, KeepsTheFirstPagesAndTheNewestPagesOfChosenChats) {
  WaChatCache kept = cache();
  kept.put(WaTab::contacts, page({"c1"}, "1"), std::nullopt);
  kept.put(WaTab::groups, page({"g1"}), std::nullopt);
  // Three more than the bound, so the pages at cursors 1, 2 and 3 have to make room.
  const int later = WaChatCache::kMaxLaterPages + 3;
  // The page at cursor i holds one chosen chat, c(i+1), and points on to i+1. Cursor 4, for
  // example, holds c5.
  for (int i = 1; i <= later; ++i) {
    const QByteArray key = "c" + QByteArray::number(i + 1);
    kept.put(WaTab::contacts, page({key.constData()}, QString::number(i + 1), {key}),
             QString::number(i));
  }
  kept.put(WaTab::groups, page({"g2"}), QString("g"));
  WaChatPage huge;
  // The loop includes the bound itself, so the page has one chat too many. All its chats are
  // chosen, which leaves its length as the only reason to refuse it.
  for (int i = 0; i <= WaChatCache::kMaxPageChats; ++i)
    huge.items << WaChat{.chatKey = "h" + QString::number(i), .selected = true};
  kept.put(WaTab::contacts, huge, QString("h"));

  EXPECT_TRUE(kept.page(WaTab::contacts, std::nullopt));
  EXPECT_TRUE(kept.page(WaTab::groups, std::nullopt));
  EXPECT_FALSE(kept.page(WaTab::groups, QString("g"))) << "no chosen chat";
  EXPECT_FALSE(kept.page(WaTab::contacts, QString("h"))) << "too long";
  // This also shows that the two refused pages took no place: had either counted as a later page,
  // cursor 4 would have been pushed out too.
  for (int i = 1; i <= later; ++i)
    EXPECT_EQ(kept.page(WaTab::contacts, QString::number(i)).has_value(), i > 3) << i;
  clock->advance(WaChatCache::kWriteDelay);
  // The first page of each tab comes on top of the bound for later pages, hence the 2.
  EXPECT_EQ(stored()["pages"].size(), size_t(2 + WaChatCache::kMaxLaterPages));

  // A page whose chat is no longer chosen goes; the first pages stay.
  kept.markSelected({"c5"});
  // c5 sits at cursor 4, so that page stays. Cursor 5 holds c6, which has just lost its tick. The
  // first contacts page stays although c1 is not chosen either.
  EXPECT_TRUE(kept.page(WaTab::contacts, QString("4")));
  EXPECT_FALSE(kept.page(WaTab::contacts, QString("5")));
  EXPECT_TRUE(kept.page(WaTab::contacts, std::nullopt));
}

// A text written before the bound held is cut to it as it is read: the oldest later pages go.
TEST_F(WaChatCacheTest, AStoredTextPastTheBoundIsCutAsItIsRead) {
  Json pages = Json::object();
  // Two too many. The order in the text is taken as the age, so cursors 1 and 2 are the oldest and
  // go, while 3 and everything after it stay.
  const int later = WaChatCache::kMaxLaterPages + 2;
  for (int i = 1; i <= later; ++i)
    pages["contacts|" + std::to_string(i)] = {
        {"items", {{{"chatKey", "c" + std::to_string(i)}, {"selected", true}}}}, {"next", nullptr}};
  // An empty cursor after the bar marks a first page. It has no chats at all, yet it must be kept
  // and must not count towards the bound.
  pages["groups|"] = {{"items", Json::array()}, {"next", nullptr}};
  prefs->setString(WaChatCache::keyFor("u1"),
                   QString::fromStdString(Json{{"uid", "u1"}, {"pages", pages}}.dump()));
  WaChatCache kept = cache();
  EXPECT_FALSE(kept.page(WaTab::contacts, QString("2")));
  EXPECT_TRUE(kept.page(WaTab::contacts, QString("3")));
  EXPECT_TRUE(kept.page(WaTab::contacts, QString::number(later)));
  EXPECT_TRUE(kept.page(WaTab::groups, std::nullopt));
}

// Pages that come one after another are written once, after a pause; what is waiting when its
// user leaves is dropped, as is what comes after, and so is what a clear finds waiting.
TEST_F(WaChatCacheTest, WritesOncePerBatchOfChanges) {
  {
    WaChatCache kept = cache();
    kept.put(WaTab::contacts, page({"c1"}, "1"), std::nullopt);
    for (int i = 1; i <= 5; ++i) {
      const QByteArray key = "c" + QByteArray::number(i + 1);
      kept.put(WaTab::contacts, page({key.constData()}, {}, {key}), QString::number(i));
    }
    // The five later pages hold c2 to c6. With only c2 and c3 still chosen, cursors 1 and 2
    // remain, which makes three pages with the first one.
    kept.markSelected({"c2", "c3"});
    // Six puts and one change of the selection so far, all waiting on a single write.
    EXPECT_EQ(prefs->writes, 0);
    clock->advance(WaChatCache::kWriteDelay);
    EXPECT_EQ(prefs->writes, 1);
    EXPECT_EQ(stored()["pages"].size(), 3u);
    // Nothing changed, nothing written.
    kept.put(WaTab::contacts, page({"c9"}), QString("9"));
    // Twice the delay, so that a write set off by the refused page would have shown by now.
    clock->advance(WaChatCache::kWriteDelay * 2);
    EXPECT_EQ(prefs->writes, 1);
    kept.put(WaTab::groups, page({"g1"}), std::nullopt);
    kept.userLeft();
    kept.put(WaTab::groups, page({"g2"}), std::nullopt);
  }
  clock->advance(WaChatCache::kWriteDelay);
  EXPECT_EQ(prefs->writes, 1);
  // The stored text is still the earlier batch: neither g1, which was waiting, nor g2, which came
  // after the user left, got into it.
  EXPECT_EQ(stored()["pages"].size(), 3u);

  WaChatCache cleared = cache();
  cleared.put(WaTab::groups, page({"g2"}), std::nullopt);
  // The put above has a write waiting. The clear must call that off as well as remove the key, or
  // the timer would bring the text back once the clock moves on.
  await(cleared.clear());
  clock->advance(WaChatCache::kWriteDelay);
  EXPECT_FALSE(prefs->getString(WaChatCache::keyFor("u1")).has_value());
}

// What a cache of the running program still has waiting is written as the program ends (the
// container closes with its user signed in), so the pages of its last two seconds are there for
// the next run; as its user leaves it is dropped, and a view that still holds the cache writes
// nothing after the wipe either.
struct CacheEndCase {
  const char* name;
  // True signs the user out and wipes the store before the container closes; false closes it with
  // the user still signed in.
  bool userLeaves;
};

// Uses the fixture with the whole container, because here the providers, and not the test, decide
// when the cache learns that its user left or the program ended.
class WaChatCacheEnd : public WhatsAppLinkFixture,
                       public ::testing::WithParamInterface<CacheEndCase> {};

TEST_P(WaChatCacheEnd, WritesWhatWaitsOnlyWhileItsUserIsSignedIn) {
  WaChatPage first{.items = {WaChat{.chatKey = "c1", .name = "Asha"}}};
  // Held as the chat picker holds it.
  std::shared_ptr<WaChatCache> held = c().read(waChatCacheProvider);
  held->put(WaTab::contacts, first, std::nullopt);
  if (GetParam().userLeaves) {
    auth->signOutNow();
    ASSERT_FALSE(c().readState(currentUidProvider).has_value());
    // Wipes the stored pages as signing out does. The contacts page put above is still waiting at
    // this point and must not be written afterwards.
    await(WaChatCache::clearAll(prefs));
    held->put(WaTab::groups, first, std::nullopt);
  }
  // Lets go of the test's own share first, so that it does not keep the cache alive past the
  // closing of the container.
  held.reset();
  close();
  // Gives any timer left behind the chance to fire before the store is looked at.
  clock->advance(WaChatCache::kWriteDelay * 2);

  // A new cache over the same store stands for the next run of the program.
  const auto kept = WaChatCache(prefs, QString("u1"), clock).page(WaTab::contacts, std::nullopt);
  if (GetParam().userLeaves) {
    // Looks for any key with the cache's prefix, so a page written late for any user would be
    // found.
    EXPECT_TRUE(prefs->keysWithPrefix(QString::fromLatin1(WaChatCache::kPrefix)).isEmpty());
  } else {
    ASSERT_TRUE(kept.has_value());
    ASSERT_EQ(kept->items.size(), 1);
    EXPECT_EQ(kept->items[0].name, "Asha");
  }
}

INSTANTIATE_TEST_SUITE_P(Ends, WaChatCacheEnd,
                         ::testing::Values(CacheEndCase{"ProgramEnds", false},
                                           CacheEndCase{"UserLeaves", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the service client

class WhatsAppLinkApiTest : public WhatsAppLinkFixture {
 protected:
  // Comes from the container, so its requests go through the program's own client to the fake
  // service.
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
  // The whole target is compared: a missing cursor and an empty search leave no parameter behind,
  // not even an empty one.
  EXPECT_EQ(requests[0].target, "/v1/me/whatsapp/link/chats?tab=contacts");
  // Only an empty search is left out. One made of spaces is sent as it is, neither trimmed nor
  // dropped.
  EXPECT_EQ(requests[1].queryValue("q"), "  ");
  EXPECT_EQ(requests[1].queryValue("cursor"), "20");
  EXPECT_EQ(requests[1].queryValue("tab"), "groups");
}

TEST_F(WhatsAppLinkApiTest, AvatarKeyIsOnePathSegmentAndErrorsGiveNone) {
  wa().pictures = {"a/b c"};
  const auto bytes = run(api()->avatar("a/b c"));
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(bytes->toStdString(), fakeAvatarPng());
  // The slash has to be escaped, or the key would split into two path segments and name another
  // address.
  EXPECT_EQ(service.requests().back().target, "/v1/me/whatsapp/link/chats/a%2Fb%20c/avatar");
  // A picture that cannot be had is an ordinary outcome, so the error becomes an empty result and
  // does not reach the caller as an exception.
  EXPECT_FALSE(run(api()->avatar("none")).has_value());
}

TEST_F(WhatsAppLinkApiTest, EmptyRepliesGiveEmptyConversationIds) {
  wa().catchUp = "";
  wa().addedConversation = "";
  EXPECT_EQ(run(api()->catchUp()), "");
  EXPECT_EQ(run(api()->addNew({})), "");
  // A real id comes through the same call, so the empty results above are due to the replies and
  // not to the client.
  wa().catchUp = "v9";
  EXPECT_EQ(run(api()->catchUp()), "v9");
}

TEST_F(WhatsAppLinkApiTest, SaveChatsAnswersWhatTheServiceKept) {
  wa().seedChats(12, 1);
  // The limit is on the fake service's side. c003 goes over it, "nobody" names no chat, and g001
  // does not count against the contacts.
  wa().maxContacts = 2;
  const auto kept = run(api()->saveChats({"c001", "c002", "c003", "g001", "nobody"}));
  QStringList keys;
  for (const WaChat& chat : kept) keys << chat.chatKey;
  EXPECT_EQ(keys, (QStringList{"c001", "c002", "g001"}));
  // The client sends all five keys in the order given. Cutting the list is left to the service,
  // and the client must show the reply and not its own request.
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
  // If status() had not thrown, `failure` would still be null, for which waNotOffered() is false,
  // so this line also proves that the call failed.
  EXPECT_TRUE(waNotOffered(failure));
  // Only a 404 means the feature is not offered. Other failures of the service must stay ordinary
  // errors.
  EXPECT_FALSE(waNotOffered(std::make_exception_ptr(ApiException(500, std::nullopt, "No."))));
  EXPECT_FALSE(waNotOffered(nullptr));
}

}  // namespace

// Making room for new WhatsApp chats within the caps, and the new-chats screen.
#include "features/whatsapp_link/domain/wa_new_chats.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/utils/json.h"
#include "cpu_time.h"
#include "features/whatsapp_link/presentation/screens/whatsapp_new_chats_screen.h"
#include "features/whatsapp_link/presentation/widgets/wa_chat_row.h"
#include "whatsapp_screen_fixture.h"

namespace {

// Checks which followed chats are proposed for dropping when new ones must fit under separate caps
// for contacts and groups. A table of cases runs waNewChatsView directly; further tests give it
// huge caps and very long lists. The screen tests then show the same proposal over a fake service,
// change it by tapping rows, and check the keys sent. A swap takes three steps: compute the view,
// turn the tapped chat into preferred drops with swapDrop, and compute the view again.
WaChat contact(const QString& key, bool cook = false) {
  return WaChat{.chatKey = key, .name = key, .cook = cook};
}
WaChat group(const QString& key) {
  return WaChat{.chatKey = key, .name = key, .kind = WaChatKind::group};
}
// Numbered from 1 in list order, which matters because the end of the followed list is dropped
// first.
QList<WaChat> contacts(int count, const QString& prefix = "f") {
  QList<WaChat> out;
  for (int i = 1; i <= count; ++i) out << contact(prefix + QString::number(i));
  return out;
}
QSet<QString> keysOf(const QList<WaChat>& chats) {
  QSet<QString> keys;
  for (const WaChat& chat : chats) keys.insert(chat.chatKey);
  return keys;
}

// The two counts are those after the drops and the adds. A count left out of a case is zero, and
// the saved keys are compared in order: followed chats that stay, then the new ones.
struct RoomCase {
  const char* name;
  WaNewChatsInputs in;
  QSet<QString> drops;
  int contacts;
  int groups;
  QStringList saved;
  // A tap on a candidate first, when given.
  std::optional<QString> swap;
};

// Ten followed contacts and two new make 12 against a cap of 10, so the last two, f9 and f10, go
// and the count is 10 again. A tap on f5 replaces f9, leaving f5 and f10. Where nothing can be
// dropped, the adds still go in and the count passes the cap: ten cook chats and two new give 12.
std::vector<RoomCase> roomCases() {
  const QList<WaChat> ten = contacts(10);
  const QList<WaChat> fresh{contact("n1"), contact("n2")};
  QList<WaChat> cooks;
  for (int i = 1; i <= 10; ++i) cooks << contact("k" + QString::number(i), true);
  return {
      {.name = "TwoNewContactsDropTheLastTwoFollowed",
       .in = {.followed = ten, .newChats = fresh, .adds = {"n1", "n2"}},
       .drops = {"f9", "f10"},
       .contacts = 10,
       .saved = {"f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "n1", "n2"}},
      {.name = "UntickingOneDropsOnlyTheLast",
       .in = {.followed = ten, .newChats = fresh, .adds = {"n2"}},
       .drops = {"f10"},
       .contacts = 10,
       .saved = {"f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "n2"}},
      {.name = "ASwapDropsTheTappedInPlaceOfTheEarliestProposed",
       .in = {.followed = ten, .newChats = fresh, .adds = {"n1", "n2"}},
       .drops = {"f5", "f10"},
       .contacts = 10,
       .saved = {"f1", "f2", "f3", "f4", "f6", "f7", "f8", "f9", "n1", "n2"},
       .swap = "f5"},
      {.name = "CookChatsAreNeverDropped",
       .in = {.followed = cooks, .newChats = fresh, .adds = {"n1", "n2"}},
       .drops = {},
       .contacts = 12,
       .saved = {"k1", "k2", "k3", "k4", "k5", "k6", "k7", "k8", "k9", "k10", "n1", "n2"}},
      {.name = "OnlyGroupsMakeRoomForGroups",
       .in = {.followed = contacts(3) + QList<WaChat>{group("g1"), group("g2")},
              .newChats = {group("ng")},
              .maxGroups = 2,
              .adds = {"ng"}},
       .drops = {"g2"},
       .contacts = 3,
       .groups = 2,
       .saved = {"f1", "f2", "f3", "g1", "ng"}},
      {.name = "NoPickedMeansNothingToDrop",
       .in = {.newChats = fresh, .maxContacts = 1, .adds = {"n1", "n2"}},
       .drops = {},
       .contacts = 2,
       .saved = {"n1", "n2"}},
      {.name = "NoNewChats",
       .in = {.followed = ten},
       .drops = {},
       .contacts = 10,
       .saved = {"f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10"}},
  };
}

class WaMakeRoom : public ::testing::TestWithParam<RoomCase> {};

TEST_P(WaMakeRoom, ProposesWhatToStopReading) {
  const RoomCase& c = GetParam();
  // A copy, because a swap changes the preferred drops and the parameter is const.
  WaNewChatsInputs in = c.in;
  if (c.swap) {
    // swapDrop works from the proposal as it stood before the tap, so the view is computed once
    // without the swap.
    const WaNewChatsView before = waNewChatsView(in);
    const auto tapped = std::find_if(in.followed.begin(), in.followed.end(),
                                     [&](const WaChat& chat) { return chat.chatKey == *c.swap; });
    ASSERT_NE(tapped, in.followed.end());
    // Guards the case itself: a tap makes sense only on a chat that is offered as a candidate.
    ASSERT_TRUE(keysOf(before.candidates).contains(*c.swap));
    in.preferredDrops = swapDrop(in, before, *tapped);
  }
  const WaNewChatsView view = waNewChatsView(in);
  EXPECT_EQ(view.drops, c.drops);
  EXPECT_EQ(view.contacts, c.contacts);
  EXPECT_EQ(view.groups, c.groups);
  EXPECT_EQ(view.keysToSave, c.saved);
  // Each drop must be among the candidates, or the screen would have no row for it. An empty set
  // of drops passes.
  EXPECT_TRUE(keysOf(view.candidates).contains(view.drops));
  for (const WaChat& candidate : view.candidates) EXPECT_FALSE(candidate.cook);
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(WaNewChats, WaMakeRoom, ::testing::ValuesIn(roomCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Counts the service sends past 32 bits are read whole: three followed and two new contacts need
// no room (cut to 32 bits, one read as a negative cap and the other as 10).
TEST(WaNewChats, CapsPast32BitsMakeNoRoom) {
  // The first is 2^31, one more than a signed 32-bit number can hold; the second is 2^32 + 10.
  for (const char* cap : {"2147483648", "4294967306"}) {
    // Goes through the link's JSON, so the reading of the caps is tested together with their use.
    const WhatsAppLink link = WhatsAppLink::fromJson(*parseJsonOrNull(
        QByteArray(R"({"maxContacts": )") + cap +
        R"(, "picked": [{"chatKey": "f1"}, {"chatKey": "f2"}, {"chatKey": "f3"}]})"));
    const WaNewChatsInputs in{.followed = link.picked.value_or(QList<WaChat>()),
                              .newChats = {contact("n1"), contact("n2")},
                              .maxContacts = link.maxContacts,
                              .maxGroups = link.maxGroups,
                              .adds = {"n1", "n2"}};
    // Three followed and two added make 5, far below either cap, so not even a candidate is
    // offered.
    const WaNewChatsView view = waNewChatsView(in);
    EXPECT_TRUE(view.drops.isEmpty()) << cap;
    EXPECT_TRUE(view.candidates.isEmpty()) << cap;
    EXPECT_EQ(view.contacts, 5) << cap;
  }
}

// Tens of thousands of followed chats: whether a list is full was counted again for each of them,
// which held the window for most of a minute.
TEST(WaNewChats, ThousandsOfFollowedChatsCostTimeInProportionToThem) {
  constexpr int kFollowed = 32'000;
  WaNewChatsInputs in{.followed = contacts(kFollowed),
                      .newChats = {contact("n1"), contact("n2")},
                      .adds = {"n1", "n2"}};
  // Groups are appended after the contacts, which makes g500 the newest followed chat and the
  // first candidate expected below.
  for (int i = 1; i <= 500; ++i) in.followed << group("g" + QString::number(i));
  in.newChats << group("gn");
  in.adds.insert("gn");
  // Declared outside the timed call so that the result can be checked afterwards.
  WaNewChatsView view;
  const auto took = cpuTimeOf([&] { view = waNewChatsView(in); });
  EXPECT_LT(took, kResponsiveLimit)
      << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
  // Both lists are full: every followed chat may make room, the newest first.
  ASSERT_EQ(view.candidates.size(), kFollowed + 500);
  EXPECT_EQ(view.candidates.first().chatKey, "g500");
  // Never more dropped than added: the lists stay over their caps.
  EXPECT_EQ(view.drops, (QSet<QString>{"f32000", "f31999", "g500"}));
  EXPECT_EQ(view.contacts, kFollowed);
  EXPECT_EQ(view.groups, 500);
  // 32,000 - 2 + 2 contacts and 500 - 1 + 1 groups give 32,500 keys.
  EXPECT_EQ(view.keysToSave.size(), kFollowed + 500);
}

// ---- the screen

class WaNewChatsScreen : public WhatsAppScreenFixture {
 protected:
  void SetUp() override {
    wa().seedChats(10, 0);
    // Ten chosen contacts fill the cap of 10, so each of the two new ones needs a place.
    wa().select({"c001", "c002", "c003", "c004", "c005", "c006", "c007", "c008", "c009", "c010"});
    wa().setNewChats({contact("n001", "Dr. Rao"), contact("n002", "Plumber Ravi")});
    wa().setStage(FakeWhatsApp::Stage::connected);
  }
  // Inside this fixture the name means this function, which builds the service's JSON, and hides
  // the free function above that builds a WaChat.
  static Json contact(const std::string& key, const std::string& name) {
    return WhatsAppLinkFixture::contact(key, name);
  }
  WhatsAppNewChatsScreen* open() {
    auto* screen = show(new WhatsAppNewChatsScreen(c()));
    EXPECT_TRUE(runUntil([&] {
      settleUi();
      // The inputs are empty until the screen has its data; rows and counts are worth reading only
      // after that.
      return screen->inputs().has_value();
    }));
    settleUi();
    return screen;
  }
  WaChatRow* row(const QString& key) { return shown<WaChatRow>(WaChatRow::keyOf(key)); }
  QString countLine() { return shown<StyledText>("wa-new-count")->text(); }
};

TEST_F(WaNewChatsScreen, ProposesRoomAndAddsIntoTheCatchUpThread) {
  // Something lies below the page, so closing the top one would be possible (and wrong: the user
  // may have opened a page over this one meanwhile).
  navigator->poppable = true;
  wa().addedConversation = "v42";
  auto* screen = open();
  EXPECT_TRUE(showsText("2 new chats"));
  // The line counts the result of the proposal: 10 - 2 + 2 contacts.
  EXPECT_EQ(countLine(), "Contacts 10 of 10 · Groups 0 of 5");
  EXPECT_TRUE(showsText("To make room, Brivo stops reading:"));
  ASSERT_NE(row("c010"), nullptr);
  EXPECT_TRUE(row("c010")->isPicked());
  // A proposed chat can't be unticked directly. The way to keep it is to tap another candidate, as
  // the swap below does.
  EXPECT_FALSE(row("c010")->isTappable());
  EXPECT_FALSE(row("c008")->isPicked());

  // The swap: the tapped chat goes in place of the earliest-listed proposed one.
  click(row("c005"));
  EXPECT_TRUE(row("c005")->isPicked());
  EXPECT_FALSE(row("c009")->isPicked());
  EXPECT_TRUE(row("c010")->isPicked());

  clickPill("wa-new-add");
  ASSERT_TRUE(runUntil([&] { return navigator->calls.size() == 2; }));
  // The thread goes on top, then this page leaves wherever it stands.
  EXPECT_EQ(navigator->calls, (QStringList{"push /c/v42", "remove"}));
  EXPECT_EQ(navigator->removed, static_cast<const QWidget*>(screen));
  // c005 and c010 are gone and the two new keys come last: 10 - 2 + 2 = 10 keys. The request
  // carries the whole choice, not just the additions.
  EXPECT_EQ(
      service.requestsTo("POST", "/v1/me/whatsapp/link/new").back().body,
      R"({"chatKeys":["c001","c002","c003","c004","c006","c007","c008","c009","n001","n002"]})");
  ASSERT_EQ(tracked("whatsapp_new_chats_added").size(), 1u);
  // The size of the list sent, not the number of new chats, which is 2.
  EXPECT_EQ(tracked("whatsapp_new_chats_added")[0]["count"], 10);
}

TEST_F(WaNewChatsScreen, AddOpensTheThreadEvenWhenThePageClosedMeanwhile) {
  navigator->poppable = true;
  auto* screen = open();
  // The held reply leaves a gap between the request and its answer in which the page can be
  // deleted.
  service.enqueue("POST", "/v1/me/whatsapp/link/new",
                  FakeService::Response{.body = R"({"conversationId":"v42"})", .hold = true});
  clickPill("wa-new-add");
  // The request must be on its way before the page goes, or there would be no add left to finish.
  ASSERT_TRUE(runUntil([&] { return service.count("POST", "/v1/me/whatsapp/link/new") == 1; }));
  delete screen;
  service.releaseHeld();
  ASSERT_TRUE(runUntil([&] { return !navigator->calls.isEmpty(); }));
  // The closed page left the stack by itself: nothing else is closed.
  EXPECT_EQ(navigator->calls, QStringList{"push /c/v42"});
}

TEST_F(WaNewChatsScreen, UntickingANewChatProposesOneFewer) {
  open();
  // One new contact left makes 11, so one drop is enough: c010 stays proposed and c009 is kept.
  // Unticking n002 too brings it back to 10, with nothing to drop and nothing to add.
  click(row("n001"));
  EXPECT_FALSE(row("n001")->isPicked());
  EXPECT_TRUE(row("c010")->isPicked());
  EXPECT_FALSE(row("c009")->isPicked());
  click(row("n002"));
  EXPECT_FALSE(showsText("To make room, Brivo stops reading:"));
  EXPECT_FALSE(shown<PillButton>("wa-new-add")->isEnabled());
  EXPECT_EQ(countLine(), "Contacts 10 of 10 · Groups 0 of 5");
}

TEST_F(WaNewChatsScreen, NotNowDismissesAndGoesHome) {
  // Replaces the two chats from SetUp: an empty list must still open the page and let the user
  // leave it.
  wa().setNewChats({});
  open();
  EXPECT_TRUE(showsText("0 new chats"));
  EXPECT_FALSE(shown<PillButton>("wa-new-add")->isEnabled());
  clickPill("wa-new-later");
  ASSERT_TRUE(runUntil([&] { return !navigator->calls.isEmpty(); }));
  EXPECT_EQ(navigator->calls, QStringList{"back /"});
  EXPECT_EQ(service.count("POST", "/v1/me/whatsapp/link/new/dismiss"), 1);
  EXPECT_EQ(tracked("whatsapp_new_chats_dismissed").size(), 1u);
}

TEST_F(WaNewChatsScreen, AFailedAddKeepsTheChoice) {
  open();
  service.enqueue(
      "POST", "/v1/me/whatsapp/link/new",
      FakeService::Response::json(500, R"({"error": {"code": "x", "message": "No."}})"));
  clickPill("wa-new-add");
  // The toast is the sign that the failed request has been handled; checking earlier could see the
  // page still sending.
  ASSERT_TRUE(runUntil([&] {
    settleUi();
    return !toastText().isEmpty();
  }));
  settleUi();
  EXPECT_TRUE(navigator->calls.isEmpty());
  // Asserted first because the next line dereferences the button.
  ASSERT_NE(shown<PillButton>("wa-new-add"), nullptr);
  EXPECT_TRUE(shown<PillButton>("wa-new-add")->isEnabled());
  EXPECT_TRUE(row("n001")->isPicked());
}

}  // namespace

// The chat picker: its state over the fake service and the cache, and its screen.
#include <QLineEdit>
#include <algorithm>

#include "core/errors/detach.h"
#include "core/utils/json.h"
#include "features/whatsapp_link/data/wa_chat_cache.h"
#include "features/whatsapp_link/presentation/providers/chat_picker_provider.h"
#include "features/whatsapp_link/presentation/providers/whatsapp_link_providers.h"
#include "features/whatsapp_link/presentation/screens/whatsapp_chats_screen.h"
#include "features/whatsapp_link/presentation/widgets/wa_chat_list.h"
#include "features/whatsapp_link/presentation/widgets/wa_chat_row.h"
#include "whatsapp_screen_fixture.h"

namespace {

using Stage = FakeWhatsApp::Stage;

// Drives the chat picker over a scripted service, a clock moved by hand and a preferences store,
// first through its provider and then through its screen. A test sets up the service, loads the
// link, opens the picker over it, and pumps events until a condition holds. It then checks the
// picker's state, the requests the service recorded, or what was stored. The subscriptions the
// fixture keeps stand for an open picker, so dropping them closes it. The screen tests build on
// the same fixture and click real rows instead of calling the notifier.
class WaChatPickerTest : public WhatsAppScreenFixture {
 protected:
  // 50 contacts at 20 a page make three pages (20, 20, 10), and 12 groups fit in one. The page
  // counts and cursors expected below follow from these numbers.
  void SetUp() override {
    wa().seedChats(50, 12);
    wa().setStage(Stage::connected);
  }
  // The link loaded, then the picker opened over it.
  ChatPickerNotifier* openPicker() {
    // The link must have a value before the picker is listened to: tests read the picker's state
    // right after this returns, and it is built from the link's choice.
    kept.push_back(c().listen(whatsAppLinkProvider, [](const auto&) {}));
    EXPECT_TRUE(runUntil([&] { return c().readState(whatsAppLinkProvider).hasValue(); }));
    kept.push_back(c().listen(chatPickerProvider, [](const auto&) {}));
    return c().read(chatPickerProvider).get();
  }
  // Opened, with its first page and the other list's warming done.
  ChatPickerNotifier* openSettled() {
    auto* picker = openPicker();
    // The first page and the warming of the other list are two requests to the same path. Waiting
    // for both matters because a scripted reply is queued by method and path alone, so a late
    // warming request could take one meant for the test's own call.
    EXPECT_TRUE(runUntil([&] { return chatRequests().size() >= 2; }));
    drain();
    return picker;
  }
  ChatPickerState state() { return c().readState(chatPickerProvider); }
  bool loaded() {
    return runUntil([&] {
      // One snapshot for both flags, so they describe the same moment.
      const ChatPickerState s = state();
      return !s.loading && !s.loadingMore;
    });
  }
  QStringList pickedKeys() { return state().pickedKeys(); }
  // Holds requests for both lists, in the order sent. Tests tell them apart by the tab, cursor and
  // q values.
  std::vector<FakeService::Request> chatRequests() {
    return service.requestsTo("GET", "/v1/me/whatsapp/link/chats");
  }
  void TearDown() override {
    // Ends the subscriptions while the base fixture is still up. Left to the member's destructor,
    // they would end only after the base had torn down.
    kept.clear();
    WhatsAppScreenFixture::TearDown();
  }
  std::vector<Subscription> kept;
};

TEST_F(WaChatPickerTest, ALinkThatListsItsChoiceIsReadyAtOnce) {
  wa().select({"c002", "g001"});
  auto* picker = openPicker();
  // Checked without pumping events: the choice comes from the link itself, so no page is needed
  // first.
  EXPECT_TRUE(state().ready);
  EXPECT_EQ(pickedKeys(), (QStringList{"c002", "g001"}));
  ASSERT_TRUE(loaded());
  // The other list is warmed in the background for the switch.
  ASSERT_TRUE(runUntil([&] { return chatRequests().size() == 2; }));
  EXPECT_EQ(chatRequests()[1].queryValue("tab"), "groups");
  (void)picker;
}

TEST_F(WaChatPickerTest, WithoutTheListTheChoiceIsFoundInThePages) {
  // The link now says that chats are chosen but not which, so the picker has to look for the ones
  // marked selected in the pages.
  wa().listsPicked = false;
  wa().select({"c003", "c045", "g002"});
  openPicker();
  EXPECT_FALSE(state().ready);
  ASSERT_TRUE(runUntil([&] { return state().ready; }));
  EXPECT_EQ(pickedKeys(), (QStringList{"c003", "c045", "g002"}));
  // Three contact pages and the first of groups: nothing past the last chosen one.
  std::vector<std::string> asked;
  // The first page has no cursor, so it reads as the bare tab name. c045 is the 45th contact, on
  // the page at cursor 40, which takes three contact pages; g002 is on the first page of groups.
  for (const auto& r : chatRequests())
    asked.push_back(r.queryValue("tab") + r.queryValue("cursor"));
  EXPECT_EQ(asked, (std::vector<std::string>{"contacts", "contacts20", "contacts40", "groups"}));
}

TEST_F(WaChatPickerTest, NothingChosenIsReadyAfterTheFirstPage) {
  wa().listsPicked = false;
  // Stored before the picker opens, so it starts from a page that wrongly marks c001 as selected.
  // The part after the bar is the cursor, empty for a first page.
  prefs->setString(
      WaChatCache::keyFor("u1"),
      R"({"uid":"u1","pages":{"contacts|":{"items":[{"chatKey":"c001","selected":true}],"next":null}}})");
  openPicker();
  ASSERT_TRUE(runUntil([&] { return state().ready; }));
  EXPECT_TRUE(pickedKeys().isEmpty());
  // The cache no longer marks what the service says nobody chose.
  clock->advance(WaChatCache::kWriteDelay);
  // Writes wait for kWriteDelay, hence the advance first. A new cache over the same preferences
  // then shows what was stored, not what the picker holds in memory.
  EXPECT_FALSE(WaChatCache(prefs, QString("u1"), clock)
                   .page(WaTab::contacts, std::nullopt)
                   ->items[0]
                   .selected);
}

// A link that says a chat was chosen, without listing it, over pages that never end: the search
// asks for at most kFindPagesPerMinute pages a minute, keeps a bounded cache, and stops when the
// picker closes, also while it waits. Such a service was asked for 547 pages a minute, every page
// written to the preferences, until after the screen went.
TEST_F(WaChatPickerTest, TheSearchOverEndlessPagesIsPacedBoundedAndEndsWithThePicker) {
  wa().listsPicked = false;
  wa().endlessPages = true;
  // No seeded chat has this key, so the search can't end by finding it.
  wa().select({"gone"});
  // Counts requests with a cursor only, which leaves out the first page of each list.
  const auto searched = [this] {
    int pages = 0;
    for (const auto& r : chatRequests()) pages += r.queryValue("cursor").empty() ? 0 : 1;
    return pages;
  };
  openPicker();
  const int perMinute = ChatPickerNotifier::kFindPagesPerMinute;
  ASSERT_TRUE(runUntil([&] { return searched() == perMinute; }, 30000));
  // Reaching the number is not enough: draining gives a page too many the chance to show before
  // the count is checked again.
  drain();
  EXPECT_EQ(searched(), perMinute);
  EXPECT_FALSE(state().ready);
  // 59 seconds bring nothing and the 60th opens the next minute's allowance, which pins the pause
  // to a whole minute.
  clock->advance(std::chrono::seconds(59));
  drain();
  EXPECT_EQ(searched(), perMinute);
  clock->advance(std::chrono::seconds(1));
  ASSERT_TRUE(runUntil([&] { return searched() == 2 * perMinute; }, 30000));
  drain();
  EXPECT_EQ(searched(), 2 * perMinute);
  const Json stored = *parseJsonOrNull(prefs->getString(WaChatCache::keyFor("u1"))->toUtf8());
  // The 2 is the first page of each list; later pages share the kMaxLaterPages limit.
  EXPECT_LE(stored["pages"].size(), size_t(2 + WaChatCache::kMaxLaterPages));

  // The allowance is used up here, so the picker closes while the search is waiting for its next
  // minute.
  kept.clear();
  drain();
  // Ten minutes would allow ten more rounds if the waiting search were still alive.
  clock->advance(std::chrono::minutes(10));
  drain();
  EXPECT_EQ(searched(), 2 * perMinute);
}

TEST_F(WaChatPickerTest, AnUntickedChatStaysUntickedWhenPagesSayItIsSelected) {
  wa().listsPicked = false;
  wa().select({"c001"});
  auto* picker = openPicker();
  ASSERT_TRUE(runUntil([&] { return state().ready; }));
  const WaChat first = state().items[0];
  picker->toggle(first);
  EXPECT_TRUE(pickedKeys().isEmpty());
  // Going to the other list and back shows the contacts anew, with the service's marks on them.
  run(picker->setTab(WaTab::groups));
  run(picker->setTab(WaTab::contacts));
  ASSERT_TRUE(loaded());
  // The untick has not been saved, so the page still marks the chat as selected. The choice must
  // hold against that mark, or an untick would undo itself on a change of list.
  EXPECT_TRUE(state().items[0].selected);
  EXPECT_TRUE(pickedKeys().isEmpty());
}

TEST_F(WaChatPickerTest, AStaleSearchReplyIsDropped) {
  auto* picker = openSettled();
  ASSERT_TRUE(loaded());
  FakeService::Response late = FakeService::Response::json(
      200, R"({"items": [{"chatKey": "stale", "name": "Stale"}], "next": null})");
  // The reply is kept back until releaseHeld, so it can arrive after a newer search has finished.
  late.hold = true;
  service.enqueue("GET", "/v1/me/whatsapp/link/chats", late);
  // Detached, as waiting for this search would never end while its reply is held.
  detach(picker->search("asha"), "test search");
  // The first search must have been sent before the second starts, or the second could take the
  // held reply.
  ASSERT_TRUE(runUntil([&] { return chatRequests().back().queryValue("q") == "asha"; }));
  run(picker->search("ravi"));
  service.releaseHeld();
  drain();
  EXPECT_EQ(state().query, "ravi");
  // Without this the loop below would pass on an empty list.
  ASSERT_FALSE(state().items.isEmpty());
  for (const WaChat& chat : state().items)
    EXPECT_TRUE(chat.name.startsWith("Ravi")) << chat.name.toStdString();
}

TEST_F(WaChatPickerTest, SearchesNeverTouchTheCache) {
  auto* picker = openSettled();
  ASSERT_TRUE(loaded());
  // Lets the pending write of the first pages happen, so the stored text compared later is already
  // there.
  clock->advance(WaChatCache::kWriteDelay);
  const auto before = prefs->getString(WaChatCache::keyFor("u1"));
  ASSERT_TRUE(before.has_value());
  run(picker->search("  meera "));
  EXPECT_EQ(state().query, "meera");
  EXPECT_EQ(chatRequests().back().queryValue("q"), "meera");
  EXPECT_EQ(prefs->getString(WaChatCache::keyFor("u1")), before);
  // Clearing the search shows the cached first page before the service answers.
  service.enqueue("GET", "/v1/me/whatsapp/link/chats",
                  FakeService::Response{.status = 200, .body = "{}", .hold = true});
  detach(picker->search(""), "test search");
  EXPECT_FALSE(state().loading);
  EXPECT_EQ(state().items.size(), 20);
  service.releaseHeld();
  drain();
}

TEST_F(WaChatPickerTest, PagesOnAndAFailedPageOffersARetry) {
  auto* picker = openSettled();
  ASSERT_TRUE(loaded());
  EXPECT_EQ(state().next, "20");
  // One scripted failure, used up by loadMore. The retry reaches the ordinary route and adds items
  // 21 to 40, and a failure leaves the first 20 in place.
  service.enqueue(
      "GET", "/v1/me/whatsapp/link/chats",
      FakeService::Response::json(400, R"({"error": {"code": "x", "message": "No."}})"));
  run(picker->loadMore());
  EXPECT_TRUE(state().moreFailed);
  EXPECT_EQ(state().items.size(), 20);
  run(picker->retryMore());
  EXPECT_FALSE(state().moreFailed);
  EXPECT_EQ(state().items.size(), 40);
  EXPECT_EQ(state().next, "40");
}

TEST_F(WaChatPickerTest, WhileSyncingItReloadsQuietlyAndBearsA503) {
  wa().syncing = true;
  // The other list is warmed before the service begins to refuse: only the shown list reloads.
  auto* picker = openSettled();
  ASSERT_TRUE(loaded());
  // Counts the contacts alone, so requests for the warmed groups don't disturb the sum.
  const auto contactsAsked = [&] {
    return std::ranges::count_if(chatRequests(), [](const auto& request) {
      return request.queryValue("tab") == "contacts";
    });
  };
  EXPECT_TRUE(state().syncing);
  // Not cached while the list is incomplete.
  clock->advance(WaChatCache::kWriteDelay);
  EXPECT_FALSE(
      WaChatCache(prefs, QString("u1"), clock).page(WaTab::contacts, std::nullopt).has_value());
  const auto asked = contactsAsked();
  wa().collecting = true;
  clock->advance(ChatPickerNotifier::kResync);
  // Steps the clock through the client's short waits one at a time and pumps events between them.
  // Done means at least three more contact requests, the reload and its repeats, and the next
  // kResync wait set.
  const bool retried = runUntil([&] {
    // The client's own retries of the 503 wait on the clock too.
    const auto pending = clock->pendingDelays();
    if (!pending.empty() && pending.front() <= std::chrono::milliseconds(1200)) {
      clock->advanceToNext();
      return false;
    }
    // A quiet reload shows no loading: it has ended once the next one is set.
    return contactsAsked() >= asked + 3 &&
           std::ranges::find(pending, ChatPickerNotifier::kResync) != pending.end();
  });
  ASSERT_TRUE(retried);
  drain();
  // A refused quiet reload keeps the old list and shows no error.
  EXPECT_FALSE(state().error);
  EXPECT_EQ(state().items.size(), 20);
  wa().collecting = false;
  wa().syncing = false;
  clock->advance(ChatPickerNotifier::kResync);
  ASSERT_TRUE(runUntil([&] { return !state().syncing; }));
  const auto settled = chatRequests().size();
  // Two whole intervals without a request show that the reloading stopped once the service was no
  // longer syncing.
  clock->advance(ChatPickerNotifier::kResync * 2);
  drain();
  EXPECT_EQ(chatRequests().size(), settled);
  (void)picker;
}

// ---- the screen

class WaChatsScreen : public WaChatPickerTest {
 protected:
  WaChatPicker* open() {
    auto* screen = show(new WhatsAppChatsScreen(c()));
    // The screen may have no picker yet, so that is tested before asking what it shows.
    EXPECT_TRUE(runUntil([&] {
      settleUi();
      return screen->picker() && screen->picker()->shown() == "list";
    }));
    // The other list is warmed in the background.
    EXPECT_TRUE(runUntil([&] { return chatRequests().size() >= 2; }));
    drain();
    settleUi();
    return screen->picker();
  }
  WaChatRow* row(const QString& key) { return shown<WaChatRow>(WaChatRow::keyOf(key)); }
};

// With a cap of 2, c001 and c002 fill the contacts. c003 is then out of reach, while a ticked row
// stays tappable so that it can be removed.
TEST_F(WaChatsScreen, CapsDimTheRestAndSavingSaysHowManyWereKept) {
  wa().maxContacts = 2;
  wa().select({"c001"});
  wa().pictures = {"c001"};
  wa().garbled = {"c002"};
  auto* picker = open();
  EXPECT_EQ(picker->doneButton()->label(), "Done (1)");
  EXPECT_EQ(picker->countLine()->text(), "Contacts 1 of 2 · Groups 0 of 5");
  click(row("c002"));
  EXPECT_EQ(picker->countLine()->text(),
            "Contacts 2 of 2 · Groups 0 of 5 · Remove one to add another");
  EXPECT_FALSE(row("c003")->isTappable());
  EXPECT_TRUE(row("c001")->isTappable());
  ASSERT_TRUE(runUntil([&] { return row("c001")->avatar()->showsPicture(); }));
  // Lets the reply for c002's unreadable picture arrive, so its missing picture is a result and
  // not just a delay.
  drain();
  EXPECT_FALSE(row("c002")->avatar()->showsPicture());

  // Unticks c001, which leaves c002 as the one chat saved.
  click(row("c001"));
  clickPill("wa-chats-done");
  ASSERT_TRUE(runUntil([&] { return !navigator->calls.isEmpty(); }));
  EXPECT_EQ(toastText(), "Brivo can now see 1 chat");
  EXPECT_EQ(navigator->calls, QStringList{"back /apps/whatsapp"});
  EXPECT_EQ(wa().selected(), std::vector<std::string>{"c002"});
  ASSERT_EQ(tracked("whatsapp_chats_saved").size(), 1u);
}

TEST_F(WaChatsScreen, SavingNothingSaysSo) {
  wa().select({"c001"});
  open();
  click(row("c001"));
  clickPill("wa-chats-done");
  ASSERT_TRUE(runUntil([&] { return !navigator->calls.isEmpty(); }));
  EXPECT_EQ(toastText(), "Brivo won't read any chats");
  // An empty choice is still sent, as an empty list; that is what clears the earlier one on the
  // service.
  EXPECT_EQ(service.requestsTo("PUT", "/v1/me/whatsapp/link/chats").back().body,
            R"({"chatKeys":[]})");
}

TEST_F(WaChatsScreen, TheSearchWaitsForTheTypingToPause) {
  auto* picker = open();
  picker->searchField()->field()->setFocus();
  QTest::keyClicks(picker->searchField()->field(), "zzz");
  const auto searches = [this] {
    int n = 0;
    for (const auto& r : chatRequests()) n += r.queryValue("q").empty() ? 0 : 1;
    return n;
  };
  // Nothing is sent at 300 ms, and by 360 ms one search is. Three keystrokes give a single request
  // with the whole text.
  clock->advance(std::chrono::milliseconds(300));
  drain();
  EXPECT_EQ(searches(), 0);
  clock->advance(std::chrono::milliseconds(60));
  ASSERT_TRUE(runUntil([&] {
    settleUi();
    return picker->shown() == "empty";
  }));
  EXPECT_EQ(searches(), 1);
  EXPECT_EQ(chatRequests().back().queryValue("q"), "zzz");
  EXPECT_TRUE(waitForText("Nothing matches \"zzz\"."));
}

TEST_F(WaChatsScreen, OnlyTheRowsInViewAreBuiltAndTheEndLoadsMore) {
  auto* picker = open();
  EXPECT_GT(picker->list()->builtRows(), 0);
  // Fewer rows than the 20 chats loaded, so rows out of view have no widget.
  EXPECT_LT(picker->list()->builtRows(), 20);
  picker->list()->scrollToBottom();
  ASSERT_TRUE(runUntil([&] {
    settleUi();
    return state().items.size() == 40;
  }));
}

TEST_F(WaChatsScreen, TheOtherListAlsoLoadsMoreWhenItsEndIsInView) {
  // At 10 a page the contacts reach 20 after one scroll, and the 12 groups come as 10 and then 2.
  wa().pageSize = 10;
  auto* picker = open();
  picker->list()->scrollToBottom();
  ASSERT_TRUE(runUntil([&] {
    settleUi();
    return state().items.size() == 20;
  }));
  // The groups' first page is as long as the contacts' first page was, and its end is in view.
  click(picker->tabs()->segment(1));
  ASSERT_TRUE(runUntil([&] {
    settleUi();
    return state().tab == WaTab::groups && state().items.size() == 12;
  }));
}

}  // namespace

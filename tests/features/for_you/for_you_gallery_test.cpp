// The pictures of the For You card's parts and of what its actions open, and of the apps' inbox
// switches and linked accounts, in both themes.
#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/design/app_theme.h"
#include "core/design/design_context.h"
#include "core/errors/detach.h"
#include "core/widgets/brivo_toast.h"
#include "features/apps/presentation/providers/accounts_providers.h"
#include "features/apps/presentation/providers/apps_providers.h"
#include "features/apps/presentation/providers/inbox_controls_provider.h"
#include "features/apps/presentation/widgets/accounts_section.h"
#include "features/apps/presentation/widgets/inbox_controls_section.h"
#include "features/for_you/for_you_window_fixture.h"
#include "features/for_you/presentation/widgets/for_you_action_runner.h"
#include "features/for_you/presentation/widgets/for_you_buttons.h"
#include "features/for_you/presentation/widgets/for_you_card_parts.h"
#include "features/for_you/presentation/widgets/for_you_digest_rows.h"
#include "features/for_you/presentation/widgets/for_you_fit_widgets.h"
#include "gallery_images.h"
#include "themed_shots.h"

namespace {

using Json = nlohmann::ordered_json;

class ForYouGallery : public ForYouWindowFixture {
 protected:
  // Hides the base's open so that each picture starts from the same window: 480 px wide with 20 px
  // at either side, which leaves 440 px for the parts.
  void open() {
    ForYouWindowFixture::open({.size = {480, 900}, .margins = {20, 24, 20, 24}, .spacing = 24});
  }
};

TEST_F(ForYouGallery, InboxSwitchesAndLinkedAccounts) {
  apps.setInboxControls(
      Json{{"transactional", true}, {"threads", true}, {"money", false}, {"health", false}});
  // The second account sits in a group that is not confirmed yet, which is the case that brings up
  // the accounts-keep-a2 control checked below.
  apps.setAccounts(
      Json::array({{{"id", "a1"}, {"address", "asha@example.com"}, {"apps", {"gmail"}}},
                   {{"id", "a2"},
                    {"address", "asha@work.example.com"},
                    {"group", "work"},
                    {"groupConfirmed", false},
                    {"apps", {"gmail"}}}}));
  open();
  // Holding both providers starts their loading and keeps the results alive until TearDown. The
  // sections are built after both have values, so the picture does not catch them loading.
  kept.push_back(container->keep(inboxControlsProvider));
  kept.push_back(container->keep(accountsProvider));
  ASSERT_TRUE(runUntil([&] {
    return container->readState(inboxControlsProvider).hasValue() &&
           container->readState(accountsProvider).hasValue();
  }));
  ConnectedApp gmail;
  gmail.slug = "gmail";
  gmail.name = "Gmail";
  gmail.connected = true;
  column->addWidget(new AccountsSection(*container, gmail, new QWidget));
  column->addWidget(new InboxControlsSection(*container));
  showAll();
  // Checks that the parts the picture is about exist, so a missing one fails here by name and not
  // just as a changed image.
  ASSERT_NE(window->findChild<QWidget*>("accounts-keep-a2"), nullptr);
  ASSERT_NE(window->findChild<QWidget*>("inbox-controls-money"), nullptr);
  shoot("apps-accounts-and-inbox");
}

TEST_F(ForYouGallery, ActionButtonsInTheirSettings) {
  open();
  ForYouCard card;
  card.id = "c1";
  card.title = "Electricity bill due";
  // Builds one action; value is left out for the styles that carry none and is given for the
  // answer, as "declined" below.
  const auto action = [](const char* id, const char* label, ForYouActionStyle style,
                         std::optional<QString> value = {}) {
    ForYouAction a;
    a.id = id;
    a.label = label;
    a.style = style;
    a.value = std::move(value);
    return a;
  };
  ForYouAction pay = action("pay", "Pay ₹1,240", ForYouActionStyle::primary);
  pay.about = "Pays from your saved UPI account.";
  card.actions = {pay, action("later", "Tomorrow", ForYouActionStyle::snooze),
                  action("bill", "See the bill", ForYouActionStyle::link),
                  action("no", "Not mine", ForYouActionStyle::answer, "declined")};
  // The same four actions three times: all of them with the note on payment allowed, then a
  // compact row limited to two, then a busy set where "later" is the one running while the first
  // is highlighted.
  column->addWidget(new ForYouActionButtons(*container, card, {.showAbout = true}));
  column->addWidget(new ForYouActionButtons(
      *container, card, {.compact = true, .limit = 2, .row = true, .showAbout = true}));
  column->addWidget(new ForYouActionButtons(
      *container, card, {.busy = true, .highlightFirst = true, .runningId = QString("later")}));
  showAll();
  shoot("for-you-action-buttons");
}

TEST_F(ForYouGallery, TheConnectSheet) {
  open();
  showAll();
  ForYouConnect need;
  need.title = "Connect your work calendar?";
  need.body = "I need it to find a free slot with Rahul next week.";
  need.accountId = "acc-2";
  need.app = "googlecalendar";
  need.appName = "Google Calendar";
  need.connectLabel = "Connect Google Calendar";
  need.notNowLabel = "Not now";
  need.use = {{"acc-1", "asha@example.com"}};
  // The coroutine uses the captures stored in this lambda, so the lambda is a named local that
  // outlives the task; called as a temporary, it would leave the coroutine with dangling captures.
  const auto sheet = [this, need]() -> QCoro::Task<> {
    co_await showConnectSheet(window.get(), need);
  };
  QCoro::Task<> shown = sheet();
  // The task stays pending while the sheet is open, so the test waits for one of its buttons to
  // appear instead of for the task to finish.
  ASSERT_TRUE(runUntil([&] { return window->findChild<QWidget*>("for-you-connect-not-now"); }));
  // Moves the fake clock on by a second, so whatever the sheet times by it within that second is
  // over before the picture is taken.
  clock->advance(std::chrono::seconds(1));
  settle();
  shoot("for-you-connect-sheet");
  // The sheet goes with its window, without an answer; settle then lets the remaining events run
  // while the task and its lambda still exist.
  window.reset();
  settle();
}

TEST_F(ForYouGallery, DigestRowsInTheirThreeSettings) {
  open();
  // Reads the parse result directly, so each row written below has to be a valid one.
  const auto row = [](Json json) { return *ForYouRow::tryParse(json); };
  // Between them the rows cover a track to open, a button, a chat with several messages and a
  // badge, and a bare title without a detail.
  const QList<ForYouRow> rows = {
      row({{"icon", "travel"},
           {"title", "IndiGo 6E 2131 moved to 07:40"},
           {"detail", "Check-in opens at 05:40. Your seat 14C stays."},
           {"track",
            {{"title", "Flight"},
             {"tracker", {{"steps", Json::array({{{"id", "s1"}, {"title", "Moved"}}})}}}}}}),
      row({{"icon", "bill"},
           {"title", "BESCOM bill ₹1,240"},
           {"detail", "Due Friday"},
           {"button", {{"id", "pay"}, {"label", "Pay"}, {"tone", "ready"}}}}),
      row({{"icon", "chat"},
           {"title", "Rahul"},
           {"detail", "3 unread · Are we still on?\nI can bring the cake\nSix works for me"},
           {"badge", "3"}}),
      row({{"icon", "status"}, {"title", "Checking two more inboxes…"}}),
  };
  // The full card: the flight row opens its track, the bill row shows its button and the chat row
  // its whole detail.
  auto* full = new ForYouDigestRows(container.get(), rows,
                                    {.opensTracks = true, .rowActions = true, .large = true});
  column->addWidget(full);
  auto* header = new StyledText("Your morning", TextStyle{.size = 15, .weight = 600},
                                [](const AppPalette& p) { return p.ink; });
  auto* fitted = new ForYouDigestRows(
      container.get(), rows,
      {.rowActions = true, .header = header, .fitted = true, .detailLines = 1, .adaptive = true});
  // 120 px is far too little for a header and four rows with details, so this picture shows the
  // rows giving way.
  fitted->setFixedHeight(120);
  column->addWidget(fitted);
  // The form made with a plain number has no row actions, so the bill row appears here without its
  // Pay button.
  column->addWidget(new ForYouDigestRows(container.get(), rows, 4));
  showAll();
  shoot("for-you-digest-rows");
}

TEST_F(ForYouGallery, TheCardsSmallParts) {
  open();
  ForYouCard wa;
  wa.id = "wa";
  wa.kind = "wa_reply";
  // Makes a ready-made reply of the fill style; the card below offers three of them.
  const auto fill = [](const char* id, const char* label) {
    ForYouAction a;
    a.id = id;
    a.label = label;
    a.style = ForYouActionStyle::fill;
    return a;
  };
  wa.actions = {fill("yes", "Yes, six works"), fill("later", "Can we do seven?"),
                fill("no", "Sorry, not today")};
  auto* top = new QHBoxLayout;
  // The stretch of 1 gives the tags all the spare width, which holds the close button at the right
  // edge at its own size.
  top->addWidget(new ForYouTags({"Dinner", "Rahul", "Friday"}), 1);
  top->addWidget(new ForYouCloseButton);
  column->addLayout(top);
  column->addWidget(
      new ForYouWaMessages({"Are we on?", "I'll bring cake", "Six?", "Or seven", "Tell me soon"}));
  column->addWidget(
      new ForYouWaReplyFill(wa, new ForYouDraft("Yes! See you at six.", {}, false), {}, false));
  column->addWidget(new ForYouNeedsList({"Your flat number", "Which gate to use"}));
  ForYouAction toggle;
  toggle.id = "auto";
  toggle.label = "Send replies like this myself";
  toggle.style = ForYouActionStyle::toggle;
  // The switch takes its state from the action's value, a string and not a bool.
  toggle.value = "on";
  column->addWidget(new ForYouSwitchRow(toggle, false));
  // The last line starts with a plus, which for_you_fit::listRows marks as an extra, so the text
  // holds both kinds of line.
  column->addWidget(new ForYouListRows("Pay rent\nRenew passport\n+2 more", 16, 2));
  showAll();
  shoot("for-you-card-parts");
}

}  // namespace

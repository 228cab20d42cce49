// The WhatsApp screens in the light and the dark theme, against their references. Set
// BRIVO_GALLERY_PNG to a path prefix to save the pictures for a look.
#include <QLineEdit>

#include "features/whatsapp_link/presentation/screens/whatsapp_chats_screen.h"
#include "features/whatsapp_link/presentation/screens/whatsapp_link_screen.h"
#include "features/whatsapp_link/presentation/screens/whatsapp_new_chats_screen.h"
#include "features/whatsapp_link/presentation/widgets/wa_chat_row.h"
#include "whatsapp_screen_fixture.h"

namespace {

using Stage = FakeWhatsApp::Stage;

// Brings each WhatsApp screen into one fixed state through the fake service, waits for it to
// settle, and shoots it in both themes under a name. The service is set up before the screen is
// shown, so the first load already finds the wanted state.
class WhatsAppGallery : public WhatsAppScreenFixture {
 protected:
  WhatsAppLinkScreen* openLink() {
    auto* screen = show(new WhatsAppLinkScreen(c()));
    // Leaving the loading body is enough here, whichever body comes next; each test has chosen it
    // by the stage it set.
    EXPECT_TRUE(runUntil([&] { return screen->body() != WaLinkBody::loading; }));
    settleUi();
    return screen;
  }
};

TEST_F(WhatsAppGallery, Intro) {
  openLink();
  shootBothThemes("whatsapp-intro");
}

TEST_F(WhatsAppGallery, PairingCode) {
  // 95 seconds ahead on the fixture's clock, not the system's, so the expiry doesn't depend on
  // when the test runs.
  wa().codeExpiresAt = clock->now().addSecs(95).toString(Qt::ISODateWithMs).toStdString();
  auto* screen = openLink();
  clickPill("wa-intro-continue");
  // The search finds hidden fields too; the number is typed only into those on view.
  for (QLineEdit* edit : window->findChildren<QLineEdit*>())
    if (edit->isVisibleTo(window.get())) QTest::keyClicks(edit, "+91 98765 43210");
  clickPill("wa-get-code");
  ASSERT_TRUE(runUntil([&] {
    settleUi();
    return screen->body() == WaLinkBody::code;
  }));
  shootBothThemes("whatsapp-code");
}

TEST_F(WhatsAppGallery, Linked) {
  wa().seedChats(20, 4);
  wa().select({"c001", "c002", "g001"});
  wa().setStage(Stage::connected);
  openLink();
  shootBothThemes("whatsapp-linked");
}

TEST_F(WhatsAppGallery, LoggedOut) {
  wa().setStage(Stage::connected);
  wa().step("logged_out");
  openLink();
  shootBothThemes("whatsapp-logged-out");
}

TEST_F(WhatsAppGallery, ChatPicker) {
  wa().seedChats(60, 10);
  wa().select({"c001", "c003", "g001"});
  wa().pictures = {"c001", "c004"};
  wa().setStage(Stage::connected);
  auto* screen = show(new WhatsAppChatsScreen(c()));
  ASSERT_TRUE(runUntil([&] {
    settleUi();
    return screen->picker() && screen->picker()->shown() == "list";
  }));
  // Pictures arrive after the list itself. Waiting for c004's keeps the shot from catching it
  // without its picture, and the drain below lets other replies finish.
  ASSERT_TRUE(runUntil([&] {
    settleUi();
    auto* row = shown<WaChatRow>(WaChatRow::keyOf("c004"));
    return row && row->avatar()->showsPicture();
  }));
  drain();
  shootBothThemes("whatsapp-chats");
}

TEST_F(WhatsAppGallery, NewChats) {
  wa().seedChats(10, 2);
  wa().select({"c001", "c002", "c003", "c004", "c005", "c006", "c007", "c008", "c009", "c010"});
  wa().setNewChats({contact("n001", "Dr. Rao's clinic"), contact("n002", "Plumber Ravi")});
  wa().setStage(Stage::connected);
  auto* screen = show(new WhatsAppNewChatsScreen(c()));
  ASSERT_TRUE(runUntil([&] {
    settleUi();
    return screen->inputs().has_value();
  }));
  drain();
  shootBothThemes("whatsapp-new-chats");
}

}  // namespace

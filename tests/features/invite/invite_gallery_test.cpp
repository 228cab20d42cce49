// The invite screen in the light and the dark theme. Set BRIVO_GALLERY_PNG to a path prefix to
// save the pictures (prefix-invite.png …) for a look.
#include <QImage>

#include "invite_fixture.h"
#include "themed_shots.h"

namespace {

class InviteGallery : public InviteFixture {
 protected:
  void shoot(const QString& name) {
    shootBothThemes(*window, name, [this] { settle(); });
  }
  // Maps each widget's corner into window coordinates, so the check works however deeply the
  // widget is nested. A failure prints the object name.
  void expectInside(const QList<QWidget*>& widgets) {
    for (QWidget* w : widgets) {
      const QRect box(w->mapTo(window.get(), QPoint()), w->size());
      EXPECT_TRUE(window->rect().contains(box)) << w->objectName().toStdString();
    }
  }
};

TEST_F(InviteGallery, ReadyWithItsCode) {
  startSignedIn();
  open();
  ASSERT_TRUE(settledInvite());
  shoot("invite");
  expectInside(QList<QWidget*>{screen->codeLine(), screen->copyButton(), screen->shareButton()});
  EXPECT_EQ(screen->copyButton()->width(), screen->shareButton()->width());
}

// The failing reply is queued before the screen opens, since opening is what asks for the invite.
// The wait is for the visible retry button, so the picture shows the finished error state.
TEST_F(InviteGallery, ALoadFailureWithItsRetry) {
  service.enqueue("GET", "/v1/invite",
                  FakeService::Response::json(
                      500, R"({"error":{"code":"busy","message":"Invites are busy right now."}})"));
  startSignedIn();
  open();
  ASSERT_TRUE(runUntil([&] { return screen->retryButton()->isVisibleTo(window.get()); }));
  shoot("invite-error");
}

TEST_F(InviteGallery, ALongCodeIsCutOnItsOneLine) {
  {
    // The fake's code is changed under its mutex, and the inner block gives the lock back before
    // the screen asks for the invite.
    std::lock_guard lock(invites->mutex);
    invites->code = "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW";
  }
  startSignedIn();
  window->resize(360, 700);
  open();
  ASSERT_TRUE(settledInvite());
  shoot("invite-narrow");
  // The line ends in an ellipsis, so the code was shortened to fit the narrow window and neither
  // wraps nor pushes the share button out.
  EXPECT_TRUE(screen->codeLine()->shownText().endsWith(QChar(0x2026)));
  expectInside(QList<QWidget*>{screen->codeLine(), screen->shareButton()});
}

}  // namespace

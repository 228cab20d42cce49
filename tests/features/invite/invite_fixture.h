#pragma once

#include <QStringList>
#include <memory>
#include <optional>
#include <stdexcept>

#include "core/design/pills.h"
#include "core/platform/share_sheet.h"
#include "core/widgets/text_action.h"
#include "fake_invite_routes.h"
#include "fake_platform.h"
#include "features/auth/screens/screen_fixture.h"
#include "features/invite/presentation/providers/invite_providers.h"
#include "features/invite/presentation/screens/invite_screen.h"

// A share sheet that records what it was handed and closes at once, or fails.
class RecordingShareSheet final : public ShareSheet {
 public:
  struct Share {
    QString text;
    QString subject;
    std::optional<QRect> origin;
  };
  QCoro::Task<> share(QString text, QString subject, std::optional<QRect> origin) override {
    shares.push_back({text, subject, origin});
    if (fail) throw std::runtime_error("the sheet did not open");
    co_return;
  }
  std::vector<Share> shares;
  bool fail = false;
};

// A signed-in user over the fake service with its invite routes, a fake clipboard and a
// recording share sheet.
class InviteFixture : public ScreenFixture {
 protected:
  std::shared_ptr<FakeInvites> invites = installInviteRoutes(service);
  std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
  std::shared_ptr<RecordingShareSheet> sheet = std::make_shared<RecordingShareSheet>();
  InviteScreen* screen = nullptr;

  void startSignedIn(bool withSheet = true) {
    std::vector<Binding> extra{bind(clipboardProvider, clipboard)};
    if (withSheet) extra.push_back(bind(shareSheetProvider, sheet));
    startScreens(std::move(extra));
    signIn();
    ASSERT_TRUE(settledAccess());
  }
  InviteScreen* open() {
    screen = show(new InviteScreen(*container));
    return screen;
  }
  // Waits for the invite's answer to reach the screen.
  bool settledInvite() {
    return runUntil([&] {
      auto* invite = container->existing(inviteProvider);
      return invite && !invite->state().isLoading();
    });
  }
  QString line() const { return screen->codeLine()->text(); }
};

#pragma once

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "core/design/styled_text.h"
#include "core/navigation/navigator.h"
#include "core/navigation/open_url.h"
#include "core/platform/clipboard.h"
#include "core/utils/log.h"
#include "core/widgets/brivo_sheet.h"
#include "core/widgets/dialogs.h"
#include "fake_apps_routes.h"
#include "fake_know_you_routes.h"
#include "fake_platform.h"
#include "fake_settings_routes.h"
#include "features/auth/screens/screen_fixture.h"
#include "features/inputs/data/assistant_app_launcher.h"
#include "features/inputs/data/import_draft_store.h"
#include "features/inputs/presentation/providers/context_import_notifier.h"
#include "features/inputs/presentation/providers/inputs_providers.h"
#include "features/profile/presentation/providers/profile_providers.h"
#include "features/settings/presentation/providers/settings_lists.h"
#include "held_pool.h"
#include "recording_navigator.h"

// The links the hand-off opened, answered as the test says.
struct RecordingOpener {
  QStringList opened;
  bool answer = true;
};

// A signed-in user over the fake service with the settings and know-you routes, a fake clipboard,
// a recording link opener and a draft folder of the test's own.
class InputsFixture : public ScreenFixture {
 protected:
  std::shared_ptr<FakeSettings> settings = installSettingsRoutes(service);
  std::shared_ptr<FakeKnowYou> knowYou = installKnowYouRoutes(service, settings);
  FakeApps apps;
  std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
  std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
  QTemporaryDir drafts;
  std::vector<Subscription> kept;

  void startSignedIn(std::vector<Binding> extra = {}) {
    installAppsRoutes(service, apps);
    auto recording = opener;
    extra.insert(extra.end(),
                 {bind(clipboardProvider, std::static_pointer_cast<Clipboard>(clipboard)),
                  bind(importDraftRootProvider, std::make_shared<QString>(drafts.path())),
                  bindWith(urlOpenerProvider, [recording](Ref&) {
                    return UrlOpener([recording](std::shared_ptr<LinkContext>,
                                                 QString link) -> QCoro::Task<bool> {
                      recording->opened << link;
                      co_return recording->answer;
                    });
                  })});
    startScreens(std::move(extra));
    signIn();
    ASSERT_TRUE(settledAccess());
    service.clearRequests();
  }

  void TearDown() override {
    flowHold.close();
    kept.clear();
    service.releaseHeld();
    // A draft write still on the work pool ends before the container goes.
    finishPoolWork();
    ScreenFixture::TearDown();
  }

  // The flow, kept alive as the sheet keeps it.
  ContextImportNotifier& flow() {
    if (!flowHold.active()) flowHold = container->keep(contextImportProvider);
    return *container->read(contextImportProvider);
  }
  ContextImportState state() { return container->readState(contextImportProvider); }
  // Lets the flow go, as closing the sheet does.
  void closeFlow() {
    flowHold.close();
    settle();
  }
  Subscription flowHold;

  std::shared_ptr<ImportDraftStore> store() { return container->read(importDraftStoreProvider); }
  QString draftPath() { return *store()->path(); }

  static FakeService::Response failure(int status, const std::string& message = "No.") {
    return FakeService::Response::json(
        status, FakeKnowYou::Json{{"error", {{"code", "test"}, {"message", message}}}}.dump());
  }
  static FakeService::Response held(FakeService::Response response) {
    response.hold = true;
    return response;
  }
  void finishMotion() {
    clock->advance(std::chrono::milliseconds(1000));
    settle();
  }
  BrivoSheet* sheet() const {
    for (auto* s : window->findChildren<BrivoSheet*>())
      if (!s->isClosed()) return s;
    return nullptr;
  }
  // Shows a screen in the window, under a recording navigator.
  template <class S, class... Args>
  S* open(Args&&... args) {
    window->setProperty(kNavigatorProperty,
                        QVariant::fromValue(static_cast<QObject*>(navigator.get())));
    auto* screen = show(new S(*container, std::forward<Args>(args)...));
    settle();
    return screen;
  }
  std::unique_ptr<RecordingNavigator> navigator = std::make_unique<RecordingNavigator>();

  // The texts of the plain-text labels inside a widget, in order.
  static QStringList textsIn(const QWidget* widget) {
    QStringList out;
    for (const auto* text : widget->findChildren<StyledText*>())
      if (!text->text().isEmpty() && text->isVisibleTo(widget)) out << text->text();
    return out;
  }

  // A paste long enough to be read.
  static QString answer() {
    return QStringLiteral(
        "You live in Leeds with Sam, you're training for a half marathon and you work as a "
        "designer.");
  }
};

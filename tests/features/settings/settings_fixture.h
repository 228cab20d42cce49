#pragma once

#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <memory>

#include "core/analytics/analytics.h"
#include "core/navigation/navigator.h"
#include "core/widgets/brivo_sheet.h"
#include "core/widgets/dialogs.h"
#include "fake_settings_routes.h"
#include "features/auth/screens/screen_fixture.h"
#include "features/settings/data/settings_api.h"
#include "features/settings/presentation/providers/settings_lists.h"
#include "features/settings/presentation/widgets/settings_parts.h"
#include "recording_analytics.h"
#include "recording_navigator.h"

inline void PrintTo(const QStringList& list, std::ostream* os) {
  *os << '[';
  for (const QString& item : list) *os << '"' << item.toStdString() << "\" ";
  *os << ']';
}

// A signed-in user over the fake service with the settings routes, the real settings layer and a
// themed window for the screens; analytics are recorded.
class SettingsFixture : public ScreenFixture {
 protected:
  std::shared_ptr<FakeSettings> settings = installSettingsRoutes(service);
  std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
  std::vector<Subscription> kept;

  // Extra bindings come first and win.
  void startSignedIn(std::vector<Binding> extra = {}) {
    extra.push_back(bind(analyticsProvider, analytics));
    startScreens(std::move(extra));
    signIn();
    ASSERT_TRUE(settledAccess());
    service.clearRequests();
  }

  void TearDown() override {
    kept.clear();
    service.releaseHeld();
    ScreenFixture::TearDown();
  }

  std::shared_ptr<SettingsApi> api() { return container->read(settingsApiProvider); }

  // Keeps the list alive and waits for its first load to end.
  template <class N>
  N& loaded(const NotifierProvider<N>& provider) {
    kept.push_back(container->keep(provider));
    EXPECT_TRUE(runUntil([&] { return !container->readState(provider).isLoading(); }));
    return *container->read(provider);
  }

  // The body of the only request to method + path, parsed.
  Json bodyOf(const std::string& method, const std::string& path) {
    const auto requests = service.requestsTo(method, path);
    EXPECT_EQ(requests.size(), 1u) << method << " " << path;
    return requests.empty() ? Json() : Json::parse(requests.back().body);
  }

  static FakeService::Response failure(int status, const std::string& message = "No.") {
    return FakeService::Response::json(
        status, Json{{"error", {{"code", "test"}, {"message", message}}}}.dump());
  }

  // The request that the service holds until releaseHeld.
  static FakeService::Response held(FakeService::Response response) {
    response.hold = true;
    return response;
  }

  // The dialogs and sheets on top of the window.
  ConfirmDialog* confirmDialog() const { return window->findChild<ConfirmDialog*>(); }
  void answer(bool yes) {
    ConfirmDialog* dialog = nullptr;
    ASSERT_TRUE(runUntil([&] { return (dialog = confirmDialog()) && dialog->isVisible(); }));
    click(yes ? dialog->confirmButton() : dialog->cancelButton());
    settle();
  }
  BrivoSheet* sheet() const {
    for (auto* s : window->findChildren<BrivoSheet*>())
      if (!s->isClosed()) return s;
    return nullptr;
  }

  void finishMotion() {
    clock->advance(std::chrono::milliseconds(1000));
    settle();
  }

  // Shows a settings screen in the window (under a recording navigator) and waits for its list.
  template <class S>
  S* open() {
    window->setProperty(kNavigatorProperty,
                        QVariant::fromValue(static_cast<QObject*>(navigator.get())));
    auto* screen = show(new S(*container));
    EXPECT_TRUE(runUntil([&] { return screen->shownState() != "loading"; }));
    settle();
    finishMotion();
    return screen;
  }
  std::unique_ptr<RecordingNavigator> navigator = std::make_unique<RecordingNavigator>();

  // The texts of the plain-text labels inside a widget, in order.
  static QStringList textsIn(const QWidget* widget) {
    QStringList out;
    for (const auto* text : widget->findChildren<StyledText*>())
      if (!text->text().isEmpty()) out << text->text();
    return out;
  }
  // Types into a field as a user would.
  static void type(QWidget* editor, const QString& text) {
    editor->setFocus();
    QTest::keyClicks(editor, text);
  }
  static void press(QWidget* editor, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(editor, key, modifiers);
  }
  // Waits until the service has n requests to method + path.
  bool requested(const std::string& method, const std::string& path, int n = 1) {
    return runUntil([&] { return service.count(method, path) >= n; });
  }
};

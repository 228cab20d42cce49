#pragma once

#include <QLineEdit>
#include <memory>
#include <vector>

#include "core/design/styled_text.h"
#include "core/navigation/navigator.h"
#include "core/widgets/brivo_sheet.h"
#include "fake_place_routes.h"
#include "features/auth/screens/screen_fixture.h"
#include "recording_navigator.h"

// A signed-in user over the fake service with the location, places and day map routes, and a
// themed window for the screens.
class PlacesFixture : public ScreenFixture {
 protected:
  FakePlaces places;
  std::vector<Subscription> kept;
  std::unique_ptr<RecordingNavigator> navigator = std::make_unique<RecordingNavigator>();

  PlacesFixture() { installPlaceRoutes(service, places); }

  void startSignedIn(std::vector<Binding> extra = {}) {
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

  // Keeps the notifier alive and waits for its first load to end.
  template <class N>
  N& loaded(const NotifierProvider<N>& provider) {
    kept.push_back(container->keep(provider));
    EXPECT_TRUE(runUntil([&] { return !container->readState(provider).isLoading(); }));
    return *container->read(provider);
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
  BrivoSheet* sheet() const {
    for (auto* s : window->findChildren<BrivoSheet*>())
      if (!s->isClosed()) return s;
    return nullptr;
  }
  void finishMotion() {
    clock->advance(std::chrono::milliseconds(1000));
    settle();
  }
  // Waits for a widget of the name to be shown.
  template <class W = QWidget>
  W* shown(const QString& name) {
    W* found = nullptr;
    runUntil([&] {
      for (W* w : window->findChildren<W*>(name))
        if (w->isVisibleTo(window.get())) found = w;
      return found != nullptr;
    });
    return found;
  }
  // The texts of the plain-text labels inside a widget, in order.
  static QStringList textsIn(const QWidget* widget) {
    QStringList out;
    for (const auto* text : widget->findChildren<StyledText*>())
      if (!text->text().isEmpty() && text->isVisibleTo(widget)) out << text->text();
    return out;
  }

  static FakeService::Response failure(int status, const std::string& message = "No.") {
    return FakeService::Response::json(
        status, Json{{"error", {{"code", "test"}, {"message", message}}}}.dump());
  }
  static FakeService::Response held(FakeService::Response response) {
    response.hold = true;
    return response;
  }
};

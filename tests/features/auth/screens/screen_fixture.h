#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QScrollArea>
#include <QTest>
#include <QWidget>
#include <memory>
#include <stdexcept>

#include "../auth_fixture.h"
#include "core/design/app_theme.h"
#include "core/design/design_context.h"
#include "core/errors/app_exception.h"
#include "core/network/connectivity.h"
#include "core/platform/system_appearance.h"
#include "core/platform/url_launcher.h"
#include "core/widgets/brivo_toast.h"
#include "core/widgets/modal_result.h"
#include "fake_view_insets.h"
#include "painter_warnings.h"
#include "reply_in_flight.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// Google sign-in that the test steers: straight through to Firebase, held until released, failed
// with a sign-in error or with some other error, or ended quietly (the user cancelled).
class SteeredGoogleFlow final : public GoogleFlow {
 public:
  enum class Mode { signIn, hold, signInError, otherError, quiet };

  SteeredGoogleFlow(std::shared_ptr<FirebaseAuthClient> client, FakeIdentity& identity)
      : client_(std::move(client)), identity_(identity) {}

  QCoro::Task<> signIn() override {
    ++signIns;
    if (mode == Mode::hold) {
      gate_ = std::make_unique<ResultSlot<Mode>>();
      const Mode then = co_await gate_->wait();
      co_await finish(then);
      co_return;
    }
    co_await finish(mode);
  }
  QCoro::Task<> signOut() override {
    ++signOuts;
    if (failSignOut) throw AppException("Couldn't sign out. Try again.");
    co_return;
  }
  // Lets a held sign-in end the given way.
  void release(Mode then) {
    if (gate_) gate_->setter()(then);
  }

  Mode mode = Mode::signIn;
  bool failSignOut = false;
  int signIns = 0;
  int signOuts = 0;

 private:
  QCoro::Task<> finish(Mode how) {
    switch (how) {
      case Mode::signInError:
        throw SignInException("Google sign-in was refused.");
      case Mode::otherError:
        throw std::runtime_error("socket closed");
      case Mode::quiet:
      case Mode::hold:
        co_return;
      case Mode::signIn:
        break;
    }
    co_await client_->signInWithGoogle(QString::fromStdString(identity_.googleIdToken()),
                                       QString::fromStdString(identity_.googleAccessToken()));
  }

  std::shared_ptr<FirebaseAuthClient> client_;
  FakeIdentity& identity_;
  std::unique_ptr<ResultSlot<Mode>> gate_;
};

class RecordingLauncher final : public UrlLauncher {
 public:
  QCoro::Task<bool> launch(QUrl url, LaunchMode mode) override {
    launched.append({url, mode});
    co_return true;
  }
  QList<std::pair<QUrl, LaunchMode>> launched;
};

// Screens over the real auth layer and the fake service, in a themed offscreen window of the
// app's size, on a fake clock.
class ScreenFixture : public ::testing::Test, public AuthFixture {
 protected:
  // A painter warning while the screens are shown fails the test: what it drew is lost.
  FailOnPainterWarnings painterWarnings;
  std::shared_ptr<SteeredGoogleFlow> steered;
  std::shared_ptr<FixedAppearance> appearance = std::make_shared<FixedAppearance>();
  std::shared_ptr<FakeViewInsets> insets = std::make_shared<FakeViewInsets>();
  std::shared_ptr<FakeConnectivity> connectivity =
      std::make_shared<FakeConnectivity>(QList<LinkKind>{LinkKind::wifi});
  std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
  std::unique_ptr<QWidget> window;

  // Builds the auth service and the container; extra bindings come first and win.
  void startScreens(std::vector<Binding> extra = {}) {
    client = makeClient();
    await(client->restore());
    steered = std::make_shared<SteeredGoogleFlow>(client, identity);
    auth = std::make_shared<AppAuthService>(std::make_shared<FirebaseAuthGateway>(client, steered));
    std::vector<Binding> bindings = std::move(extra);
    bindings.insert(bindings.end(),
                    {
                        bind(authServiceProvider, auth),
                        bind(authTokenProvider, auth),
                        bind(apiBaseUrlProvider, std::make_shared<QString>(service.baseUrl())),
                        bind(httpClientProvider, http),
                        bind(clockProvider, clock),
                        bind(sharedPreferencesProvider, prefs),
                        bind(appLifecycleProvider, lifecycle),
                        bind(frameStoresProvider, std::make_shared<FrameStores>(cacheRoot.path())),
                        bind(systemAppearanceProvider, appearance),
                        bind(viewInsetsProvider, insets),
                        bind(connectivityGatewayProvider, connectivity),
                        bind(urlLauncherProvider, launcher),
                    });
    container = std::make_unique<ProviderContainer>(std::move(bindings));
    wireFeatures(*container);
    window = std::make_unique<QWidget>();
    window->resize(480, 900);
    ProviderScope::attach(window.get(), *container);
    AppTheme::light().applyTo(window.get());
  }

  void TearDown() override {
    BrivoToast::hide();
    drainRequests();
    window.reset();
    settle();
  }

  // Lets the replies to requests already sent arrive before the container and its HTTP client
  // go: a request left in flight would wake its waiting coroutine in the next test.
  void drainRequests() { ::drainRequests(service, *http); }

  void signIn() {
    steered->mode = SteeredGoogleFlow::Mode::signIn;
    await(auth->signInWithGoogle());
    ASSERT_TRUE(runUntil([&] { return session().has_value(); }));
  }

  // Puts the widget into the window, shows it and lets its first frame pass.
  template <class W>
  W* show(W* widget) {
    widget->setParent(window.get());
    widget->setGeometry(window->rect());
    window->show();
    widget->show();
    QApplication::setActiveWindow(window.get());
    (void)QTest::qWaitForWindowExposed(window.get(), 1000);
    settle();
    return widget;
  }

  static void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }

  template <class W = QWidget>
  W* find(const QString& name) const {
    return window->findChild<W*>(name);
  }
  // The visible button that reads the text.
  QAbstractButton* button(const QString& text) const {
    for (auto* b : window->findChildren<QAbstractButton*>())
      if (b->text() == text && b->isVisibleTo(window.get())) return b;
    return nullptr;
  }
  // Clicks the middle of the widget once its layout has given it room (a sheet that grows lays
  // itself out again on a later turn, so a button just shown can still be empty).
  static void click(QWidget* widget) {
    ASSERT_TRUE(widget);
    for (int turn = 0; turn < 10 && widget->rect().isEmpty(); ++turn) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      QCoreApplication::processEvents();
    }
    ASSERT_FALSE(widget->rect().isEmpty()) << widget->objectName().toStdString() << " has no room";
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
  }
  // Scrolls every page that holds the widget until it is in view, then clicks it.
  static void clickInView(QWidget* widget) {
    ASSERT_TRUE(widget);
    for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
      if (auto* scroll = qobject_cast<QScrollArea*>(up)) scroll->ensureWidgetVisible(widget);
    settle();
    click(widget);
    settle();
  }
  QString toastText() const { return BrivoToast::current() ? BrivoToast::current()->text() : ""; }
  // Moves the fake clock in small steps until done() holds (network replies arrive meanwhile).
  bool advanceUntil(const std::function<bool()>& done, int stepMs = 100, int limitMs = 300000) {
    for (int waited = 0; waited <= limitMs; waited += stepMs) {
      if (runUntil(done, 20)) return true;
      clock->advance(std::chrono::milliseconds(stepMs));
    }
    return done();
  }
};

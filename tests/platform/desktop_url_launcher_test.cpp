// The desktop's URL launcher: what it asks the desktop, and which links it hands over by which
// path. The desktop's handlers are faked where a launch would start an application; GIO itself
// reads desktop entry files written here.
#include "platform/desktop_url_launcher.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <map>

#include "run_until.h"

namespace {

// The desktop as a test sets it up and reads it back: the test fills defaults, keyed by scheme,
// and the handlers append to started. The fakes hold a plain pointer to it, so it has to outlive
// each launch made through them.
struct FakeDesktop {
  struct App {
    QString id;
    // Left out of an initialiser it stays false, so {"gpay.desktop"} is a plain application and
    // {"firefox-esr.desktop", true} a browser.
    bool browser = false;
  };
  std::map<QString, App> defaults;
  QList<std::pair<QString, QUrl>> started;
};

class FakeHandler final : public SchemeHandler {
 public:
  FakeHandler(FakeDesktop::App app, FakeDesktop* desktop)
      : app_(std::move(app)), desktop_(desktop) {}
  QString id() const override { return app_.id; }
  bool isWebBrowser() const override { return app_.browser; }
  bool launch(const QUrl& url) override {
    // Records the launch in place of starting anything and reports success, so a false result in a
    // test comes from the launcher or from a missing handler.
    desktop_->started.append({app_.id, url});
    return true;
  }

 private:
  FakeDesktop::App app_;
  FakeDesktop* desktop_;
};

class FakeSchemeHandlers final : public SchemeHandlers {
 public:
  explicit FakeSchemeHandlers(FakeDesktop* desktop) : desktop_(desktop) {}
  std::unique_ptr<SchemeHandler> defaultFor(const QString& scheme) override {
    // Looked up afresh on each call, so a test can replace defaults between two launches of one
    // launcher. A scheme without an entry gives null, which stands for no application.
    const auto found = desktop_->defaults.find(scheme);
    if (found == desktop_->defaults.end()) return nullptr;
    return std::make_unique<FakeHandler>(found->second, desktop_);
  }

 private:
  FakeDesktop* desktop_;
};

TEST(DesktopUrlLauncher, APaymentLinkGoesOnlyToTheSchemesOwnAppNeverToABrowser) {
  FakeDesktop desktop;
  desktop.defaults = {{"tez", {"gpay.desktop"}},
                      {"upi", {"firefox-esr.desktop", true}},
                      {"https", {"firefox-esr.desktop", true}}};
  DesktopUrlLauncher launcher(std::make_shared<FakeSchemeHandlers>(&desktop));

  // The probe answers for any handler: the refusal comes at the launch, with its message.
  EXPECT_TRUE(await(launcher.canLaunch(QUrl("upi://pay?pa=a@b"))));
  EXPECT_FALSE(await(launcher.canLaunch(QUrl("phonepe://pay?pa=a@b"))));

  EXPECT_TRUE(await(launcher.launchPaymentApp(QUrl("tez://upi/pay?pa=a@b&am=1"))));
  // QUrl lower-cases the scheme, so the handler found is the one for upi. That is a browser, and
  // the launch is refused although canLaunch said yes to the same scheme.
  EXPECT_FALSE(await(launcher.launchPaymentApp(QUrl("UPI://pay?pa=a@b"))));
  EXPECT_FALSE(await(launcher.launchPaymentApp(QUrl("phonepe://pay?pa=a@b"))));
  // Only the payment path's schemes, whoever handles the others.
  EXPECT_FALSE(await(launcher.launchPaymentApp(QUrl("https://pay.example/x"))));

  // Of the four launches only the tez one was recorded, so the refused ones started nothing before
  // they returned false.
  ASSERT_EQ(desktop.started.size(), 1);
  EXPECT_EQ(desktop.started[0].first, "gpay.desktop");
  EXPECT_EQ(desktop.started[0].second, QUrl("tez://upi/pay?pa=a@b&am=1"));
}

TEST(DesktopUrlLauncher, ThePaymentPathTakesOnlyUpiLinksAndTheGeneralOneNone) {
  // No fake handlers are passed, since each link below has to be refused for its scheme, whatever
  // the desktop has installed.
  DesktopUrlLauncher launcher;
  for (const char* link : {"https://pay.example/x", "file:///etc/passwd", "javascript:alert(1)",
                           "mailto:a@b.example", "not a link"})
    EXPECT_FALSE(await(launcher.launchPaymentApp(QUrl(link)))) << link;
  // The reverse case: the general launch refuses payment schemes, so a payment link cannot get
  // round the browser check of launchPaymentApp.
  for (const char* link : {"upi://pay?pa=a@b", "tez://upi/pay?pa=a@b", "credpay://upi/pay"})
    EXPECT_FALSE(await(launcher.launch(QUrl(link), LaunchMode::externalApplication))) << link;
}

TEST(DesktopUrlLauncher, ATextOrACallGoesToItsHandlerAndFailsWithoutOne) {
  FakeDesktop desktop;
  desktop.defaults = {{"tel", {"phone.desktop"}}};
  DesktopUrlLauncher launcher(std::make_shared<FakeSchemeHandlers>(&desktop));
  EXPECT_TRUE(await(launcher.launch(QUrl("tel:+919876543210"), LaunchMode::externalApplication)));
  // No application takes texts here: the launch says so instead of vanishing into the opener.
  EXPECT_FALSE(await(
      launcher.launch(QUrl("sms:+919876543210?body=Hi%20there"), LaunchMode::externalApplication)));
  ASSERT_EQ(desktop.started.size(), 1);
  EXPECT_EQ(desktop.started[0].first, "phone.desktop");
  EXPECT_EQ(desktop.started[0].second, QUrl("tel:+919876543210"));

  // The same launcher sees this at its next lookup. Replacing the map adds the application for
  // texts and drops the one for calls.
  desktop.defaults = {{"sms", {"messages.desktop"}}};
  EXPECT_TRUE(await(
      launcher.launch(QUrl("sms:+919876543210?body=Hi%20there"), LaunchMode::externalApplication)));
  ASSERT_EQ(desktop.started.size(), 2);
  // Compared in encoded form, to show that the %20 in the body reaches the handler still escaped.
  EXPECT_EQ(desktop.started[1].second.toEncoded(), "sms:+919876543210?body=Hi%20there");
}

TEST(DesktopUrlLauncher, NoHandlerForASchemeNobodyRegistered) {
  DesktopUrlLauncher launcher;
  EXPECT_FALSE(await(launcher.canLaunch(QUrl("brivo-test-no-such-scheme://x"))));
  EXPECT_FALSE(await(launcher.canLaunch(QUrl())));
}

// What GIO reads from an application's desktop entry decides whether it is a web browser.
TEST(DesktopSchemeHandlers, ABrowserIsKnownByItsCategoryOrItsWebLinks) {
  struct Case {
    const char* name;
    const char* lines;
    bool browser;
  };
  // A category or a scheme counts only as a whole entry, so WebBrowserTools and httpx do not make
  // a browser. Either sign is enough alone: by-http has no WebBrowser category. The scheme handler
  // type matches in any letter case, as by-https shows.
  const Case cases[] = {
      {"upi-wallet", "Categories=Office;Finance;\nMimeType=x-scheme-handler/upi;\n", false},
      {"by-category", "Categories=Network;WebBrowser;\nMimeType=x-scheme-handler/upi;\n", true},
      {"by-http", "Categories=Network;\nMimeType=text/html;x-scheme-handler/http;\n", true},
      {"by-https", "MimeType=x-scheme-handler/upi;X-Scheme-Handler/HTTPS;\n", true},
      {"lookalike", "Categories=WebBrowserTools;\nMimeType=x-scheme-handler/httpx;\n", false},
  };
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const Case& c : cases) {
    const QString path = dir.filePath(QString::fromUtf8(c.name) + ".desktop");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Exec names a program that exists, since GIO does not load an entry whose program it cannot
    // find.
    file.write(QByteArray("[Desktop Entry]\nType=Application\nName=") + c.name +
               "\nExec=/bin/true %u\n" + c.lines);
    // The text may still be in QFile's buffer until here, and the entry is read from disk by its
    // path next.
    file.close();
    const auto handler = schemeHandlerFromDesktopFile(path);
    ASSERT_TRUE(handler) << c.name;
    EXPECT_EQ(handler->isWebBrowser(), c.browser) << c.name;
  }
  EXPECT_FALSE(schemeHandlerFromDesktopFile(dir.filePath("missing.desktop")));
}

}  // namespace

/*
 * Tests which links the app accepts and what happens when one is opened. Two table tests call
 * externalUri directly and compare its fully encoded result. The fixture tests run openExternalUrl
 * or the Gmail opener to the end through a provider container that binds a fake launcher and a
 * mail screen switch; the outcome is read from the launcher's launches, the screen's pushed
 * locations and its messages. The last test hands launchAppFirst a launch function of its own and
 * needs neither fake.
 */
#include "core/navigation/open_url.h"

#include <gtest/gtest.h>

#include "build_config.h"
#include "run_until.h"

namespace {

// The system launcher as the test scripts it: what it was asked to open, and its answer.
class FakeLauncher : public UrlLauncher {
 public:
  struct Launch {
    QString url;
    LaunchMode mode;
  };
  std::vector<Launch> launches;
  bool answer = true;
  bool fails = false;

  // The launch is recorded before the scripted failure, so an attempt that threw can be counted
  // too. The throw happens inside the coroutine and reaches the caller when it awaits the task;
  // answer is then not used.
  QCoro::Task<bool> launch(QUrl url, LaunchMode mode) override {
    launches.push_back({url.toString(QUrl::FullyEncoded), mode});
    if (fails) throw std::runtime_error("no handler");
    co_return answer;
  }
};

// A screen: its container, its toasts and the locations it pushed.
class FakeScreen : public LinkContext {
 public:
  explicit FakeScreen(ProviderContainer* container) : container_(container) {}
  bool shown = true;
  QStringList messages;
  QStringList pushed;

  bool mounted() const override { return shown; }
  ProviderContainer* container() const override { return container_; }
  void showMessage(const QString& text) override { messages.append(text); }
  void push(const QString& location) override { pushed.append(location); }

 private:
  ProviderContainer* container_;
};

class OpenUrlTest : public ::testing::Test {
 protected:
  // The members are built in this order and depend on it: the container's bindings take launcher,
  // and the screen takes the container's address. The switch lambda reads mailScreenOn when the
  // provider is computed, so a test may still set the flag before the first read.
  std::shared_ptr<FakeLauncher> launcher = std::make_shared<FakeLauncher>();
  bool mailScreenOn = false;
  ProviderContainer container{
      {bind(urlLauncherProvider, launcher),
       bindWith(mailScreenOnProvider, [this](Ref&) { return mailScreenOn; })}};
  std::shared_ptr<FakeScreen> screen = std::make_shared<FakeScreen>(&container);

  bool open(const char* link) { return await(openExternalUrl(screen, QString::fromUtf8(link))); }
};

constexpr auto kGmailInbox = "https://mail.google.com/mail/u/0/#inbox/18c2f0a1b2c3d4e5";

}  // namespace

TEST(ExternalUri, AcceptsOnlyLinksWeHandToTheSystem) {
  struct Case {
    const char* link;
    const char* uri;  // null: not valid
  };
  // Accepted rows also fix the normal form: outer white space goes, scheme and host become lower
  // case, and a bare space in a phone number becomes %20, while escapes already there, as in
  // %2B1%20415, stay as they are.
  const Case cases[] = {
      {"  https://brivo.app/help \n", "https://brivo.app/help"},
      {"HTTPS://Brivo.App/x", "https://brivo.app/x"},
      {"mailto:help@brivo.app", "mailto:help@brivo.app"},
      {"tel:+14155550123", "tel:+14155550123"},
      {"tel:+1 (415) 555-0123", "tel:+1%20(415)%20555-0123"},
      {"tel:%2B1%20415", "tel:%2B1%20415"},
      // A number only: nothing the dialler would read as more than that.
      {"tel:+14155550123%0A", nullptr},
      {"tel:%0A+14155550123", nullptr},
      {"tel:+1415;ext=2", nullptr},
      {"tel:+1415?body=x", nullptr},
      {"tel:+1415#x", nullptr},
      {"tel:*21*+1415#", nullptr},
      {"tel:+-()", nullptr},
      {"tel://14155550123", nullptr},
      {"https:///no-host", nullptr},
      {"https://", nullptr},
      {"mailto:", nullptr},
      {"tel:", nullptr},
      // A text to a number, as a hand-off writes it; nothing else goes as sms:.
      {"sms:+919876543210?body=Hi%20there", "sms:+919876543210?body=Hi%20there"},
      {"sms:9876543210", "sms:9876543210"},
      {"sms:", nullptr},
      {"sms:?body=Hi", nullptr},
      {"sms:+91 98765", nullptr},
      {"sms://evil.example/x", nullptr},
      {"brivo.app/help", nullptr},
      {"", nullptr},
      {"ftp://files.brivo.app/a", nullptr},
      {"file:///etc/passwd", nullptr},
      {"javascript:alert(1)", nullptr},
      {"data:text/html,<b>x</b>", nullptr},
      {"slack://channel?team=T1&id=C1", nullptr},
      // Plain http goes only to this machine, and only in a development build.
      {"http://example.com/", nullptr},
      {"http://127.0.0.1:8787/health",
       build_config::kRelease ? nullptr : "http://127.0.0.1:8787/health"},
      {"http://localhost:8787/", build_config::kRelease ? nullptr : "http://localhost:8787/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    const auto uri = externalUri(QString::fromUtf8(c.link));
    if (c.uri) {
      ASSERT_TRUE(uri.has_value());
      EXPECT_EQ(uri->toString(QUrl::FullyEncoded), c.uri);
    } else {
      EXPECT_FALSE(uri.has_value()) << uri->toString().toStdString();
    }
  }
}

TEST(ExternalUri, AMailLinkKeepsOnlyTheMessageFields) {
  // Field names are matched without regard to case and after decoding: %61ttach is attach and is
  // dropped, while To and CC are kept in their own spelling. Unknown names such as x go too, and
  // when no field is left the question mark goes with them.
  const std::pair<const char*, const char*> cases[] = {
      {"mailto:a@brivo.app?subject=Hi&attach=/home/me/.ssh/id_rsa",
       "mailto:a@brivo.app?subject=Hi"},
      {"mailto:a@brivo.app?ATTACH=x&Attachment=y&body=b&%61ttach=z", "mailto:a@brivo.app?body=b"},
      {"mailto:a@brivo.app?attach=x", "mailto:a@brivo.app"},
      {"mailto:a@brivo.app?To=b@brivo.app&CC=c@brivo.app&bcc=d@brivo.app&x=1",
       "mailto:a@brivo.app?To=b@brivo.app&CC=c@brivo.app&bcc=d@brivo.app"},
      {"mailto:a@brivo.app?subject", "mailto:a@brivo.app?subject"},
  };
  for (const auto& [link, uri] : cases) {
    SCOPED_TRACE(link);
    const auto url = externalUri(QString::fromUtf8(link));
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->toString(QUrl::FullyEncoded), uri);
  }

  // A body of every kind of character reaches the mail program as it was written.
  const QString body = QStringLiteral("50% off+tax & more=yes #1 ?é 😀\r\nline \"two\" <b> ;/:@");
  // The body sits between two attach fields, so dropping them must not cut into it. It holds &, =
  // and #, which would end or split the field if they were decoded and written back plainly.
  const auto url =
      externalUri(QStringLiteral("mailto:a@brivo.app?attach=x&body=") +
                  QString::fromLatin1(QUrl::toPercentEncoding(body)) + QStringLiteral("&attach=y"));
  ASSERT_TRUE(url.has_value());
  const QString query = url->query(QUrl::FullyEncoded);
  ASSERT_TRUE(query.startsWith(QStringLiteral("body="))) << query.toStdString();
  EXPECT_FALSE(query.contains(QStringLiteral("attach")));
  // mid(5) skips the five characters of "body=". Decoding once must give the very same text; a
  // body escaped twice would come out with %25 in place of its percent sign.
  EXPECT_EQ(QUrl::fromPercentEncoding(query.mid(5).toUtf8()), body);
}

TEST_F(OpenUrlTest, OpensAValidLinkOutsideTheApp) {
  EXPECT_TRUE(open(" https://brivo.app/help "));
  EXPECT_TRUE(open("tel:+14155550123"));
  ASSERT_EQ(launcher->launches.size(), 2u);
  EXPECT_EQ(launcher->launches[0].url, "https://brivo.app/help");
  EXPECT_EQ(launcher->launches[0].mode, LaunchMode::externalApplication);
  EXPECT_EQ(launcher->launches[1].url, "tel:+14155550123");
  EXPECT_TRUE(screen->messages.isEmpty());
}

TEST_F(OpenUrlTest, AnInvalidLinkIsRefusedWithAMessage) {
  for (const char* link : {"https://", "gopher://x.example", "mailto:", "file:///tmp/x"}) {
    SCOPED_TRACE(link);
    EXPECT_FALSE(open(link));
  }
  EXPECT_TRUE(launcher->launches.empty());
  EXPECT_EQ(screen->messages, QStringList(4, "That link isn't valid."));
}

TEST_F(OpenUrlTest, AGmailMessageOpensTheMailScreenOnlyWhenItIsSwitchedOn) {
  mailScreenOn = true;
  EXPECT_TRUE(open("https://mail.google.com/mail/?authuser=me@example.com#inbox/18c2f0a1b2c3d4e5"));
  EXPECT_EQ(screen->pushed, QStringList{"/mail/18c2f0a1b2c3d4e5?mailbox=me%40example.com"});
  EXPECT_TRUE(launcher->launches.empty());

  // The flag is changed by plain assignment, which the container can't notice, so the provider is
  // invalidated to have the lambda run again. Otherwise the value read for the first link could
  // still serve the second.
  container.invalidate(mailScreenOnProvider);
  mailScreenOn = false;
  EXPECT_TRUE(open(kGmailInbox));
  EXPECT_EQ(screen->pushed.size(), 1);
  ASSERT_EQ(launcher->launches.size(), 1u);
  EXPECT_EQ(launcher->launches[0].url, kGmailInbox);
  EXPECT_EQ(launcher->launches[0].mode, LaunchMode::externalApplication);
}

TEST_F(OpenUrlTest, AMailScreenSwitchThatCannotBeReadCountsAsOff) {
  // The fixture's own switch cannot throw, hence a second container. It shares the launcher, so
  // the launch is checked on the fixture, while a screen of its own leads openExternalUrl to the
  // throwing binding.
  ProviderContainer broken{
      {bind(urlLauncherProvider, launcher), bindWith(mailScreenOnProvider, [](Ref&) -> bool {
         throw std::runtime_error("no user record");
       })}};
  auto brokenScreen = std::make_shared<FakeScreen>(&broken);
  EXPECT_TRUE(await(openExternalUrl(brokenScreen, kGmailInbox)));
  EXPECT_TRUE(brokenScreen->pushed.isEmpty());
  EXPECT_EQ(launcher->launches.size(), 1u);
}

TEST_F(OpenUrlTest, AGmailLinkThatIsNotAMailTargetStillLosesItsSearchMarker) {
  mailScreenOn = true;
  // The marker's value still decides how the link opens: %20%20 is blank once decoded and goes to
  // an external application, while bank+alert holds words and opens in the in-app browser view.
  EXPECT_TRUE(open("https://mail.google.com/mail/u/0/?brivo_q=%20%20#inbox/FMfcgzQXJGmPtQx"));
  EXPECT_TRUE(open("https://mail.google.com/mail/u/0/?brivo_q=bank+alert#inbox/FMfcgzQXJGmPtQx"));
  EXPECT_TRUE(screen->pushed.isEmpty());
  ASSERT_EQ(launcher->launches.size(), 2u);
  EXPECT_EQ(launcher->launches[0].url, "https://mail.google.com/mail/u/0/#inbox/FMfcgzQXJGmPtQx");
  EXPECT_EQ(launcher->launches[0].mode, LaunchMode::externalApplication);
  EXPECT_EQ(launcher->launches[1].url, "https://mail.google.com/mail/u/0/#inbox/FMfcgzQXJGmPtQx");
  EXPECT_EQ(launcher->launches[1].mode, LaunchMode::inAppBrowserView);
}

TEST_F(OpenUrlTest, AFailedLaunchSaysWhichLinkCouldNotOpen) {
  struct Case {
    bool answer;
    bool fails;
  };
  // A launch can fail in two ways: the launcher answers false, or it throws. In the second row
  // answer is true, so the expected false must come from the exception being handled. The message
  // shows the address without brivo_q but with authuser=2 kept.
  for (const Case c : {Case{false, false}, Case{true, true}}) {
    launcher->answer = c.answer;
    launcher->fails = c.fails;
    screen->messages.clear();
    EXPECT_FALSE(open("https://mail.google.com/mail/?brivo_q=x&authuser=2#all/FMfcgzQXJ"));
    EXPECT_EQ(screen->messages,
              QStringList{"Couldn't open https://mail.google.com/mail/?authuser=2#all/FMfcgzQXJ"});
  }
}

TEST_F(OpenUrlTest, NoMessageOnceTheScreenIsGone) {
  launcher->answer = false;
  screen->shown = false;
  EXPECT_FALSE(open("https://brivo.app/help"));
  EXPECT_TRUE(screen->messages.isEmpty());
}

TEST_F(OpenUrlTest, WithoutALauncherNothingOpens) {
  // This container binds no launcher, so the failed lookup has to end as a failed launch with the
  // usual message, not as an exception out of the call.
  ProviderContainer bare;
  auto bareScreen = std::make_shared<FakeScreen>(&bare);
  EXPECT_FALSE(await(openExternalUrl(bareScreen, "https://brivo.app/help")));
  EXPECT_EQ(bareScreen->messages, QStringList{"Couldn't open https://brivo.app/help"});
}

TEST_F(OpenUrlTest, TheGmailOpenerProviderHoldsOpenInGmail) {
  auto opener = container.read(gmailOpenerProvider);
  EXPECT_TRUE(await((*opener)(screen, QUrl(kGmailInbox))));
  ASSERT_EQ(launcher->launches.size(), 1u);
  EXPECT_EQ(launcher->launches[0].url, kGmailInbox);
}

TEST(LaunchAppFirst, OpensNonGmailLinksAsTheyAre) {
  std::vector<std::pair<QString, LaunchMode>> seen;
  // The lambda writes to seen by reference; await runs the task to its end within the statement,
  // so the vector outlives it.
  auto launch = [&](QUrl url, LaunchMode mode) -> QCoro::Task<bool> {
    seen.emplace_back(url.toString(), mode);
    co_return true;
  };
  // A link with an app of its own still opens as the link itself on the desktop.
  EXPECT_TRUE(await(launchAppFirst(QUrl("https://www.youtube.com/watch?v=dQw4w9WgXcQ"), launch)));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, "https://www.youtube.com/watch?v=dQw4w9WgXcQ");
  EXPECT_EQ(seen[0].second, LaunchMode::externalApplication);
}

// Every test here binds the fixed loopback port 43823; CTest runs them one at a time (their
// suite names begin "Loopback": see tests/CMakeLists.txt).
#include <gtest/gtest.h>

#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

#include "core/network/api_client.h"
#include "core/utils/log.h"
#include "fake_clock.h"
#include "fake_identity_routes.h"
#include "fake_service.h"
#include "features/auth/data/app_auth_service.h"
#include "features/auth/data/firebase_auth_gateway.h"
#include "features/auth/data/google_desktop_sign_in_flow.h"
#include "loopback_port_lock.h"
#include "platform/firebase/firebase_auth_client.h"
#include "run_until.h"

namespace {

// These must match the served pages letter for letter, including the curly apostrophe, hence the
// UTF-16 literals that page() converts.
constexpr auto kSignedIn = u"You’re signed in. You can close this tab and go back to Brivo.";
constexpr auto kCancelled = u"Sign-in cancelled. You can close this tab.";
constexpr auto kFailed = u"Sign-in failed. Go back to Brivo to try again.";
constexpr auto kEarlier = u"This sign-in page is from an earlier attempt. You can close this tab.";

// The system browser, played by the test: it records what it was asked to open and, when told
// to, goes there and follows Google's redirect back to the loopback page.
class TestBrowser {
 public:
  // Shared between the caller and the reply handler. The other fields mean something only once
  // done is true; finalUrl is the address after the redirects.
  struct Visit {
    int status = 0;
    QString body;
    QUrl finalUrl;
    bool done = false;
  };

  // With goesOnOpen off, the browser claims to have opened but stays idle, so a test can send its
  // own requests. With opens off, it reports that it could not open at all. The address is
  // recorded in both cases.
  bool goesOnOpen = true;
  bool opens = true;
  QList<QUrl> opened;
  std::vector<std::shared_ptr<Visit>> visits;

  // Returns at once with an unfinished Visit, which is filled in while the event loop runs.
  std::shared_ptr<Visit> visit(const QUrl& url) {
    auto visit = std::make_shared<Visit>();
    visits.push_back(visit);
    QNetworkReply* reply = http_.get(QNetworkRequest(url));
    // The handler holds its own reference to the Visit, so the result has somewhere to go even
    // when the caller, like opener(), drops the returned pointer.
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, visit] {
      visit->status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      visit->body = QString::fromUtf8(reply->readAll());
      visit->finalUrl = reply->url();
      visit->done = true;
      // Deleted later, because the reply is still emitting its signal at this point.
      reply->deleteLater();
    });
    return visit;
  }

  LoopbackBrowser::Opener opener() {
    // Captures this, so the TestBrowser must outlive every flow that holds the opener.
    return [this](QUrl url) -> QCoro::Task<bool> {
      opened.append(url);
      if (opens && goesOnOpen) visit(url);
      const bool answer = opens;
      co_return answer;
    };
  }

 private:
  QNetworkAccessManager http_;
};

QString page(const char16_t* sentence) { return QString::fromUtf16(sentence); }

// Runs the real sign-in chain, from the auth service through the gateway and the desktop flow to
// the loopback page. A fake service plays both Google and Firebase, and only the browser, the
// clock and the window focus are replaced.
class LoopbackSignIn : public ::testing::Test {
 protected:
  // First, so that it is held before anything binds the port and after everything let it go.
  LoopbackPortLock portLock;

  LoopbackSignIn() {
    installIdentityRoutes(service, identity);
    client = std::make_shared<FirebaseAuthClient>(
        "api-key", FirebaseAuthClient::Endpoints{service.baseUrl(), service.baseUrl()}, http, clock,
        std::make_shared<MemorySecretStore>(), "brivo.auth.test");
    auto loopback = std::make_shared<LoopbackBrowser>(
        browser.opener(), [this] { ++focused; }, clock);
    // The last two values are the bases of Google's authorization page and token endpoint. Both
    // point at the fake service here; a later test swaps only the second.
    auto flow = GoogleDesktopSignInFlow::firebase(
        client, loopback, clock,
        {"desktop-client", "GOCSPX-desktop-secret", service.baseUrl(), service.baseUrl()});
    gateway = std::make_shared<FirebaseAuthGateway>(client, flow);
    auth = std::make_shared<AppAuthService>(gateway);
  }

  // Starts the sign-in and runs the event loop until it ends; the result is rethrown.
  void signIn() { await(auth->signInWithGoogle()); }

  // A member, not a lambda: a coroutine lambda's captures die with the temporary closure.
  QCoro::Task<> runSignIn() {
    try {
      co_await auth->signInWithGoogle();
    } catch (...) {
      // Nobody awaits this task, so the exception is kept for the test to inspect. finished is set
      // afterwards, so a test that sees it true can rely on failure.
      failure = std::current_exception();
    }
    finished = true;
  }

  // Starts the sign-in and leaves it waiting for the browser.
  void startSignIn() {
    running_ = runSignIn();
    // The port is bound before the browser is opened, so once an address is recorded the page can
    // be reached.
    ASSERT_TRUE(runUntil([this] { return !browser.opened.isEmpty(); }));
  }

  QUrl redirectWith(const QString& query) {
    return QUrl(GoogleDesktopSignInFlow::redirectUri() + "/?" + query);
  }
  // Call it only after startSignIn(); with no address recorded it gives an empty state.
  QString attemptState() const {
    return QUrlQuery(browser.opened.value(0)).queryItemValue("state");
  }

  // Sends one raw request to the loopback page and reads the whole answer.
  static QByteArray exchangeRaw(const QByteArray& request) {
    // A bare socket sends the request exactly as written, including targets such as "*" that an
    // HTTP client would reject or rewrite.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, GoogleDesktopSignInFlow::kRedirectPort);
    QByteArray reply;
    const bool closed = runUntil([&] {
      // The property makes sure the request is written once, however often the loop comes round.
      if (socket.state() == QAbstractSocket::ConnectedState && !request.isEmpty() &&
          socket.bytesToWrite() == 0 && reply.isEmpty() && !socket.property("sent").toBool()) {
        socket.write(request);
        socket.setProperty("sent", true);
      }
      reply += socket.readAll();
      // A socket is also unconnected before it connects, so that state counts as the end only
      // after the request was sent. The page closing the connection marks the end of the answer.
      return socket.property("sent").toBool() &&
             socket.state() == QAbstractSocket::UnconnectedState;
    });
    EXPECT_TRUE(closed) << "the loopback page did not close the connection";
    return reply + socket.readAll();
  }

  // What a sign-in that fails tells the user.
  QString failureText() {
    // Only a SignInException is turned into text; any other type escapes and fails the test.
    try {
      signIn();
    } catch (const SignInException& e) {
      return e.message();
    }
    // The sign-in ended without an exception. The failure is recorded, and the empty text makes
    // the caller's comparison fail as well.
    ADD_FAILURE() << "expected a SignInException";
    return {};
  }

  FakeService service;
  FakeIdentity identity;
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<QNetworkAccessManager> http = std::make_shared<QNetworkAccessManager>();
  TestBrowser browser;
  // How often the flow asked for the app window to come to the front.
  int focused = 0;
  std::shared_ptr<FirebaseAuthClient> client;
  std::shared_ptr<FirebaseAuthGateway> gateway;
  std::shared_ptr<AppAuthService> auth;
  bool finished = false;
  std::exception_ptr failure;

 private:
  // Declared last, so it is the first member destroyed, ahead of the auth service that its
  // coroutine uses.
  std::optional<QCoro::Task<>> running_;
};

// Tries to bind the port itself; the probe goes out of scope on return and releases it again.
bool portIsFree() {
  QTcpServer probe;
  return probe.listen(QHostAddress::LocalHost, GoogleDesktopSignInFlow::kRedirectPort);
}

}  // namespace

TEST_F(LoopbackSignIn, SignsInEndToEndAndTheTokenReachesTheServiceClient) {
  std::vector<std::optional<AuthSession>> published;
  // Connected before signing in, so that no change is missed. Exactly one session is expected, not
  // a signed-out value first.
  QObject::connect(auth.get(), &AuthService::changes,
                   [&](const std::optional<AuthSession>& s) { published.push_back(s); });
  signIn();

  const AuthSession expected{"uid-ada", "ada@example.com", "Ada Lovelace",
                             "https://example.com/ada.png"};
  EXPECT_EQ(auth->current(), expected);
  // The change may be announced after the sign-in has returned, so the loop runs until it arrives.
  ASSERT_TRUE(runUntil([&] { return !published.empty(); }));
  EXPECT_EQ(published, std::vector<std::optional<AuthSession>>{expected});
  EXPECT_EQ(focused, 1);

  // The browser was sent to Google, came back to the loopback page and read the good news.
  ASSERT_EQ(browser.opened.size(), 1);
  const QUrlQuery asked(browser.opened[0]);
  EXPECT_EQ(asked.queryItemValue("redirect_uri", QUrl::FullyDecoded), "http://127.0.0.1:43823");
  EXPECT_EQ(asked.queryItemValue("client_id"), "desktop-client");
  EXPECT_EQ(asked.queryItemValue("state").size(), 32);
  // The sign-in can finish while the browser is still reading its page, so the visit is awaited
  // separately.
  ASSERT_TRUE(runUntil([&] { return browser.visits.at(0)->done; }));
  EXPECT_EQ(browser.visits[0]->status, 200);
  EXPECT_TRUE(browser.visits[0]->body.contains(page(kSignedIn)));
  EXPECT_EQ(browser.visits[0]->finalUrl.port(), 43823);

  // Google's tokens went to the token endpoint with the verifier, then to Firebase.
  const auto exchange = service.requestsTo("POST", "/token").at(0);
  EXPECT_EQ(exchange.body.find("grant_type=authorization_code&code="), 0u);
  EXPECT_NE(exchange.body.find("&client_secret=GOCSPX-desktop-secret"), std::string::npos);
  // The exchange is authenticated by its form fields; no bearer token belongs on it.
  EXPECT_FALSE(exchange.hasHeader("Authorization"));
  const auto idp = service.requestsTo("POST", "/v1/accounts:signInWithIdp").at(0);
  EXPECT_NE(idp.body.find("access_token=google-access-uid-ada"), std::string::npos);

  // Uses the auth service directly as its token source, to show that the new session's token
  // really reaches an API request.
  ApiClient api(service.baseUrl(), auth, http, clock, nullptr);
  const Json me = await(api.getJson("/v1/me"));
  EXPECT_EQ(me["id"], "uid-ada");
  EXPECT_EQ(service.requestsTo("GET", "/v1/me").at(0).header("Authorization"),
            "Bearer " + identity.lastIdToken());
  EXPECT_TRUE(portIsFree());
}

TEST_F(LoopbackSignIn, OtherPathsGetTheEarlierAttemptPageAndTheWaitGoesOn) {
  // The browser stays put, so the stray requests arrive while the attempt is still open.
  browser.goesOnOpen = false;
  startSignIn();
  const QByteArray state = attemptState().toLatin1();
  // The right state on the wrong path, a wrong state, no state, markup in the path and query, and
  // a target that is no path at all. None of them may settle the attempt.
  const QByteArray strays[] = {
      "/favicon.ico",
      "/callback?state=" + state + "&code=x",
      "/?state=not-the-state&code=x",
      "/?code=x",
      "/<script>alert(1)</script>?state=<b>" + state,
      "*",
  };
  for (const auto& target : strays) {
    const QByteArray reply = exchangeRaw("GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_TRUE(reply.startsWith("HTTP/1.1 404")) << target.toStdString();
    EXPECT_TRUE(QString::fromUtf8(reply).contains(page(kEarlier)));
    EXPECT_FALSE(reply.contains("script")) << "the page never repeats the request";
    EXPECT_FALSE(reply.contains("<b>"));
    EXPECT_FALSE(finished);
  }
  // The genuine visit comes last and must still succeed, which shows that the strays used nothing
  // up.
  browser.visit(browser.opened[0]);
  ASSERT_TRUE(runUntil([&] { return finished; }));
  EXPECT_FALSE(failure);
  EXPECT_TRUE(auth->current());
}

TEST_F(LoopbackSignIn, OnlyTheFirstMatchingRequestAnswersTheAttempt) {
  browser.goesOnOpen = false;
  startSignIn();
  const QByteArray request = "GET /?state=" + attemptState().toLatin1() +
                             "&code=code-x HTTP/1.1\r\nHost: 127.0.0.1:43823\r\n\r\n";
  QTcpSocket first, second;
  first.connectToHost(QHostAddress::LocalHost, 43823);
  second.connectToHost(QHostAddress::LocalHost, 43823);
  // Both connections are open before either one writes. The second is then already accepted when
  // the first settles the attempt, and gets an answer instead of a closed port.
  ASSERT_TRUE(runUntil([&] {
    return first.state() == QAbstractSocket::ConnectedState &&
           second.state() == QAbstractSocket::ConnectedState;
  }));
  first.write(request);
  // Flushing pushes the bytes out at once, so the first request goes out ahead of the second.
  first.flush();
  second.write(request);
  second.flush();
  QByteArray firstReply, secondReply;
  ASSERT_TRUE(runUntil([&] {
    firstReply += first.readAll();
    secondReply += second.readAll();
    return first.state() == QAbstractSocket::UnconnectedState &&
           second.state() == QAbstractSocket::UnconnectedState;
  }));
  EXPECT_TRUE(firstReply.startsWith("HTTP/1.1 200")) << firstReply.left(40).toStdString();
  EXPECT_TRUE(secondReply.startsWith("HTTP/1.1 404")) << secondReply.left(40).toStdString();
  EXPECT_TRUE(QString::fromUtf8(secondReply).contains(page(kEarlier)));
  // The code was made up, so Google refuses it: the attempt was still settled by the first.
  ASSERT_TRUE(runUntil([&] { return finished; }));
  ASSERT_TRUE(failure);
  EXPECT_THROW(std::rethrow_exception(failure), SignInException);
}

TEST_F(LoopbackSignIn, ARefusalOnGooglesPageEndsQuietlyAndThePageSaysSo) {
  identity.authorizeError = "access_denied";
  // Does not throw: a refusal by the user is an ordinary end. There is no code to exchange, so the
  // token endpoint is never called.
  signIn();
  EXPECT_FALSE(auth->current());
  EXPECT_EQ(service.count("POST", "/token"), 0);
  ASSERT_TRUE(runUntil([&] { return browser.visits.at(0)->done; }));
  EXPECT_EQ(browser.visits[0]->status, 200);
  EXPECT_TRUE(browser.visits[0]->body.contains(page(kCancelled)));
  EXPECT_FALSE(browser.visits[0]->body.contains(page(kSignedIn)));
}

TEST_F(LoopbackSignIn, AnErrorFromGoogleFailsTheSignInAndThePageSaysSo) {
  identity.authorizeError = "server_error";
  EXPECT_EQ(failureText(), "Sign-in failed: server_error");
  ASSERT_TRUE(runUntil([&] { return browser.visits.at(0)->done; }));
  EXPECT_TRUE(browser.visits[0]->body.contains(page(kFailed)));
  EXPECT_FALSE(browser.visits[0]->body.contains(page(kSignedIn)));
  EXPECT_TRUE(portIsFree());
}

TEST_F(LoopbackSignIn, ABusyPortIsReportedWithTheSocketError) {
  // Holds the port for the whole test, so that the flow cannot bind it.
  QTcpServer squatter;
  ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, 43823));
  const QString text = failureText();
  // The text in brackets comes from the socket and varies by system, so only the start and the
  // closing bracket are checked.
  EXPECT_TRUE(text.startsWith(
      QString::fromUtf16(u"Sign-in failed: Brivo couldn’t wait for Google’s answer (")))
      << text.toStdString();
  EXPECT_TRUE(text.endsWith(")"));
  // Binding comes before opening the browser, so a user is not sent to a page whose answer nobody
  // could receive.
  EXPECT_TRUE(browser.opened.isEmpty());
}

TEST_F(LoopbackSignIn, NoAnswerWithin900SecondsEndsQuietlyAndFreesThePort) {
  using namespace std::chrono_literals;
  browser.goesOnOpen = false;
  startSignIn();
  // One second short of the limit nothing may happen; the next second makes 900. The loop is
  // turned in between so that an early timeout would show.
  clock->advance(899s);
  QCoreApplication::processEvents();
  EXPECT_FALSE(finished);
  clock->advance(1s);
  ASSERT_TRUE(runUntil([&] { return finished; }));
  EXPECT_FALSE(failure);
  EXPECT_FALSE(auth->current());
  EXPECT_TRUE(portIsFree());
  // The user has gone elsewhere meanwhile: the window stays where it is.
  EXPECT_EQ(focused, 0);
}

TEST_F(LoopbackSignIn, ABrowserThatCannotOpenFailsAndFreesThePort) {
  browser.opens = false;
  EXPECT_EQ(failureText(), QString::fromUtf16(u"Sign-in failed: Couldn’t open the browser"));
  EXPECT_TRUE(portIsFree());
  // The timeout was cancelled together with the attempt, so no timer is left on the clock.
  EXPECT_EQ(clock->pendingCount(), 0);
}

TEST_F(LoopbackSignIn, ATokenAnswerWithoutAnIdentityTokenFails) {
  struct Case {
    const char* reply;
    const char* text;
    const char* logged;
  };
  // The reason is a plain error string, or else the status of an error object, or else the HTTP
  // status. Its message and details are never used. Each run of control characters becomes one
  // space: "invalid", a line break, "[auth] forged", an escape character and "[2J" give "invalid
  // [auth] forged [2J", on a single line.
  const Case cases[] = {
      {R"({"id_token":"","error":"invalid_scope"})", "Sign-in failed: invalid_scope",
       "[google desktop] token 200: invalid_scope"},
      {R"({"id_token":""})", "Sign-in failed: HTTP 200", "[google desktop] token 200: null"},
      {R"(not json)", "Sign-in failed: HTTP 200", "[google desktop] token 200: null"},
      // Only the reason: never the error object, nor the control characters it may hold.
      {R"({"id_token":"","error":{"status":"PERMISSION_DENIED","message":"x\n[auth] forged"}})",
       "Sign-in failed: PERMISSION_DENIED", "[google desktop] token 200: PERMISSION_DENIED"},
      {R"({"id_token":"","error":{"message":"x\n[auth] forged","details":[1,2]}})",
       "Sign-in failed: HTTP 200", "[google desktop] token 200: null"},
      {R"({"id_token":"","error":"invalid\r\n[auth] forged\u001b[2J"})",
       "Sign-in failed: invalid [auth] forged [2J",
       "[google desktop] token 200: invalid [auth] forged [2J"},
  };
  for (const auto& c : cases) {
    // Every case runs a whole new sign-in on the same port, so each failure must have released it.
    identity.tokenReply = c.reply;
    // A fresh capture for each case, so that a line logged by an earlier one cannot satisfy the
    // check.
    LogCapture log;
    EXPECT_EQ(failureText(), c.text) << c.reply;
    EXPECT_TRUE(log.contains(c.logged)) << log.lines().join('|').toStdString();
    for (const auto& line : log.lines()) {
      // No log line may contain the client secret, which the token request itself does send.
      EXPECT_FALSE(line.contains("GOCSPX"));
      EXPECT_FALSE(line.contains('\n') || line.contains('\r') || line.contains(QChar(0x1b)))
          << line.toStdString();
    }
    EXPECT_FALSE(auth->current());
  }
}

TEST_F(LoopbackSignIn, ARefusedCodeCarriesGooglesError) {
  // Queued for a single request, so the second sign-in below gets the 502. Its body is not JSON
  // and holds no reason, which leaves the HTTP status as the text.
  service.enqueue("POST", "/token",
                  FakeService::Response::json(400, R"({"error":"invalid_grant"})"));
  EXPECT_EQ(failureText(), "Sign-in failed: invalid_grant");
  service.enqueue("POST", "/token", FakeService::Response::json(502, "<html>bad gateway</html>"));
  EXPECT_EQ(failureText(), "Sign-in failed: HTTP 502");
}

TEST_F(LoopbackSignIn, AnAnswerWithoutAnAccessTokenSignsInWithTheIdentityTokenAlone) {
  identity.omitAccessToken = true;
  signIn();
  EXPECT_TRUE(auth->current());
  const auto idp = service.requestsTo("POST", "/v1/accounts:signInWithIdp").at(0);
  // The field is left out altogether and not sent empty.
  EXPECT_EQ(idp.body.find("access_token"), std::string::npos);
  EXPECT_NE(idp.body.find("id_token=google-id-uid-ada"), std::string::npos);
}

TEST_F(LoopbackSignIn, FirebaseRefusingTheCredentialIsReportedWithItsMessageOrCode) {
  // Firebase puts a code and sometimes a sentence into one message. A bare "USER_DISABLED" is
  // shown as it is, while from "INVALID_IDP_RESPONSE : Token expired" only the part after the
  // colon is shown.
  service.enqueue(
      "POST", "/v1/accounts:signInWithIdp",
      FakeService::Response::json(400, R"({"error":{"code":400,"message":"USER_DISABLED"}})"));
  EXPECT_EQ(failureText(), "Sign-in failed: USER_DISABLED");
  service.enqueue(
      "POST", "/v1/accounts:signInWithIdp",
      FakeService::Response::json(
          400, R"({"error":{"code":400,"message":"INVALID_IDP_RESPONSE : Token expired"}})"));
  EXPECT_EQ(failureText(), "Sign-in failed: Token expired");
  EXPECT_FALSE(auth->current());
}

TEST_F(LoopbackSignIn, AnUnreachableTokenEndpointAsksToCheckTheConnection) {
  QTcpServer closed;
  // Port 0 lets the system pick a free port. Once it is closed again nothing listens there, so
  // connections are refused without leaving the machine.
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
  const QString dead = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
  closed.close();
  auto loopback = std::make_shared<LoopbackBrowser>(
      browser.opener(), [] {}, clock);
  // Only the token endpoint is dead. The authorization page still works, so the failure comes
  // after the browser has returned with a code.
  auto flow = GoogleDesktopSignInFlow::firebase(
      client, loopback, clock, {"desktop-client", "secret", service.baseUrl(), dead});
  // Replaces the fixture's service, because failureText() signs in through this member.
  auth = std::make_shared<AppAuthService>(std::make_shared<FirebaseAuthGateway>(client, flow));
  EXPECT_EQ(failureText(),
            QString::fromUtf16(u"Couldn’t reach Google. Check your connection and try again."));
}

TEST_F(LoopbackSignIn, AnUnreachableFirebaseIsASignInFailure) {
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
  const QString dead = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
  closed.close();
  // Google's side stays reachable, so the flow gets its tokens and fails only at the last step,
  // when they are handed to Firebase.
  auto unreachable = std::make_shared<FirebaseAuthClient>(
      "api-key", FirebaseAuthClient::Endpoints{dead, dead}, http, clock,
      std::make_shared<MemorySecretStore>(), "brivo.auth.test");
  auto loopback = std::make_shared<LoopbackBrowser>(
      browser.opener(), [] {}, clock);
  auto flow = GoogleDesktopSignInFlow::firebase(
      unreachable, loopback, clock,
      {"desktop-client", "secret", service.baseUrl(), service.baseUrl()});
  auth = std::make_shared<AppAuthService>(std::make_shared<FirebaseAuthGateway>(unreachable, flow));
  const QString text = failureText();
  EXPECT_TRUE(text.startsWith("Sign-in failed: ")) << text.toStdString();
  // The busy-port sentence names Brivo, so this also tells the two failures apart.
  EXPECT_FALSE(text.contains("Brivo")) << text.toStdString();
}

TEST_F(LoopbackSignIn, IdleAndOversizedConnectionsAreDropped) {
  browser.goesOnOpen = false;
  startSignIn();
  QTcpSocket idle, flood;
  idle.connectToHost(QHostAddress::LocalHost, 43823);
  flood.connectToHost(QHostAddress::LocalHost, 43823);
  ASSERT_TRUE(runUntil([&] {
    return idle.state() == QAbstractSocket::ConnectedState &&
           flood.state() == QAbstractSocket::ConnectedState;
  }));
  // More than 9000 bytes with no end of line, so the request never becomes complete. The page
  // drops it without an answer instead of buffering on.
  flood.write("GET /?state=" + QByteArray(9000, 'a'));
  ASSERT_TRUE(runUntil([&] { return flood.state() == QAbstractSocket::UnconnectedState; }));
  EXPECT_TRUE(flood.readAll().isEmpty());

  QCoreApplication::processEvents();
  // The silent connection is still open here, which shows that the clock and not the oversized
  // neighbour is what closes it.
  EXPECT_EQ(idle.state(), QAbstractSocket::ConnectedState);
  clock->advance(LoopbackBrowser::kIdleLimit);
  ASSERT_TRUE(runUntil([&] { return idle.state() == QAbstractSocket::UnconnectedState; }));
  // Dropping both connections must leave the attempt waiting, and the real visit that follows
  // still completes it.
  EXPECT_FALSE(finished);

  browser.visit(browser.opened[0]);
  ASSERT_TRUE(runUntil([&] { return finished; }));
  EXPECT_TRUE(auth->current());
}

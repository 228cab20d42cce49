/*
 * Checks how changes of the signed-in user turn into analytics calls: identify, capture and reset.
 * A scripted sign-in service supplies the sessions, and a recorder keeps the calls as lines of
 * text that the tests compare in order. Session changes arrive through the event loop, so a test
 * has to settle before it looks at the calls. It clears the recorded lines between steps to see
 * only what the last change caused.
 */
#include "app/startup/analytics_identity.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "core/analytics/analytics.h"
#include "core/di/core_providers.h"
#include "fake_clock.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "recording_analytics.h"
#include "run_until.h"

namespace {

// Records every call, in order, as one line each.
// A sign-in service whose session the test sets.
class ScriptedAuth final : public AuthService {
 public:
  // start() writes this directly and emits nothing, so the initial user is found through
  // current(). Later changes go through set(), which also announces them.
  std::optional<AuthSession> session;
  void set(std::optional<AuthSession> next) {
    session = std::move(next);
    // The signal is emitted on a later turn of the event loop, not inside set(). The session is
    // copied into the call, so two quick changes would each announce their own user.
    QMetaObject::invokeMethod(
        this, [this, s = session] { emit changes(s); }, Qt::QueuedConnection);
  }
  std::optional<AuthSession> current() const override { return session; }
  QCoro::Task<std::optional<QString>> idToken(bool) override { co_return std::nullopt; }
  QCoro::Task<> signInWithGoogle() override { co_return; }
  QCoro::Task<> signInWithApple() override { co_return; }
  QCoro::Task<> signOut() override { co_return; }
  bool appleAvailable() const override { return false; }
  bool canSignIn() const override { return true; }
};

class AnalyticsIdentityTest : public ::testing::Test {
 protected:
  // The order matters: the session is in place before the identity is built, and the container it
  // reads from exists first.
  void start(std::optional<AuthSession> initial) {
    auth->session = std::move(initial);
    container = std::make_unique<ProviderContainer>(std::vector<Binding>{
        bind(authServiceProvider, auth),
        bind(analyticsProvider, analytics),
        bind(clockProvider, clock),
        bind(sharedPreferencesProvider, std::make_shared<MemoryPreferenceStore>()),
    });
    identity = std::make_unique<AnalyticsIdentity>(*container);
    settle();
  }
  void settle() {
    // Handling one event may post another, so several rounds are run. The number is fixed, so this
    // cannot hang.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  std::shared_ptr<ScriptedAuth> auth = std::make_shared<ScriptedAuth>();
  std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(
      QDateTime(QDate(2026, 3, 5), QTime(9, 7, 1, 250), QTimeZone::utc()));
  std::unique_ptr<ProviderContainer> container;
  // Declared after the container, and so destroyed before it, because it was built on a reference
  // to it.
  std::unique_ptr<AnalyticsIdentity> identity;
};

const AuthSession ada{"uid-ada", QStringLiteral("ada@example.com"), QStringLiteral("Ada"), {}};

}  // namespace

TEST_F(AnalyticsIdentityTest, SignedInAtStartIsIdentifiedOnceAfterTheFirstFrame) {
  start(ada);
  // The two raw strings join into one entry, so two calls are expected, not three. The time is the
  // fake clock's 09:07:01.250.
  EXPECT_EQ(analytics->calls,
            QStringList({R"(identify uid-ada once={"first_seen_at":"2026-03-05T09:07:01.250Z"} )"
                         R"(set={"email":"ada@example.com","name":"Ada","dev_login":false})",
                         "capture signed_in"}));
}

TEST_F(AnalyticsIdentityTest, SignOutCapturesThenResetsAndAnotherSignInStartsAgain) {
  start(ada);
  analytics->calls.clear();
  auth->set(std::nullopt);
  settle();
  EXPECT_EQ(analytics->calls, QStringList({"capture signed_out", "reset"}));
  analytics->calls.clear();
  auth->set(AuthSession{"uid-bo", {}, {}, {}});
  settle();
  ASSERT_EQ(analytics->calls.size(), 2);
  // This user has neither an e-mail nor a name, and both are left out instead of being sent empty.
  EXPECT_TRUE(analytics->calls[0].endsWith(R"(set={"dev_login":false})"));
  EXPECT_EQ(analytics->calls[1], "capture signed_in");
}

TEST_F(AnalyticsIdentityTest, AccountSwitchIdentifiesWithoutSignInOrReset) {
  start(ada);
  analytics->calls.clear();
  auth->set(AuthSession{"uid-bo", {}, {}, {}});
  settle();
  ASSERT_EQ(analytics->calls.size(), 1);
  EXPECT_TRUE(analytics->calls[0].startsWith("identify uid-bo"));
  auth->set(AuthSession{"uid-bo", QStringLiteral("bo@example.com"), {}, {}});
  settle();
  EXPECT_EQ(analytics->calls.size(), 1);  // the same user: nothing
}

TEST_F(AnalyticsIdentityTest, ProfileIsNotSentWhileNothingIsKnown) {
  start(ada);
  AnalyticsProfile profile(*container);
  settle();
  EXPECT_FALSE(analytics->calls.join('\n').contains("person"));
  auto value = container->read(connectedProfileProvider);
  ASSERT_TRUE(value->has_value());
  EXPECT_TRUE((*value)->empty());
}

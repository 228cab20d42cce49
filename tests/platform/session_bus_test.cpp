#include "platform/session_bus.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/firebase/secret_store.h"
#include "platform/launcher_entry_badge.h"
#include "platform/portal_appearance.h"
#include "run_until.h"
#include "thread_count.h"

namespace {

// Puts an environment variable back as it was.
class EnvGuard {
 public:
  explicit EnvGuard(const char* name) : name_(name), had_(qEnvironmentVariableIsSet(name)) {
    if (had_) value_ = qgetenv(name);
  }
  ~EnvGuard() {
    if (had_)
      qputenv(name_, value_);
    else
      qunsetenv(name_);
  }

 private:
  const char* name_;
  bool had_;
  QByteArray value_;
};

// A session whose runtime folder has no bus in it, and no bus address.
class NoSessionBus : public ::testing::Test {
 protected:
  void SetUp() override {
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("XDG_RUNTIME_DIR", runtimeDir_.path().toUtf8());
  }

 private:
  EnvGuard address_{"DBUS_SESSION_BUS_ADDRESS"};
  EnvGuard runtime_{"XDG_RUNTIME_DIR"};
  QTemporaryDir runtimeDir_;
};

}  // namespace

TEST_F(NoSessionBus, ThePortalAndTheBadgeStartNoThread) {
  ASSERT_FALSE(sessionBusReachable());
  const qsizetype before = threadCount();
  EXPECT_FALSE(sessionBusIfAny().has_value());
  PortalAppearance appearance;
  LauncherEntryBadge badge;
  await(badge.set(3));
  EXPECT_EQ(appearance.colorScheme(), ColorScheme::noPreference);
  EXPECT_TRUE(appearance.animationsEnabled());
  // Qt starts its D-Bus thread for any connection, even one that never connects.
  EXPECT_EQ(threadCount(), before);
}

TEST_F(NoSessionBus, TheKeychainAnswersAtOnceAndKeepsNothing) {
  EXPECT_FALSE(sessionBusReachable());

  KeychainSecretStore store(QStringLiteral("Brivo test"));
  auto read = store.read(QStringLiteral("k"));
  EXPECT_TRUE(read.isReady());  // no job, no wait for dbus-launch
  EXPECT_EQ(await(std::move(read)), std::nullopt);
  auto write = store.write(QStringLiteral("k"), QStringLiteral("v"));
  EXPECT_TRUE(write.isReady());
  EXPECT_FALSE(await(std::move(write)));

  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nowhere");
  EXPECT_TRUE(sessionBusReachable());
}

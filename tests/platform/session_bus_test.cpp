#include "platform/session_bus.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/firebase/secret_store.h"
#include "run_until.h"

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

}  // namespace

TEST(SessionBus, WithoutOneTheKeychainAnswersAtOnceAndKeepsNothing) {
  EnvGuard address("DBUS_SESSION_BUS_ADDRESS");
  EnvGuard runtime("XDG_RUNTIME_DIR");
  QTemporaryDir noBus;
  qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  qputenv("XDG_RUNTIME_DIR", noBus.path().toUtf8());
  EXPECT_FALSE(sessionBusReachable());
  EXPECT_FALSE(sessionBusIfAny().isConnected());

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

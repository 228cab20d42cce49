// The launcher-entry badge, heard by a listener on a private session bus as a dock would.
#include "platform/launcher_entry_badge.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>
#include <QVariantMap>

#include "run_until.h"

namespace {

// Keeps each update in the order it arrives. The slot is connected by its signature as text, so a
// change to its parameters must be repeated in the SLOT below.
class DockListener : public QObject {
  Q_OBJECT
 public:
  struct Update {
    QString app;
    QVariantMap properties;
  };
  QList<Update> updates;

 public slots:
  void onUpdate(const QString& app, const QVariantMap& properties) {
    updates.append({app, properties});
  }
};

class LauncherEntryOnPrivateBus : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
    if (daemon.isEmpty()) GTEST_SKIP() << "no dbus-daemon";
    // Without forking, the daemon stays the child that TearDown can kill. It prints its address to
    // standard output, and a whole line is awaited before it is read.
    bus_.start(daemon, {"--session", "--nofork", "--print-address=1"});
    ASSERT_TRUE(bus_.waitForStarted(5000));
    ASSERT_TRUE(runUntil([&] { return bus_.canReadLine(); }, 5000));
    address_ = QString::fromUtf8(bus_.readLine()).trimmed();
    auto dock = QDBusConnection::connectToBus(address_, "brivo-test-dock");
    ASSERT_TRUE(dock.isConnected());
    // The empty service and path match any sender and object, so only the interface and signal
    // name select what is heard.
    ASSERT_TRUE(dock.connect(QString(), QString(), "com.canonical.Unity.LauncherEntry", "Update",
                             &listener_, SLOT(onUpdate(QString, QVariantMap))));
  }
  // Also runs when SetUp skipped or failed, so the daemon may never have started.
  void TearDown() override {
    QDBusConnection::disconnectFromBus("brivo-test-dock");
    QDBusConnection::disconnectFromBus("brivo-test-app");
    if (bus_.state() != QProcess::NotRunning) {
      bus_.kill();
      bus_.waitForFinished();
    }
  }

  QProcess bus_;
  QString address_;
  DockListener listener_;
};

TEST_F(LauncherEntryOnPrivateBus, SendsTheCountForTheProgramsDesktopEntry) {
  LauncherEntryBadge badge(QDBusConnection::connectToBus(address_, "brivo-test-app"));
  await(badge.set(3));
  await(badge.set(0));
  // Signals from one connection arrive in order, so the first update is the 3 and the second the
  // 0.
  ASSERT_TRUE(runUntil([&] { return listener_.updates.size() == 2; }));

  const auto& shown = listener_.updates[0];
  EXPECT_EQ(shown.app, "application://brivo.desktop");
  // The type is checked as well as the value: a plain int would travel as a 32-bit D-Bus integer,
  // which is a different signature from the 64-bit one.
  EXPECT_EQ(shown.properties.value("count").userType(), QMetaType::LongLong);
  EXPECT_EQ(shown.properties.value("count").toLongLong(), 3);
  EXPECT_EQ(shown.properties.value("count-visible"), QVariant(true));
  // Zero hides the badge.
  EXPECT_EQ(listener_.updates[1].properties.value("count").toLongLong(), 0);
  EXPECT_EQ(listener_.updates[1].properties.value("count-visible"), QVariant(false));
}

TEST(LauncherEntryBadge, WithoutABusItDoesNothing) {
  // Nothing listens at this path, so the badge gets a connection that is not open, and set still
  // has to finish without throwing.
  LauncherEntryBadge badge(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent"),
                                                         QStringLiteral("brivo-test-nobus")));
  EXPECT_NO_THROW(await(badge.set(5)));
  QDBusConnection::disconnectFromBus(QStringLiteral("brivo-test-nobus"));
}

}  // namespace

#include "launcher_entry_badge_test.moc"

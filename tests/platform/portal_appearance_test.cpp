// The desktop's settings portal, played by an object on a private session bus.
#include "platform/portal_appearance.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QThread>

#include "run_until.h"

namespace {

// The class info sets the interface name the exported slots appear under; without it Qt would make
// one up from the class name. The slot names are the D-Bus method names, so renaming one breaks
// the call.
class FakePortal : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
 public:
  // Both values differ from what the client reports before an answer, no preference and animations
  // on, so each answer shows up as a change.
  uint scheme = 1;  // dark
  bool animations = false;

 public slots:
  QDBusVariant ReadOne(const QString& ns, const QString& key) {
    if (ns == "org.freedesktop.appearance" && key == "color-scheme")
      return QDBusVariant(QVariant(scheme));
    if (ns == "org.gnome.desktop.interface" && key == "enable-animations")
      return QDBusVariant(QVariant(animations));
    return QDBusVariant(QVariant(QString()));
  }
};

class PortalOnPrivateBus : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
    if (daemon.isEmpty()) GTEST_SKIP() << "no dbus-daemon";
    bus_.start(daemon, {"--session", "--nofork", "--print-address=1"});
    ASSERT_TRUE(bus_.waitForStarted(5000));
    ASSERT_TRUE(runUntil([&] { return bus_.canReadLine(); }, 5000));
    address_ = QString::fromUtf8(bus_.readLine()).trimmed();
    // The portal answers from its own thread, as a separate process would.
    portalThread_.start();
    // Created without a parent, since Qt does not move an object that has one to another thread.
    portal_ = new FakePortal;
    portal_->moveToThread(&portalThread_);
    // Runs on the portal's thread and blocks until the name and object are registered, so a client
    // made after SetUp finds them. The thread's event loop must be running, or this would wait for
    // good.
    QMetaObject::invokeMethod(
        portal_,
        [this] {
          auto conn = QDBusConnection::connectToBus(address_, "brivo-test-portal");
          conn.registerService("org.freedesktop.portal.Desktop");
          conn.registerObject("/org/freedesktop/portal/desktop", portal_,
                              QDBusConnection::ExportAllSlots);
        },
        Qt::BlockingQueuedConnection);
  }
  void TearDown() override {
    // Null when SetUp skipped or failed early. Otherwise the connection is closed and the object
    // deleted on its own thread, which has to happen before quit ends the event loop that runs
    // this.
    if (portal_) {
      QMetaObject::invokeMethod(
          portal_,
          [this] {
            QDBusConnection::disconnectFromBus("brivo-test-portal");
            delete portal_;
          },
          Qt::BlockingQueuedConnection);
    }
    portalThread_.quit();
    portalThread_.wait();
    QDBusConnection::disconnectFromBus("brivo-test-client");
    bus_.kill();
    bus_.waitForFinished();
  }
  void emitChange(const QString& ns, const QString& key, const QVariant& value) {
    auto signal = QDBusMessage::createSignal("/org/freedesktop/portal/desktop",
                                             "org.freedesktop.portal.Settings", "SettingChanged");
    // The wrapper makes the third argument a D-Bus variant, as the signal declares it. The bare
    // value would go out as a plain uint or boolean.
    signal << ns << key << QVariant::fromValue(QDBusVariant(value));
    // Sent from the portal's thread over its own connection. The call returns once the signal is
    // sent, not once the client has handled it, so the tests wait for changed.
    QMetaObject::invokeMethod(
        portal_, [signal] { QDBusConnection("brivo-test-portal").send(signal); },
        Qt::BlockingQueuedConnection);
  }

  QProcess bus_;
  QString address_;
  QThread portalThread_;
  FakePortal* portal_ = nullptr;
};

TEST_F(PortalOnPrivateBus, ReadsTheDesktopAndFollowsItsChanges) {
  PortalAppearance appearance(QDBusConnection::connectToBus(address_, "brivo-test-client"));
  // Nothing waited for the portal: its answer arrives from the event loop.
  EXPECT_EQ(appearance.colorScheme(), ColorScheme::noPreference);
  EXPECT_TRUE(appearance.animationsEnabled());
  QSignalSpy answered(&appearance, &SystemAppearance::changed);
  // One change for each of the two settings. Their order is not relied on: the values are checked
  // once both have arrived.
  ASSERT_TRUE(runUntil([&] { return answered.count() == 2; }));
  EXPECT_EQ(appearance.colorScheme(), ColorScheme::dark);
  EXPECT_FALSE(appearance.animationsEnabled());

  // A new spy counts from zero, so the two initial answers are left out of the counts below.
  QSignalSpy changed(&appearance, &SystemAppearance::changed);
  emitChange("org.freedesktop.appearance", "color-scheme", QVariant(uint(2)));
  ASSERT_TRUE(runUntil([&] { return changed.count() >= 1; }));
  EXPECT_EQ(appearance.colorScheme(), ColorScheme::light);

  emitChange("org.gnome.desktop.interface", "enable-animations", QVariant(true));
  ASSERT_TRUE(runUntil([&] { return changed.count() >= 2; }));
  EXPECT_TRUE(appearance.animationsEnabled());

  // A setting it does not use changes nothing.
  emitChange("org.freedesktop.appearance", "accent-color", QVariant(uint(3)));
  emitChange("org.freedesktop.appearance", "color-scheme", QVariant(uint(2)));  // the same again
  // The condition never holds, so the event loop runs for the full 200 ms and an unwanted change
  // would have time to arrive. The count stays at the two real changes.
  runUntil([] { return false; }, 200);
  EXPECT_EQ(changed.count(), 2);
}

}  // namespace

#include "portal_appearance_test.moc"

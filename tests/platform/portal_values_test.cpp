/*
 * Checks how desktop appearance settings are read from D-Bus portal values and how changes to them
 * are announced. Raw QVariant values go through free conversion functions, which unwrap them and
 * fall back when the value or its type is not a known one. The last test builds the real portal
 * object with a bus address that leads nowhere and expects the defaults.
 */
#include <gtest/gtest.h>

#include <QDBusVariant>
#include <QElapsedTimer>
#include <QSignalSpy>

#include "platform/portal_appearance.h"

namespace {

TEST(PortalValues, ColorSchemeReadsPlainAndWrappedValues) {
  EXPECT_EQ(colorSchemeFromPortal(QVariant(uint(1))), ColorScheme::dark);
  EXPECT_EQ(colorSchemeFromPortal(QVariant(uint(2))), ColorScheme::light);
  EXPECT_EQ(colorSchemeFromPortal(QVariant(uint(0))), ColorScheme::noPreference);
  EXPECT_EQ(colorSchemeFromPortal(QVariant(uint(7))), ColorScheme::noPreference);
  EXPECT_EQ(colorSchemeFromPortal(QVariant("dark")), ColorScheme::noPreference);
  EXPECT_EQ(colorSchemeFromPortal(QVariant()), ColorScheme::noPreference);
  // Read() (version 1 of the portal) wraps the value twice.
  const QVariant once = QVariant::fromValue(QDBusVariant(QVariant(uint(1))));
  const QVariant twice = QVariant::fromValue(QDBusVariant(once));
  EXPECT_EQ(colorSchemeFromPortal(once), ColorScheme::dark);
  EXPECT_EQ(colorSchemeFromPortal(twice), ColorScheme::dark);
}

TEST(PortalValues, BooleansFallBackWhenNotBoolean) {
  // The fallback is true here, so a false result can only have come from the wrapped value.
  EXPECT_FALSE(boolFromPortal(QVariant::fromValue(QDBusVariant(QVariant(false))), true));
  // A number is not converted: unsigned 0 leaves the fallback of true in place.
  EXPECT_TRUE(boolFromPortal(QVariant(uint(0)), true));
}

TEST(FixedAppearance, AnnouncesChanges) {
  FixedAppearance a;
  QSignalSpy spy(&a, &SystemAppearance::changed);
  a.set(ColorScheme::dark, false, true);
  // Three settings passed in one call give a single signal.
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(a.colorScheme(), ColorScheme::dark);
  EXPECT_FALSE(a.animationsEnabled());
  EXPECT_TRUE(a.accessibleNavigation());
}

}  // namespace

namespace {

TEST(PortalAppearance, WithoutASessionBusReportsNoPreferenceQuickly) {
  // Must run before anything else in this process opens the session bus.
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/brivo-test-bus");
  QElapsedTimer timer;
  timer.start();
  PortalAppearance portal;
  EXPECT_LT(timer.elapsed(), 2000);
  EXPECT_EQ(portal.colorScheme(), ColorScheme::noPreference);
  EXPECT_TRUE(portal.animationsEnabled());
}

}  // namespace

#include "platform/portal_appearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <optional>

namespace {

constexpr auto kService = "org.freedesktop.portal.Desktop";
constexpr auto kPath = "/org/freedesktop/portal/desktop";
constexpr auto kInterface = "org.freedesktop.portal.Settings";
constexpr auto kAppearance = "org.freedesktop.appearance";
constexpr auto kGnomeInterface = "org.gnome.desktop.interface";
// A portal that does not answer within this must not hold up the first window.
constexpr int kReadTimeoutMs = 400;

QVariant unwrap(QVariant value) {
  // Read() wraps the value in one variant more than ReadOne(); either may arrive.
  while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
    value = value.value<QDBusVariant>().variant();
  return value;
}

std::optional<QVariant> readSetting(QDBusConnection& bus, const QString& ns, const QString& key) {
  for (const char* method : {"ReadOne", "Read"}) {
    auto message = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    message << ns << key;
    const QDBusMessage reply = bus.call(message, QDBus::Block, kReadTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
      return unwrap(reply.arguments().constFirst());
  }
  return std::nullopt;
}

}  // namespace

ColorScheme colorSchemeFromPortal(const QVariant& value) {
  const QVariant v = unwrap(value);
  bool ok = false;
  const uint n = v.toUInt(&ok);
  if (!ok) return ColorScheme::noPreference;
  if (n == 1) return ColorScheme::dark;
  if (n == 2) return ColorScheme::light;
  return ColorScheme::noPreference;
}

bool boolFromPortal(const QVariant& value, bool fallback) {
  const QVariant v = unwrap(value);
  return v.userType() == QMetaType::Bool ? v.toBool() : fallback;
}

PortalAppearance::PortalAppearance(QDBusConnection bus) {
  if (!bus.isConnected()) return;
  if (auto v = readSetting(bus, kAppearance, QStringLiteral("color-scheme")))
    scheme_ = colorSchemeFromPortal(*v);
  if (auto v = readSetting(bus, kGnomeInterface, QStringLiteral("enable-animations")))
    animations_ = boolFromPortal(*v, true);
  bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
              SLOT(onSettingChanged(QString, QString, QDBusVariant)));
}

void PortalAppearance::onSettingChanged(const QString& ns, const QString& key,
                                        const QDBusVariant& value) {
  if (ns == QLatin1String(kAppearance) && key == QLatin1String("color-scheme")) {
    const auto next = colorSchemeFromPortal(value.variant());
    if (next == scheme_) return;
    scheme_ = next;
    emit changed();
  } else if (ns == QLatin1String(kGnomeInterface) && key == QLatin1String("enable-animations")) {
    const bool next = boolFromPortal(value.variant(), animations_);
    if (next == animations_) return;
    animations_ = next;
    emit changed();
  }
}

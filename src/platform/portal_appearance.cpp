#include "platform/portal_appearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <functional>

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

// Asks the portal for one setting without waiting: ReadOne, then the older Read when a portal
// lacks it. The answer reaches `apply` from the event loop; no answer leaves the default.
void readSetting(QDBusConnection bus, QObject* owner, const QString& ns, const QString& key,
                 std::function<void(const QVariant&)> apply, int method = 0) {
  static const char* const kMethods[] = {"ReadOne", "Read"};
  auto message = QDBusMessage::createMethodCall(kService, kPath, kInterface, kMethods[method]);
  message << ns << key;
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, kReadTimeoutMs), owner);
  QObject::connect(
      watcher, &QDBusPendingCallWatcher::finished, owner,
      [bus, owner, ns, key, apply = std::move(apply),
       method](QDBusPendingCallWatcher* call) mutable {
        call->deleteLater();
        const QDBusMessage reply = call->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
          apply(unwrap(reply.arguments().constFirst()));
        } else if (method == 0) {
          readSetting(bus, owner, ns, key, std::move(apply), 1);
        }
      });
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

PortalAppearance::PortalAppearance(std::optional<QDBusConnection> maybeBus) {
  if (!maybeBus || !maybeBus->isConnected()) return;
  QDBusConnection bus = *std::move(maybeBus);
  // Nothing waits for the portal: the theme follows its answer when it comes.
  // Changes are followed once the portal has answered: Qt learns its owner on the way, and a
  // desktop without a portal sends no changes anyway.
  readSetting(bus, this, kAppearance, QStringLiteral("color-scheme"),
              [this, bus](const QVariant& v) mutable {
                bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                            SLOT(onSettingChanged(QString, QString, QDBusVariant)));
                onSettingChanged(QString::fromLatin1(kAppearance), QStringLiteral("color-scheme"),
                                 QDBusVariant(v));
              });
  readSetting(bus, this, kGnomeInterface, QStringLiteral("enable-animations"),
              [this](const QVariant& v) {
                onSettingChanged(QString::fromLatin1(kGnomeInterface),
                                 QStringLiteral("enable-animations"), QDBusVariant(v));
              });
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

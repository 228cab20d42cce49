#include "platform/launcher_entry_badge.h"

#include <QDBusMessage>
#include <QVariantMap>
#include <algorithm>

LauncherEntryBadge::LauncherEntryBadge(std::optional<QDBusConnection> bus) : bus_(std::move(bus)) {}

QCoro::Task<> LauncherEntryBadge::set(int count) {
  if (!bus_ || !bus_->isConnected()) co_return;
  const qint64 shown = std::max(count, 0);
  QVariantMap properties;
  // The listeners read the count as a 64-bit integer.
  properties.insert(QStringLiteral("count"), QVariant::fromValue(shown));
  properties.insert(QStringLiteral("count-visible"), shown > 0);
  auto signal = QDBusMessage::createSignal(
      QString::fromLatin1(kPath), QString::fromLatin1(kInterface), QStringLiteral("Update"));
  signal << QString::fromLatin1(kAppUri) << properties;
  bus_->send(signal);
}

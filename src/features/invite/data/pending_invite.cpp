#include "features/invite/data/pending_invite.h"

#include <QRegularExpression>
#include <QStringList>

QCoro::Task<> PendingInvite::save(std::shared_ptr<PreferenceStore> store, QString code) {
  if (!store) co_return;
  store->setString(QString::fromLatin1(kPendingKey), code);
  store->remove(QString::fromLatin1(kRefusedKey));
}

QCoro::Task<> PendingInvite::clear(std::shared_ptr<PreferenceStore> store) {
  if (!store) co_return;
  store->remove(QString::fromLatin1(kPendingKey));
  store->remove(QString::fromLatin1(kRefusedKey));
}

QCoro::Task<> PendingInvite::markRefused(std::shared_ptr<PreferenceStore> store, QString code) {
  if (!store) co_return;
  store->remove(QString::fromLatin1(kPendingKey));
  store->setString(QString::fromLatin1(kRefusedKey), code);
}

std::optional<QString> PendingInvite::pending(const std::shared_ptr<PreferenceStore>& store) {
  if (!store) return std::nullopt;
  return store->getString(QString::fromLatin1(kPendingKey));
}

std::optional<QString> PendingInvite::refused(const std::shared_ptr<PreferenceStore>& store) {
  if (!store) return std::nullopt;
  return store->getString(QString::fromLatin1(kRefusedKey));
}

std::optional<QString> PendingInvite::codeFromLink(const QUrl& link) {
  static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9_-]{4,16}$"));
  if (link.scheme().toLower() != QLatin1String("brivo")) return std::nullopt;
  QStringList parts;
  if (!link.host().isEmpty()) parts.append(link.host().toLower());
  for (const auto& segment : link.path(QUrl::FullyDecoded).split(QLatin1Char('/')))
    if (!segment.isEmpty()) parts.append(segment);
  if (parts.size() != 2 || parts[0] != QLatin1String("join") || !valid.match(parts[1]).hasMatch())
    return std::nullopt;
  return parts[1];
}

QCoro::Task<> PendingInvite::captureInstallReferrer(std::shared_ptr<PreferenceStore>) { co_return; }

/*
 * Records in the preference store either a code still to redeem or a code that was refused. Each
 * writer that is given a store touches both keys, so once it has finished at most one of them is
 * set and the readers needn't weigh one against the other.
 */
#include "features/invite/data/pending_invite.h"

#include "core/navigation/deep_links.h"

// A new code also wipes an earlier refusal, so the old refusal isn't reported against it.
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

// Moves the code from one key to the other, so it no longer counts as pending.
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
  // The router reads join links with the same rule, so a code it keeps is one this finds.
  return joinLinkCode(link);
}

QCoro::Task<> PendingInvite::captureInstallReferrer(std::shared_ptr<PreferenceStore>) { co_return; }

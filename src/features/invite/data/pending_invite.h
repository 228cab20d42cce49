#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

#include "core/utils/preference_store.h"

// An invite code waiting to be redeemed, and one the service refused. Both belong to the device,
// not to a user. Every operation accepts a missing store: writers do nothing, readers find none.
class PendingInvite {
 public:
  static constexpr auto kPendingKey = "brivo.invite.pending";
  static constexpr auto kRefusedKey = "brivo.invite.refused";

  static QCoro::Task<> save(std::shared_ptr<PreferenceStore> store, QString code);
  static QCoro::Task<> clear(std::shared_ptr<PreferenceStore> store);
  static QCoro::Task<> markRefused(std::shared_ptr<PreferenceStore> store, QString code);
  static std::optional<QString> pending(const std::shared_ptr<PreferenceStore>& store);
  static std::optional<QString> refused(const std::shared_ptr<PreferenceStore>& store);
  // The code of a join link (brivo://join/CODE or brivo:join/CODE), or nothing.
  static std::optional<QString> codeFromLink(const QUrl& link);
  // There is no install referrer on this platform.
  static QCoro::Task<> captureInstallReferrer(std::shared_ptr<PreferenceStore> store);
};

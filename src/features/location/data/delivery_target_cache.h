#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <optional>

#include "core/di/provider.h"
#include "core/utils/preference_store.h"
#include "features/location/domain/delivery_target.h"

class AccountCleanup;

// The last automatic delivery target of each user, remembered on the device so that the delivery
// bar shows a sensible target at once while places and the first fix are still loading.
class DeliveryTargetCache {
 public:
  static constexpr auto kPrefix = "brivo.delivering.";

  // Without a store it remembers nothing.
  explicit DeliveryTargetCache(std::shared_ptr<PreferenceStore> store) : store_(std::move(store)) {}

  static QString keyFor(const QString& uid);
  // None for anything unreadable, or a value of another user.
  std::optional<DeliveryTarget> read(const QString& uid) const;
  // Stores the target (only when the text differs from what is stored); none removes it.
  QCoro::Task<> write(QString uid, std::optional<DeliveryTarget> target);
  // Removes every key beginning "brivo.delivering.": the targets of every user of the device.
  QCoro::Task<> clear();

  // The stored text of a target, its members in the order uid, emoji, label, area, live.
  static QString textOf(const QString& uid, const DeliveryTarget& target);

 private:
  std::shared_ptr<PreferenceStore> store_;
};

extern const Provider<DeliveryTargetCache> deliveryTargetCacheProvider;

// Has the wipe of a leaving user forget the delivery targets of every user.
void registerDeliveryTargetCleanup(AccountCleanup& cleanup);

#pragma once

#include <qcoro/qcorotask.h>

#include <memory>

#include "core/utils/preference_store.h"

class AccountCleanup;

// The WhatsApp chat-list pages kept on the device.
class WaChatCache {
 public:
  static constexpr auto kPrefix = "brivo.wa.chats.";

  // Removes every key beginning "brivo.wa.chats.", of every user.
  static QCoro::Task<> clearAll(std::shared_ptr<PreferenceStore> store);
};

// Has the wipe of a leaving user forget the WhatsApp chat lists of every user.
void registerWaChatCleanup(AccountCleanup& cleanup);

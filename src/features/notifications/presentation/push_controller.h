#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "core/di/provider_container.h"
#include "core/utils/lifetime_guard.h"
#include "features/notifications/data/messaging_gateway.h"

struct PushState {
  PushPermission permission = PushPermission::unsupported;
  bool registered = false;  // the service holds this device's current token

  PushState copyWith(std::optional<PushPermission> p = std::nullopt,
                     std::optional<bool> r = std::nullopt) const {
    return {p.value_or(permission), r.value_or(registered)};
  }
  bool operator==(const PushState&) const = default;
};

// What one build of the controller leaves to the next: the user it saw and whether a sign-out
// has already dropped the device's token.
struct PushMemory {
  std::optional<QString> lastUserId;
  bool signingOut = false;
};
extern const Provider<PushMemory> pushMemoryProvider;

// Keeps the device registered for push, asks for permission, reports presence and opens tapped
// notifications. Rebuilt whenever the signed-in user or the gateway changes.
class PushController final : public Notifier<PushState> {
  Q_OBJECT
 public:
  static constexpr std::chrono::seconds kSignOutStepLimit{4};
  static constexpr auto kAskedKey = "brivo.push.asked";

  explicit PushController(Ref& ref);
  ~PushController() override;

  QCoro::Task<PushPermission> ask();
  QCoro::Task<> afterMessageSent();
  QCoro::Task<> registerNow();
  QCoro::Task<> open(PushMessage message);
  bool isOnScreen(const PushMessage& message) const;
  // Called by sign-out and deletion before the identity sign-out.
  QCoro::Task<> signOut();

 private:
  QCoro::Task<> start();
  QCoro::Task<> registerToken(std::optional<QString> token);
  void reportPresence(bool foreground);
  void onForeground(const PushMessage& message);
  bool askedBefore() const;

  Ref& ref_;
  std::optional<QString> userId_;
  std::shared_ptr<MessagingGateway> gateway_;
  std::optional<QString> registeredToken_;
  std::optional<QString> registeringToken_;
  std::optional<bool> lastPresence_;
  LifetimeGuard lifetime_;  // last: it ends before the other members go
};

extern const NotifierProvider<PushController> pushControllerProvider;

class AccountCleanup;

// Has sign-out and account deletion sign the device out of push first (pushControllerProvider
// of the container).
void registerPushSignOut(AccountCleanup& cleanup, ProviderContainer& container);

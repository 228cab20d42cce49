#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <exception>
#include <optional>

#include "core/di/async_value.h"
#include "core/di/provider_container.h"
#include "core/utils/preference_store.h"
#include "features/calls/domain/forward_setup.h"

// The user's forwarding set-up: loaded when first watched and for each user (a user who never set
// it up gets the empty set-up), dropped when nothing watches it.
class ForwardSetupNotifier final : public AsyncNotifier<ForwardSetup> {
  Q_OBJECT
 public:
  explicit ForwardSetupNotifier(Ref& ref);

  // Saves the user's own number and shows the set-up with the number the service stored, without
  // a reload. A failure reaches the caller and changes nothing.
  QCoro::Task<> save(QString number);

 private:
  Ref& ref_;
};

extern const NotifierProvider<ForwardSetupNotifier> forwardSetupProvider;

// The sentence for a failed save of the user's number.
QString forwardNumberError(const std::exception_ptr& error);

// What came of asking the platform to dial a code. This client produces only the last two.
enum class DialResult { dialed, refused, tried, unsupported };

// The platform's dialler for the forwarding codes.
class ForwardDialer {
 public:
  virtual ~ForwardDialer() = default;
  virtual QCoro::Task<DialResult> dial(QString code) = 0;
};

// The desktop has no dialler: every code is unsupported, at once, and nothing is contacted.
class MethodChannelForwardDialer final : public ForwardDialer {
 public:
  QCoro::Task<DialResult> dial(QString code) override;
};

extern const Provider<ForwardDialer> forwardDialerProvider;

// The device's own-number service. The desktop knows no number of its own: the settings screen
// obtains it and asks it nothing.
class OwnNumber {
 public:
  virtual ~OwnNumber() = default;
};

class MethodChannelOwnNumber final : public OwnNumber {};

extern const Provider<OwnNumber> ownNumberProvider;

// What the user confirmed on this device: forwarding switched on (true) or off (false), none
// when never. One value for the whole device, kept across sign-outs, with the national number of
// the phone it was confirmed for: the desktop is not the phone, and another account of the device
// may have another phone.
struct ForwardingFlag {
  std::optional<bool> on;
  std::optional<QString> number;  // nationalNumber of the set-up's phone when confirmed
  bool operator==(const ForwardingFlag&) const = default;
};

inline constexpr auto kForwardingOnKey = "brivo.forwardingOn";
inline constexpr auto kForwardingNumberKey = "brivo.forwardingNumber";

// The flag, read once from the preference store (in memory only without one).
class ForwardingSwitch final : public Notifier<ForwardingFlag> {
  Q_OBJECT
 public:
  explicit ForwardingSwitch(Ref& ref);

  // Shows the confirmation at once, then stores it with the phone it was made for.
  QCoro::Task<> set(bool on, std::optional<QString> phone);

 private:
  std::shared_ptr<PreferenceStore> store_;
};

extern const NotifierProvider<ForwardingSwitch> forwardingOnProvider;

// Whether forwarding counts as on for the set-up shown: the flag when it was confirmed for this
// set-up's phone, otherwise whether the assistant is known to have answered a call.
bool forwardingCountsOn(const ForwardingFlag& flag, const ForwardSetup& setup);

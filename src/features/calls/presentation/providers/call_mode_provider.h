#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "core/di/provider_container.h"

// Whether a composer is in call mode: what the user types becomes a call request.
class CallModeNotifier final : public Notifier<bool> {
  Q_OBJECT
 public:
  explicit CallModeNotifier(bool on = false) : Notifier(on) {}

  // Leaves call mode; answers false, the new state.
  bool end() {
    setState(false);
    return false;
  }
};

// One per conversation id; none is the home composer. Dropped when nothing watches it.
extern const NotifierFamily<CallModeNotifier, std::optional<QString>> callModeProvider;

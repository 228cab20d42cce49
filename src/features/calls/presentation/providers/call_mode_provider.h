#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "core/di/provider_container.h"

class Analytics;
class Ref;

// Whether a composer is in call mode: what the user sends next becomes a call request.
class CallModeNotifier final : public Notifier<bool> {
  Q_OBJECT
 public:
  // A scope that records nothing (tests, and the shell's own checks).
  explicit CallModeNotifier(bool on = false) : Notifier(on) {}
  // The scope of a composer: the conversation's id, none for the home composer.
  CallModeNotifier(Ref& ref, std::optional<QString> conversationId);

  // Flips call mode and records "call_mode_toggled".
  void toggle();
  // Records "call_requested"; call mode stays as it is.
  void requested(bool voice = false);
  // Leaves call mode; answers false, the new state. Records nothing.
  bool end() {
    setState(false);
    return false;
  }

 private:
  QString from() const;

  std::shared_ptr<Analytics> analytics_;
  std::optional<QString> conversationId_;
};

// One per conversation id; none is the home composer. Dropped when nothing watches it.
extern const NotifierFamily<CallModeNotifier, std::optional<QString>> callModeProvider;

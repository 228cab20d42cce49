#pragma once

#include <QWidget>

#include "core/di/async_value.h"
#include "core/di/provider_container.h"
#include "features/apps/domain/inbox_controls.h"

class BrivoSwitch;
class QVBoxLayout;

// What Brivo reads in Gmail: one switch per kind of mail, flipped at once and sent in order.
// Turning one off asks first. Nothing shows while loading or when the service has no switches
// for the user; a failed load offers "Try again".
class InboxControlsSection final : public QWidget {
  Q_OBJECT
 public:
  explicit InboxControlsSection(ProviderContainer& container, QWidget* parent = nullptr);

  // "inbox-controls-" and the switch's wire key.
  static QString toggleKey(InboxClass kind);

 private:
  void render(const AsyncValue<std::optional<InboxControls>>& state);
  void flip(InboxClass kind, bool on);

  ProviderContainer& container_;
  QVBoxLayout* column_;
  Subscription sub_;
};

#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <optional>

#include "core/di/provider_container.h"

// What the home chips ask of the service: one typed call per kind of tap.
class HomeChipActions {
 public:
  explicit HomeChipActions(Ref& ref) : ref_(ref) {}

  // The conversation of the drafted replies, or none when there is none.
  QCoro::Task<std::optional<QString>> openDrafts();
  // The conversation of today's meeting invites, or none when there is none.
  QCoro::Task<std::optional<QString>> openMeetingInvites();
  // The conversation that catches up on unread WhatsApp chats, or none when the answer has none.
  QCoro::Task<std::optional<QString>> catchUpOnWhatsApp();
  // Reads the linked WhatsApp's counts again.
  void reloadWhatsApp();
  // Tells the service a served pill was tapped; never fails.
  void tapPill(const QString& pillId);

 private:
  Ref& ref_;
};

extern const Provider<HomeChipActions> homeChipActionsProvider;

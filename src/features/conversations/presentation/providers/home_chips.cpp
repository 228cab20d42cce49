/*
 * Turns taps on the home chips into service calls. Those that open a conversation give back its id
 * and let failures reach the caller, while a pill tap is sent without waiting.
 */
#include "features/conversations/presentation/providers/home_chips.h"

#include "core/errors/detach.h"
#include "features/for_you/data/for_you_api.h"
#include "features/whatsapp_link/data/whatsapp_link_api.h"
#include "features/whatsapp_link/presentation/providers/whatsapp_link_providers.h"

QCoro::Task<std::optional<QString>> HomeChipActions::openDrafts() {
  return ref_.read(forYouApiProvider)->openDrafts();
}

QCoro::Task<std::optional<QString>> HomeChipActions::openMeetingInvites() {
  return ref_.read(forYouApiProvider)->openMeetingInvites();
}

QCoro::Task<std::optional<QString>> HomeChipActions::catchUpOnWhatsApp() {
  auto api = ref_.read(whatsAppLinkApiProvider);
  QString id = co_await api->catchUp();
  // An empty id becomes none, so callers have one test for nothing to open.
  if (id.isEmpty()) co_return std::nullopt;
  co_return id;
}

// Marks the held counts as stale instead of fetching them here.
void HomeChipActions::reloadWhatsApp() { ref_.container().invalidate(waPillsProvider); }

void HomeChipActions::tapPill(const QString& pillId) {
  // Detached, so a slow or failed report does not hold up the tap.
  detach(ref_.read(forYouApiProvider)->tapPill(pillId), "pill tap");
}

const Provider<HomeChipActions> homeChipActionsProvider([](Ref& ref) {
  return std::make_shared<HomeChipActions>(ref);
});

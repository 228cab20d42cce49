#include "app/shell/offline_message_provider.h"

#include "app/shell/events_down_notifier.h"
#include "core/errors/app_exception.h"
#include "core/errors/error_text.h"
#include "core/network/connectivity.h"
#include "features/events/presentation/connection_supervisor.h"
#include "features/settings/presentation/providers/me_provider.h"

namespace {

// The message of a NetworkException, or none for any other error (or none at all).
std::optional<QString> networkFailure(const std::exception_ptr& error) {
  return readError(
      error,
      [](const std::exception& e) -> std::optional<QString> {
        if (const auto* network = dynamic_cast<const NetworkException*>(&e))
          return network->message();
        return std::nullopt;
      },
      std::optional<QString>());
}

}  // namespace

std::optional<QString> shellOfflineMessage(Ref& ref) {
  // Every input is watched whatever the answer, so each keeps its state while the banner is
  // up (the two-minute wait above all).
  const bool quiet = ref.watchState(reconnectQuietProvider);
  const bool offline = *ref.watch(deviceOfflineProvider);
  const AsyncValue<AppUser> me = ref.watchState(meProvider);
  const bool eventsDown = ref.watchState(eventsDownProvider);

  if (quiet) return std::nullopt;
  if (offline) return QString::fromUtf8(kOfflineText);
  if (auto message = networkFailure(me.error())) return message;
  if (eventsDown) return QString::fromUtf8(kEventsDownText);
  return std::nullopt;
}

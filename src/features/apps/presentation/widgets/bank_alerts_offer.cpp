/*
 * Offers to switch on the money class of the inbox controls, in one coroutine that waits for
 * loading to end, asks, and writes only after a yes. The screen can go away at each suspension, so
 * the context is held by shared pointer and checked again before its widget is used.
 */
#include "features/apps/presentation/widgets/bank_alerts_offer.h"

#include "core/di/notifier_wait.h"
#include "core/di/provider_container.h"
#include "core/errors/settle.h"
#include "core/navigation/open_url.h"
#include "core/widgets/dialogs.h"
#include "features/apps/presentation/providers/inbox_controls_provider.h"

QCoro::Task<> offerBankAlerts(std::shared_ptr<LinkContext> context) {
  ProviderContainer* container = context ? context->container() : nullptr;
  if (!container) co_return;
  auto controls = container->read(inboxControlsProvider);
  const std::function<bool()> settled = [controls] { return !controls->state().isLoading(); };
  co_await untilState(controls.get(), settled);
  const AsyncValue<std::optional<InboxControls>> loaded = controls->state();
  // Ends quietly on a load error, on a loaded value without controls, and when money is already
  // on.
  if (!loaded.hasValue() || !loaded.value() || loaded.value()->money) co_return;
  if (!context->mounted() || !context->widget()) co_return;

  const bool yes = co_await confirm(
      context->widget(), QStringLiteral("Yes, read them"),
      QStringLiteral("Also read bank alerts and statements so Brivo can track all your spends?"),
      QStringLiteral("You can turn this off any time in Settings → Apps → Gmail."));
  if (!yes || !context->mounted()) co_return;
  const auto turnOn = [&controls] { return controls->set(InboxClass::money, true); };
  const auto [failure] = co_await settle(turnOn);
  if (failure && context->mounted() && context->widget()) showError(context->widget(), failure);
}

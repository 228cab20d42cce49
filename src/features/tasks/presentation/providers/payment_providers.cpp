/*
 * Supplies the UPI app list, the UPI link functions and the frame makers to payment widgets. Both
 * link functions capture the launcher's shared pointer, so they keep it alive for as long as they
 * are held.
 */
#include "features/tasks/presentation/providers/payment_providers.h"

#include "core/platform/url_launcher.h"

const Provider<QList<UpiApp>> upiAppsProvider([](Ref&) { return upiAppsForPlatform(); });

const Provider<UpiLinkCheck> upiProbeProvider([](Ref& ref) {
  const std::shared_ptr<UrlLauncher> launcher = ref.read(urlLauncherProvider);
  return UpiLinkCheck([launcher](QUrl url) { return launcher->canLaunch(std::move(url)); });
});

const Provider<UpiLinkCheck> upiLauncherProvider([](Ref& ref) {
  const std::shared_ptr<UrlLauncher> launcher = ref.read(urlLauncherProvider);
  return UpiLinkCheck([launcher](QUrl url) { return launcher->launchPaymentApp(std::move(url)); });
});

// Both makers are empty here, so users test them before calling.
const Provider<PaymentFrameViews> paymentFrameViewsProvider([](Ref&) {
  return PaymentFrameViews{};
});

/*
 * Combines two sources on call forwarding: the set-up the calls service holds for the user, and a
 * flag kept in this device's preferences. ForwardSetupNotifier loads the first and patches it
 * after a save, while ForwardingSwitch keeps the second. forwardingCountsOn weighs them, comparing
 * phones in the form nationalNumber gives.
 */
#include "features/calls/presentation/providers/forward_providers.h"

#include "core/analytics/analytics.h"
#include "core/analytics/product_events.h"
#include "core/di/core_providers.h"
#include "core/errors/app_exception.h"
#include "core/errors/detach.h"
#include "core/errors/error_text.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/calls/data/calls_api.h"

namespace {

// A 404 becomes an empty set-up, and any other failure goes on to the load. The api is taken by
// value so that it lives through the wait.
QCoro::Task<ForwardSetup> fetchSetup(std::shared_ptr<CallsApi> api) {
  try {
    ForwardSetup setup = co_await api->forwardSetup();
    co_return setup;
  } catch (const ApiException& e) {
    if (e.status() != 404) throw;
  }
  co_return ForwardSetup{};
}

}  // namespace

ForwardSetupNotifier::ForwardSetupNotifier(Ref& ref) : ref_(ref) {
  (void)ref.watchState(currentUidProvider);
  auto api = ref.watch(callsApiProvider);
  detach(load([api] { return fetchSetup(api); }), "load the forwarding set-up");
}

const NotifierProvider<ForwardSetupNotifier> forwardSetupProvider(
    [](Ref& ref) { return std::make_shared<ForwardSetupNotifier>(ref); }, Lifetime::whileWatched);

QCoro::Task<> ForwardSetupNotifier::save(QString number) {
  // Whatever is needed from ref_ is read before the wait, since the notifier may be gone when the
  // answer comes.
  const auto alive = lifetime();
  auto api = ref_.read(callsApiProvider);
  auto analytics = ref_.read(analyticsProvider);
  const QString stored = co_await api->setForwardNumber(number);
  if (analytics) track(*analytics, QStringLiteral("call_forward_number_saved"));
  // The number is already saved and recorded here; a notifier that is gone merely has no state
  // left to update.
  if (!alive) co_return;
  const ForwardSetup* held = state().valueOrNull();
  setData((held ? *held : ForwardSetup{}).withPhone(stored));
}

QString forwardNumberError(const std::exception_ptr& error) {
  const QString known = readError(
      error,
      [](const std::exception& e) -> QString {
        const auto* api = dynamic_cast<const ApiException*>(&e);
        if (api && api->status() == 409)
          return QStringLiteral("That number is already set up on another Brivo account.");
        if (api && api->status() == 400) return QStringLiteral("That number doesn't look right.");
        return {};
      },
      QString());
  return known.isEmpty() ? describeError(error) : known;
}

QCoro::Task<DialResult> MethodChannelForwardDialer::dial(QString) {
  co_return DialResult::unsupported;
}

const Provider<ForwardDialer> forwardDialerProvider([](Ref&) {
  return std::make_shared<MethodChannelForwardDialer>();
});

const Provider<OwnNumber> ownNumberProvider([](Ref&) {
  return std::make_shared<MethodChannelOwnNumber>();
});

ForwardingSwitch::ForwardingSwitch(Ref& ref) : store_(ref.tryWatch(sharedPreferencesProvider)) {
  if (!store_) return;
  ForwardingFlag flag;
  flag.on = store_->getBool(QString::fromLatin1(kForwardingOnKey));
  flag.number = store_->getString(QString::fromLatin1(kForwardingNumberKey));
  setState(std::move(flag));
}

const NotifierProvider<ForwardingSwitch> forwardingOnProvider([](Ref& ref) {
  return std::make_shared<ForwardingSwitch>(ref);
});

QCoro::Task<> ForwardingSwitch::set(bool on, std::optional<QString> phone) {
  ForwardingFlag flag{on, phone ? std::optional(nationalNumber(*phone)) : std::nullopt};
  setState(flag);
  if (!store_) co_return;
  store_->setBool(QString::fromLatin1(kForwardingOnKey), on);
  // A confirmation without a phone removes the old number, which would otherwise be paired with
  // the new flag at the next start.
  if (flag.number)
    store_->setString(QString::fromLatin1(kForwardingNumberKey), *flag.number);
  else
    store_->remove(QString::fromLatin1(kForwardingNumberKey));
}

// flag.on is tested for being present, not for being true: a flag of false for the same phone
// gives false even when a call was answered, while a flag for another phone is passed over.
bool forwardingCountsOn(const ForwardingFlag& flag, const ForwardSetup& setup) {
  const bool forThisPhone =
      flag.on && flag.number && setup.phone && nationalNumber(*setup.phone) == *flag.number;
  if (forThisPhone) return *flag.on;
  return setup.lastAnswered.has_value();
}

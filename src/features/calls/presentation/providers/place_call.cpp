/*
 * Sends a call request to the calls service, records the outcome, and turns a failure into a
 * sentence for the user. CallPlacer::place hands back the placed call or rethrows what went wrong.
 * The caller can then pass that exception to placeCallError, which does no placing of its own.
 */
#include "features/calls/presentation/providers/place_call.h"

#include "core/analytics/analytics.h"
#include "core/analytics/product_events.h"
#include "core/di/provider_container.h"
#include "core/errors/app_exception.h"
#include "core/errors/error_text.h"
#include "core/errors/settle.h"
#include "core/utils/log.h"
#include "features/calls/data/calls_api.h"

const Provider<CallPlacer> callPlacerProvider([](Ref& ref) {
  return std::make_shared<CallPlacer>(ref.watch(callsApiProvider), ref.read(analyticsProvider));
});

QCoro::Task<PhoneCall> CallPlacer::place(QString who, CallLanguage language, QString note,
                                         QString number) {
  // Local copies keep both services alive through the wait, even if the placer is released
  // meanwhile.
  auto api = api_;
  auto analytics = analytics_;
  // settle hands the exception over as a value, so the failure can be recorded before it is
  // rethrown; call is read only once failure is ruled out.
  auto [call, failure] = co_await settle(api->place(who, language, note, number));
  if (failure) {
    if (analytics)
      track(*analytics, QStringLiteral("call_place_failed"),
            Json{{"error", toStd(errorKind(failure))}});
    std::rethrow_exception(failure);
  }
  // The event tells only whether there was a note, not its words; a note of spaces counts as none.
  if (analytics)
    track(*analytics, QStringLiteral("call_placed"),
          Json{{"call_id", toStd(call->id)},
               {"language", toStd(wireName(language))},
               {"has_note", !note.trimmed().isEmpty()}});
  PhoneCall placed = std::move(*call);
  co_return placed;
}

QString placeCallError(const std::exception_ptr& error) {
  const QString known = readError(
      error,
      [](const std::exception& e) -> QString {
        const auto* api = dynamic_cast<const ApiException*>(&e);
        if (!api) return {};
        // An error without a code gets an empty one, which matches no case below and leaves the
        // decision to the status.
        const QString code = api->code().value_or(QString());
        if (code == QLatin1String("call_in_progress"))
          return QStringLiteral("A call is already going. Wait for it to end.");
        if (code == QLatin1String("daily_limit"))
          return QStringLiteral("That's all the calls for today. More tomorrow.");
        if (code == QLatin1String("calls_unavailable"))
          return QStringLiteral("Calls aren't set up yet.");
        if (code == QLatin1String("bad_gateway"))
          return QStringLiteral("The call couldn't be placed. Try again in a moment.");
        if (api->status() == 400) return QStringLiteral("That number can't be dialed.");
        return {};
      },
      QString());
  if (!known.isEmpty()) return known;
  logLine(QStringLiteral("place call failed: ") + errorText(error));
  return QStringLiteral("The call couldn't be placed. Try again.");
}

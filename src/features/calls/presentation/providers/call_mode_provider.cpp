/*
 * Holds a composer's on/off call mode and reports its use to analytics. The optional conversation
 * id sets the "from" property of both events, and a notifier built without a Ref has no analytics,
 * so its state changes go unrecorded.
 */
#include "features/calls/presentation/providers/call_mode_provider.h"

#include "core/analytics/analytics.h"
#include "core/analytics/product_events.h"
#include "core/utils/json.h"

CallModeNotifier::CallModeNotifier(Ref& ref, std::optional<QString> conversationId)
    : Notifier(false),
      analytics_(ref.read(analyticsProvider)),
      conversationId_(std::move(conversationId)) {}

QString CallModeNotifier::from() const {
  return conversationId_ ? QStringLiteral("chat") : QStringLiteral("home");
}

void CallModeNotifier::toggle() {
  // Taken before setState so that the event reports the new state: switching from off records
  // "on": true.
  const bool on = !state();
  setState(on);
  if (analytics_)
    track(*analytics_, QStringLiteral("call_mode_toggled"),
          Json{{"on", on}, {"from", toStd(from())}});
}

void CallModeNotifier::requested(bool voice) {
  if (analytics_)
    track(*analytics_, QStringLiteral("call_requested"),
          Json{{"from", toStd(from())}, {"voice", voice}});
}

const NotifierFamily<CallModeNotifier, std::optional<QString>> callModeProvider(
    [](Ref& ref, const std::optional<QString>& conversationId) {
      return std::make_shared<CallModeNotifier>(ref, conversationId);
    });

/*
 * Turns errors into short tags and passes product events on to the analytics interface. The
 * pointer overload unpacks its error and hands it to the other, so both give the same tags.
 */
#include "core/analytics/product_events.h"

#include "core/errors/app_exception.h"
#include "core/errors/error_text.h"

QString errorKind(const std::exception& error) {
  // An ApiException without a code and with status 503 becomes "http_503".
  if (const auto* api = dynamic_cast<const ApiException*>(&error))
    return api->code() ? *api->code() : QStringLiteral("http_%1").arg(api->status());
  if (dynamic_cast<const NetworkException*>(&error)) return QStringLiteral("network");
  return QStringLiteral("unknown");
}

QString errorKind(const std::exception_ptr& error) {
  return readError(
      error, [](const std::exception& e) { return errorKind(e); }, QStringLiteral("unknown"));
}

void track(Analytics& analytics, const QString& event, const Json& properties) {
  if (properties.is_object() && !properties.empty())
    analytics.capture(event, properties);
  else
    analytics.capture(event);
}

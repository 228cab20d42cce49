#include "core/analytics/product_events.h"

#include "core/network/api_exception.h"

QString errorKind(const std::exception& error) {
  if (const auto* api = dynamic_cast<const ApiException*>(&error))
    return api->code() ? *api->code() : QStringLiteral("http_%1").arg(api->status());
  if (dynamic_cast<const NetworkException*>(&error)) return QStringLiteral("network");
  return QStringLiteral("unknown");
}

QString errorKind(const std::exception_ptr& error) {
  if (!error) return QStringLiteral("unknown");
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return errorKind(e);
  } catch (...) {
  }
  return QStringLiteral("unknown");
}

void track(Analytics& analytics, const QString& event, const Json& properties) {
  if (properties.is_object() && !properties.empty())
    analytics.capture(event, properties);
  else
    analytics.capture(event);
}

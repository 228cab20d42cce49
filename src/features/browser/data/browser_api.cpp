/*
 * Asks the service for the latest browser frame and turns the JSON reply into an optional frame.
 */
#include "features/browser/data/browser_api.h"

const Provider<BrowserApi> browserApiProvider([](Ref& ref) {
  return std::make_shared<BrowserApi>(ref.watch(apiClientProvider));
});

QCoro::Task<std::optional<BrowserFrame>> BrowserApi::latest(QString conversationId) {
  // The coroutine's own reference keeps the client alive across the await, even if this object
  // goes away.
  auto client = client_;
  Query query;
  if (!conversationId.isEmpty()) query.insert(QStringLiteral("conversationId"), conversationId);
  const Json reply = co_await client->getJson(QStringLiteral("/v1/browser/latest"), query);
  // A reply that is not an object, such as null, means there is no frame.
  if (!reply.is_object()) co_return std::nullopt;
  co_return BrowserFrame::fromJson(reply);
}

#include "features/connections/data/connections_api.h"

#include "core/utils/json.h"

const Provider<ConnectionsApi> connectionsApiProvider([](Ref& ref) {
  return std::make_shared<ConnectionsApi>(ref.watch(apiClientProvider));
});

QCoro::Task<Json> ConnectionsApi::parse(QString text) {
  auto client = client_;
  Json body = Json::object();
  body["text"] = toStd(text);
  Json reply = co_await client->postJson(QStringLiteral("/v1/connections/parse"), std::move(body));
  Json object = asJson(std::move(reply));
  co_return object;
}

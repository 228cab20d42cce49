/*
 * Reads and changes the inbox switches through one service path. Both calls build their result
 * from the service's reply, so a caller gets what the service answered rather than what it asked
 * for.
 */
#include "features/apps/data/inbox_controls_api.h"

#include "core/di/provider_container.h"
#include "core/network/api_client.h"
#include "core/network/network_providers.h"
#include "core/utils/json.h"

namespace {

constexpr auto kControls = "/v1/inbox/controls";

}  // namespace

const Provider<InboxControlsApi> inboxControlsApiProvider([](Ref& ref) {
  return std::make_shared<InboxControlsApi>(ref.watch(apiClientProvider));
});

QCoro::Task<InboxControls> InboxControlsApi::get() {
  // The local copy keeps the client alive while the request is awaited, even if this object goes
  // away meanwhile.
  auto client = client_;
  const Json reply = co_await client->getJson(QString::fromLatin1(kControls));
  InboxControls controls = InboxControls::fromJson(asJson(reply));
  co_return controls;
}

QCoro::Task<InboxControls> InboxControlsApi::set(InboxClass kind, bool on) {
  auto client = client_;
  Json body = Json::object();
  body[toStd(wireName(kind))] = on;
  const Json reply = co_await client->putJson(QString::fromLatin1(kControls), std::move(body));
  InboxControls controls = InboxControls::fromJson(asJson(reply));
  co_return controls;
}

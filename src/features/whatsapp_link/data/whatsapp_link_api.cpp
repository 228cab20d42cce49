#include "features/whatsapp_link/data/whatsapp_link_api.h"

#include "core/network/api_client.h"
#include "core/network/network_providers.h"
#include "core/utils/json_types.h"

QCoro::Task<QString> WhatsAppLinkApi::catchUp() {
  auto client = client_;
  const Json reply = co_await client->postJson(QStringLiteral("/v1/me/whatsapp/link/catchup"));
  if (!reply.is_object()) co_return QString();
  const auto id = reply.find("conversationId");
  if (id == reply.end() || !id->is_string()) co_return QString();
  co_return toQString(id->get<std::string>());
}

const Provider<WhatsAppLinkApi> whatsAppLinkApiProvider([](Ref& ref) {
  return std::make_shared<WhatsAppLinkApi>(ref.watch(apiClientProvider));
});

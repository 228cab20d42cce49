#include "features/for_you/data/for_you_api.h"

#include "core/errors/app_exception.h"
#include "core/errors/error_text.h"
#include "core/network/api_client.h"
#include "core/network/network_providers.h"
#include "core/network/url_encoding.h"
#include "core/utils/json_types.h"

QCoro::Task<std::optional<QString>> ForYouApi::openDrafts() {
  return open(QStringLiteral("/v1/foryou/drafts"));
}

QCoro::Task<std::optional<QString>> ForYouApi::openMeetingInvites() {
  return open(QStringLiteral("/v1/foryou/invites"));
}

QCoro::Task<std::optional<QString>> ForYouApi::open(QString path) {
  auto client = client_;
  Json reply;
  try {
    reply = co_await client->postJson(path);
  } catch (const ApiException& e) {
    if (e.status() == 404) co_return std::nullopt;
    throw;
  }
  if (!reply.is_object()) co_return std::nullopt;
  const auto id = reply.find("conversationId");
  if (id == reply.end() || !id->is_string() || id->get<std::string>().empty())
    co_return std::nullopt;
  co_return toQString(id->get<std::string>());
}

QCoro::Task<> ForYouApi::tapPill(QString pillId) {
  auto client = client_;
  try {
    co_await client->postJson(QStringLiteral("/v1/foryou/pills/") + encodePathComponent(pillId) +
                              QStringLiteral("/tap"));
  } catch (const std::exception& e) {
    // A lost tap report only thins the service's statistics.
    qDebug().noquote() << "[foryou] pill tap not reported:" << errorText(e);
  }
}

const Provider<ForYouApi> forYouApiProvider([](Ref& ref) {
  return std::make_shared<ForYouApi>(ref.watch(apiClientProvider));
});

/*
 * Turns each operation on a pending send into one request: get() reads it, and the three actions
 * go through post() with their own path ending. Both paths take the send out of the reply with
 * sendOf().
 */
#include "features/sends/data/sends_api.h"

#include "core/network/url_encoding.h"

const Provider<SendsApi> sendsApiProvider([](Ref& ref) {
  return std::make_shared<SendsApi>(ref.watch(apiClientProvider));
});

QString SendsApi::pathOf(const QString& sendId) {
  return QStringLiteral("/v1/sends/") + encodePathComponent(sendId);
}

std::optional<PendingSend> SendsApi::sendOf(const Json& reply) {
  if (!reply.is_object()) return std::nullopt;
  const auto send = reply.find("send");
  return send == reply.end() ? std::nullopt : PendingSend::parse(*send);
}

QCoro::Task<std::optional<PendingSend>> SendsApi::get(QString sendId) {
  // This copy lives in the coroutine frame and keeps the client alive if the SendsApi is destroyed
  // during the request. Nothing after the await touches a member.
  auto client = client_;
  const Json reply = co_await client->getJson(pathOf(sendId));
  co_return sendOf(reply);
}

QCoro::Task<std::optional<PendingSend>> SendsApi::post(QString sendId, QString action) {
  auto client = client_;
  const Json reply = co_await client->postJson(pathOf(sendId) + action);
  co_return sendOf(reply);
}

QCoro::Task<std::optional<PendingSend>> SendsApi::stop(QString sendId) {
  return post(std::move(sendId), QStringLiteral("/stop"));
}

QCoro::Task<std::optional<PendingSend>> SendsApi::now(QString sendId) {
  return post(std::move(sendId), QStringLiteral("/now"));
}

QCoro::Task<std::optional<PendingSend>> SendsApi::again(QString sendId) {
  return post(std::move(sendId), QStringLiteral("/again"));
}

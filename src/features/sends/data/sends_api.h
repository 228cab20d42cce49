#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <optional>

#include "core/network/network_providers.h"
#include "records/pending_send.h"

// The client of the service's pending-send endpoints. Each answers the send in the state the
// service left it, or none when the reply holds no readable send.
class SendsApi {
 public:
  explicit SendsApi(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

  QCoro::Task<std::optional<PendingSend>> get(QString sendId);
  // Posts, sent once each: a repeated stop or send could act twice.
  QCoro::Task<std::optional<PendingSend>> stop(QString sendId);
  QCoro::Task<std::optional<PendingSend>> now(QString sendId);
  QCoro::Task<std::optional<PendingSend>> again(QString sendId);

  // "/v1/sends/" and the id as one encoded path segment.
  static QString pathOf(const QString& sendId);
  // The reply's `send`, when the reply is an object.
  static std::optional<PendingSend> sendOf(const Json& reply);

 private:
  QCoro::Task<std::optional<PendingSend>> post(QString sendId, QString action);

  std::shared_ptr<ApiClient> client_;
};

extern const Provider<SendsApi> sendsApiProvider;

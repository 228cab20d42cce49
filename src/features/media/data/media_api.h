#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

#include "core/di/provider.h"
#include "records/media_ref.h"

class ApiClient;

// The service's store of uploaded files.
class MediaApi {
 public:
  explicit MediaApi(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

  // Stores the content under the given type (the sniffed one, never the name's claim).
  QCoro::Task<MediaRef> upload(QByteArray content, std::optional<QString> conversationId,
                               QString mime, QString fileName);
  // The stored file's content; with a known size the deadline grows with it, else the client's
  // 30 s applies. A body over the attachment limit is refused before it is read whole.
  QCoro::Task<QByteArray> bytes(QString id, qint64 size = 0);
  QCoro::Task<> remove(QString id);

  static QString path(const QString& id);

 private:
  std::shared_ptr<ApiClient> client_;
};

extern const Provider<MediaApi> mediaApiProvider;

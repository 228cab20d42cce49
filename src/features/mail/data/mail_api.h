#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "core/di/provider.h"
#include "features/mail/domain/mail_view.h"

class ApiClient;

// The client of /v1/mail: one message, its thread and the links of its attachments. The service
// reads the mailbox; the client never speaks to the mail provider itself.
class MailApi {
 public:
  explicit MailApi(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

  // "mailbox" only when given and not empty; "images" = "1" only when asked.
  QCoro::Task<MailOpened> open(QString id, bool images, std::optional<QString> mailbox);
  // The messages of the mail's thread, in the service's order; "threadId" and "mailbox" are always
  // sent, empty or not.
  QCoro::Task<QList<MailView>> thread(MailView mail);
  // The link to download the attachment from; empty when the reply has none.
  QCoro::Task<QString> fileUrl(MailView mail, MailFile file);

  // "/v1/mail/" + the id as one path segment.
  static QString pathOf(const QString& id);

 private:
  std::shared_ptr<ApiClient> client_;
};

extern const Provider<MailApi> mailApiProvider;

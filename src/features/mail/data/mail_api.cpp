/*
 * Turns each mail request into one GET through the shared ApiClient, then its JSON reply into
 * domain values. The three coroutines build their paths on pathOf and don't touch the MailApi
 * after the wait, so they can be called in any order.
 */
#include "features/mail/data/mail_api.h"

#include "core/di/provider_container.h"
#include "core/network/api_client.h"
#include "core/network/network_providers.h"
#include "core/network/url_encoding.h"
#include "core/utils/json.h"

const Provider<MailApi> mailApiProvider([](Ref& ref) {
  return std::make_shared<MailApi>(ref.watch(apiClientProvider));
});

QString MailApi::pathOf(const QString& id) {
  return QStringLiteral("/v1/mail/") + encodePathComponent(id);
}

QCoro::Task<MailOpened> MailApi::open(QString id, bool images, std::optional<QString> mailbox) {
  // The coroutine holds its own shared_ptr, so the client outlives the co_await even if this
  // MailApi is destroyed while the reply is pending.
  auto client = client_;
  Query query;
  if (mailbox && !mailbox->isEmpty()) query.insert(QStringLiteral("mailbox"), *mailbox);
  if (images) query.insert(QStringLiteral("images"), QStringLiteral("1"));
  const QString path = pathOf(id);
  const Json reply = co_await client->getJson(path, query);
  MailOpened opened = MailOpened::fromJson(asJson(reply));
  co_return opened;
}

QCoro::Task<QList<MailView>> MailApi::thread(MailView mail) {
  auto client = client_;
  const Query query{{QStringLiteral("threadId"), mail.threadId},
                    {QStringLiteral("mailbox"), mail.mailbox}};
  const QString path = pathOf(mail.id) + QStringLiteral("/thread");
  const Json reply = co_await client->getJson(path, query);
  QList<MailView> mails;
  // An empty array leaves the list empty.
  for (const Json& item : asJsonList(readMember(asJson(reply), "mails")))
    mails.append(MailView::fromJson(item));
  co_return mails;
}

QCoro::Task<QString> MailApi::fileUrl(MailView mail, MailFile file) {
  auto client = client_;
  const Query query{{QStringLiteral("mailbox"), mail.mailbox}, {QStringLiteral("name"), file.name}};
  // The two ids are encoded separately, before joining, so the slashes between them stay
  // separators: mail m1 and file f2 give /v1/mail/m1/files/f2.
  const QString path = pathOf(mail.id) + QStringLiteral("/files/") + encodePathComponent(file.id);
  const Json reply = co_await client->getJson(path, query);
  QString url = readString(asJson(reply), "url");
  co_return url;
}

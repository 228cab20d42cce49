/*
 * Turns each call operation into one request through the shared API client and parses the JSON
 * reply into domain types; the recording alone comes back as raw bytes. Each method builds its
 * path and body, suspends on the client and converts the reply after it resumes. Nothing is cached
 * here, so a caller that changes a call must take the returned record as the new state.
 */
#include "features/calls/data/calls_api.h"

#include "core/di/provider_container.h"
#include "core/network/api_client.h"
#include "core/network/network_providers.h"
#include "core/network/url_encoding.h"
#include "core/utils/json.h"

namespace {

constexpr auto kCalls = "/v1/calls";
constexpr auto kForwardNumber = "/v1/calls/inbound/number";

// The id is encoded before it is joined, so that a slash or question mark inside it cannot change
// which endpoint is reached.
QString callPath(const QString& id) {
  return QLatin1String(kCalls) + u'/' + encodePathComponent(id);
}

}  // namespace

const Provider<CallsApi> callsApiProvider([](Ref& ref) {
  return std::make_shared<CallsApi>(ref.watch(apiClientProvider));
});

QCoro::Task<QList<PhoneCall>> CallsApi::list() {
  // The local copy of the pointer keeps the client alive while the coroutine is suspended, even if
  // this CallsApi is destroyed meanwhile; the other methods do the same.
  auto client = client_;
  Query query;
  query.insert(QStringLiteral("limit"), QStringLiteral("50"));
  const Json reply = co_await client->getJson(QString::fromLatin1(kCalls), query);
  QList<PhoneCall> calls;
  for (const Json& item : itemsOf(reply)) calls.append(PhoneCall::fromJson(item));
  co_return calls;
}

// Parameters are taken by value throughout, because a reference could dangle once the coroutine
// suspends and the caller's temporary is gone.
QCoro::Task<PhoneCall> CallsApi::get(QString id) {
  auto client = client_;
  const Json reply = co_await client->getJson(callPath(id));
  PhoneCall call = PhoneCall::fromJson(reply);
  co_return call;
}

QCoro::Task<PhoneCall> CallsApi::place(QString caller, CallLanguage language, QString note,
                                       QString to) {
  auto client = client_;
  Json body = Json::object();
  body["to"] = toStd(to);
  body["caller"] = toStd(caller);
  // A note of spaces adds no key at all, and " hi " is sent as "hi".
  if (!note.trimmed().isEmpty()) body["note"] = toStd(note.trimmed());
  if (language != CallLanguage::english) body["language"] = toStd(wireName(language));
  const Json reply = co_await client->postJson(QString::fromLatin1(kCalls), std::move(body));
  PhoneCall call = PhoneCall::fromJson(reply);
  co_return call;
}

QCoro::Task<PhoneCall> CallsApi::answer(QString id, QString text) {
  auto client = client_;
  Json body = Json::object();
  body["text"] = toStd(text);
  const Json reply = co_await client->postJson(callPath(id) + QStringLiteral("/answer"), body);
  PhoneCall call = PhoneCall::fromJson(reply);
  co_return call;
}

QCoro::Task<PhoneCall> CallsApi::deleteCall(QString id) {
  auto client = client_;
  const Json reply = co_await client->deleteJson(callPath(id));
  PhoneCall call = PhoneCall::fromJson(reply);
  co_return call;
}

QCoro::Task<PhoneCall> CallsApi::deleteRecording(QString id) {
  auto client = client_;
  const Json reply = co_await client->deleteJson(callPath(id) + QStringLiteral("/recording"));
  PhoneCall call = PhoneCall::fromJson(reply);
  co_return call;
}

QCoro::Task<QByteArray> CallsApi::recording(QString id) {
  auto client = client_;
  // The size limit goes along with the request, so an oversized recording is a matter for the
  // client and not for the code that plays it.
  QByteArray bytes = co_await client->getBytes(callPath(id) + QStringLiteral("/recording"),
                                               std::nullopt, kMaxRecordingBytes);
  co_return bytes;
}

QCoro::Task<ForwardSetup> CallsApi::forwardSetup() {
  auto client = client_;
  const Json reply = co_await client->getJson(QString::fromLatin1(kForwardNumber));
  ForwardSetup setup = ForwardSetup::fromJson(asJson(reply));
  co_return setup;
}

QCoro::Task<QString> CallsApi::setForwardNumber(QString phone) {
  auto client = client_;
  Json body = Json::object();
  body["phone"] = toStd(phone);
  const Json reply = co_await client->putJson(QString::fromLatin1(kForwardNumber), body);
  // Returns what the reply holds rather than the argument, since the service may store the number
  // in another form.
  QString stored = readString(asJson(reply), "phone");
  co_return stored;
}

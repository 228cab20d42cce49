// Links: feature_conversations feature_tasks core_navigation
// Options: -max_len=65536
//
// What a hostile service sends, on arbitrary bytes: a page of messages, the same value as the
// data of every live message event and as an event frame, all through the thread's reducer; a
// UPI payment link; a deep link. Nothing may crash, no message may outgrow the longest the
// service sends, and a payment app must read exactly the payee, name and amount a card shows.

#include <QUrl>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/navigation/deep_links.h"
#include "core/text/bounded_markdown.h"
#include "core/utils/json.h"
#include "features/conversations/data/conversations_api.h"
#include "features/conversations/domain/thread_reducer.h"
#include "features/events/domain/app_event.h"
#include "features/tasks/domain/upi_request.h"

namespace {

const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1772701620, QTimeZone::utc());

void thread(const QByteArray& bytes) {
  MessageList list;
  if (const std::optional<Json> value = parseJsonOrNull(bytes)) {
    std::vector<Message> page;
    for (const Json& item : itemsOf(*value)) {
      if (page.size() == size_t(ConversationsApi::kPageSize)) break;
      page.push_back(Message::fromJson(item));
    }
    list = ThreadReducer::merge(list, page);
    for (const char* type : {"message.delta", "message.created", "message.updated"}) {
      const Json envelope{{"seq", 1}, {"type", type}, {"conversationId", "c1"}, {"data", *value}};
      list = ThreadReducer::applyEvent(list, AppEvent::fromJson(envelope), "c1", kNow);
      list = ThreadReducer::applyEvent(list, AppEvent::fromJson(envelope), "c1", kNow);
    }
  }
  try {
    const AppEvent event = AppEvent::fromFrameData(QString::fromUtf8(bytes));
    list = ThreadReducer::applyEvent(list, event, "c1", kNow);
  } catch (const FormatError&) {
  }
  for (const Message& m : list)
    if (m.text.size() > kMaxMessageLength) std::abort();
}

void payment(const QString& text) {
  const auto request = UpiRequest::parse(Json{{"uri", text.toStdString()}});
  if (!request) return;
  (void)request->amountLabel();
  for (UpiApp app : {UpiApp::googlePay, UpiApp::phonePe, UpiApp::paytm, UpiApp::cred})
    (void)upiAppUri(app, *request);
  // The app reads the very payee, name and amount the card shows.
  const QString handed = upiAppUri(UpiApp::other, *request).toString(QUrl::FullyEncoded);
  const auto read = UpiRequest::parse(Json{{"uri", handed.toStdString()}});
  if (!read || read->payeeAddress != request->payeeAddress ||
      read->payeeName != request->payeeName || read->amountText != request->amountText)
    std::abort();
}

void deepLink(const QString& text) {
  const QUrl url(text);
  (void)deepLinkLocation(url);
  (void)knownDeepLinkLocation(url);
  (void)joinLinkCode(url);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const QString text = QString::fromUtf8(bytes);
  thread(bytes);
  payment(text);
  deepLink(text);
  return 0;
}

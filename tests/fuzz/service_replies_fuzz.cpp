// Links: feature_conversations records core_navigation
// Options: -max_len=65536
//
// What the service sends a thread, on arbitrary bytes: a page of messages merged into the thread,
// the same value as the data of every live message event and the bytes as an event frame, all
// through the reducer; a UPI payment link; a link of the application's own scheme. Nothing may
// crash, no message may outgrow the longest the service sends, and a payment app (or the phone
// that scans the card's code) reads exactly the payee, name and amount the card shows.

#include <QDateTime>
#include <QTimeZone>
#include <QUrl>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/navigation/deep_links.h"
#include "core/text/bounded_markdown.h"
#include "core/utils/json.h"
#include "features/conversations/data/conversations_api.h"
#include "features/conversations/domain/conversation_events.h"
#include "features/conversations/domain/thread_reducer.h"
#include "features/events/domain/app_event.h"
#include "records/upi_request.h"

namespace {

const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1'772'701'620, QTimeZone::utc());

void check(bool holds) {
  if (!holds) std::abort();
}

void checkThread(const MessageList& thread) {
  for (const Message& message : thread) check(message.text.size() <= kMaxMessageLength);
}

// A page reply read the way the thread reads one: its items, at most a page of them.
MessageList mergePage(const Json& reply) {
  std::vector<Message> page;
  for (const Json& item : itemsOf(reply)) {
    if (page.size() == size_t(ConversationsApi::kPageSize)) break;
    page.push_back(Message::fromJson(item));
    (void)page.back().toJson();
  }
  const MessageList thread = ThreadReducer::merge(MessageList(), page);
  check(size_t(thread.size()) == page.size());
  // The same page merged again keeps the thread as long as it is.
  check(ThreadReducer::merge(thread, page).size() == thread.size());
  checkThread(thread);
  return thread;
}

// One live event applied to the thread of the conversation it names, by every reading of a
// message event, several times over as a stream that repeats itself would.
MessageList applyEvent(MessageList thread, const AppEvent& event) {
  for (int round = 0; round < 3; ++round) {
    try {
      if (const auto delta = messageDeltaEvent.read(event))
        thread = ThreadReducer::applyEvent(thread, *delta, delta->conversationId, kNow);
      for (const auto* kind : {&messageCreatedEvent, &messageUpdatedEvent})
        if (const auto stored = kind->read(event))
          thread = ThreadReducer::applyEvent(thread, *stored, stored->conversationId);
    } catch (const FormatError&) {
      return thread;
    }
    checkThread(thread);
  }
  return thread;
}

void liveEvents(MessageList thread, const std::optional<Json>& value, QStringView text) {
  if (value) {
    for (const char* type : {"message.delta", "message.created", "message.updated"}) {
      const Json envelope{{"seq", 1}, {"type", type}, {"conversationId", "c1"}, {"data", *value}};
      thread = applyEvent(thread, AppEvent::fromJson(envelope));
    }
  }
  try {
    thread = applyEvent(thread, AppEvent::fromFrameData(text));
  } catch (const FormatError&) {
  }
  checkThread(thread);
}

void readUpiLink(const QString& text) {
  const auto request = UpiRequest::parse(Json{{"uri", text.toStdString()}});
  if (!request) return;
  check(!request->payeeAddress.isEmpty());
  (void)request->amountLabel();
  for (const UpiApp app : {UpiApp::googlePay, UpiApp::phonePe, UpiApp::paytm, UpiApp::cred})
    (void)upiAppUri(app, *request);
  // The link any UPI app is handed, which is also the card's code, reads back as the same payee,
  // name and amount.
  const QString handed = upiAppUri(UpiApp::other, *request).toString(QUrl::FullyEncoded);
  const auto again = UpiRequest::parse(Json{{"uri", handed.toStdString()}});
  check(again && again->payeeAddress == request->payeeAddress &&
        again->payeeName == request->payeeName && again->amountText == request->amountText);
}

void readAppLink(const QString& text) {
  const QUrl uri(text);
  const auto location = deepLinkLocation(uri);
  if (location) check(location->startsWith(u'/'));
  if (const auto known = knownDeepLinkLocation(uri)) check(location && *known == *location);
  if (const auto code = joinLinkCode(uri)) check(isValidInviteCode(*code));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const QString text = QString::fromUtf8(bytes);
  const std::optional<Json> value = parseJsonOrNull(bytes);
  MessageList thread;
  if (value) thread = mergePage(*value);
  liveEvents(thread, value, text);
  readUpiLink(text);
  readAppLink(text);
  return 0;
}

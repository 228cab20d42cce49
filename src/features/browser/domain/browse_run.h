#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <chrono>
#include <optional>

#include "features/browser/domain/browser_frame.h"
#include "records/browser_task.h"
#include "records/conversation.h"
#include "records/message.h"
#include "records/message_list.h"
#include "records/payment_request.h"

// What the user sees of the assistant's remote-browser work for the latest
// request, derived afresh from the conversation, its messages, the newest frame
// and the newest task.
struct BrowseRun {
  BrowseState state = BrowseState::working;
  std::optional<BrowserFrame> frame;
  std::optional<QString> title;
  std::optional<QString> narration;
  std::optional<QString> host;
  std::optional<QDateTime> requestedAt;
  std::optional<QString> ending;  // the task's closing line, once the run is over
  std::optional<QString> taskId;
  std::optional<PaymentRequest> payment;  // once the run is over
  std::optional<std::chrono::milliseconds> elapsed;

  bool operator==(const BrowseRun&) const = default;
};

// Each function that reads a thread takes its messages in order, oldest first, either as a plain
// list or as the thread's own MessageList, so that a thread screen derives the run on every
// change without copying a long thread.

// The index of the user message that started the current run, or -1. A user message that
// answers a question card does not start one.
qsizetype runRequestIndex(const QList<Message>& messages);
qsizetype runRequestIndex(const MessageList& messages);
// Whether the frame belongs to the run requested at that time: a frame taken more than 5 s
// before the request belongs to an earlier one.
bool frameInRun(const std::optional<BrowserFrame>& frame,
                const std::optional<QDateTime>& requestedAt);
// The run of the conversation, or none (nothing to show, or the request is not confirmed yet).
// `stopped`: the user stopped the conversation; `stopping`: a stop is under way.
std::optional<BrowseRun> browseRunFor(const std::optional<Conversation>& conversation,
                                      const std::optional<BrowserFrame>& liveFrame,
                                      const QList<Message>& messages,
                                      const std::optional<TaskSnapshot>& snapshot,
                                      bool stopped = false, bool stopping = false);
std::optional<BrowseRun> browseRunFor(const std::optional<Conversation>& conversation,
                                      const std::optional<BrowserFrame>& liveFrame,
                                      const MessageList& messages,
                                      const std::optional<TaskSnapshot>& snapshot,
                                      bool stopped = false, bool stopping = false);
// The last message after the run's request whose card is a payment card.
std::optional<Message> runPaymentCard(const QList<Message>& messages);
std::optional<Message> runPaymentCard(const MessageList& messages);
// That message while its card is still pending: the payment the user may still make.
std::optional<Message> pendingRunPaymentCard(const QList<Message>& messages);
std::optional<Message> pendingRunPaymentCard(const MessageList& messages);

#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <optional>

#include "core/di/provider_container.h"
#include "core/utils/lifetime_guard.h"
#include "records/media_ref.h"
#include "records/message.h"

// The first message of a conversation that does not exist yet, or none.
struct NewChatState {
  std::optional<Message> message;
  bool operator==(const NewChatState&) const = default;
};

// Starts a conversation with its first message: shows the message at once, posts it to the
// service, hands the new conversation and the stored message to the thread that opens next and
// puts the conversation into the list. A first message that fails stays, marked failed, for a
// retry. Callers open the thread of the id they get; none means nothing was started.
class NewChatNotifier final : public Notifier<NewChatState> {
  Q_OBJECT
 public:
  explicit NewChatNotifier(Ref& ref);

  // The trimmed text; none at once for a blank one. The pill that suggested the text goes along.
  QCoro::Task<std::optional<QString>> start(QString text, QList<MediaRef> media = {},
                                            std::optional<QString> pillId = std::nullopt);
  // Shows a message being transcribed, then posts the transcript. None when nothing was heard,
  // or when a fresh start or a clear came first. A failed transcript leaves the state empty and
  // is passed on.
  QCoro::Task<std::optional<QString>> startVoice(QCoro::Task<std::optional<QString>> transcript);
  // Posts a failed first message again, with the same client id and pill; none otherwise.
  QCoro::Task<std::optional<QString>> retry();
  void clear();

  const std::optional<QString>& pillId() const { return pillId_; }
  // Whether a first message is on its way (sending or transcribing).
  bool busy() const;

 private:
  QCoro::Task<std::optional<QString>> deliver(Message message);

  Ref& ref_;
  std::optional<QString> pillId_;
  LifetimeGuard lifetime_;
};

// Lives while a screen watches it: leaving home forgets the first message and its pill.
extern const NotifierProvider<NewChatNotifier> newChatProvider;

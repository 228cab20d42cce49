#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

#include "features/conversations/domain/message.h"

// What a sign-in question asks for.
enum class SignInAsk { code, password, phone };

// The sign-in a pending task question asks for, or none when it is no sign-in question.
std::optional<SignInAsk> signInAskOf(const MessageCard& card);
// The thread's newest task card, when it is a sign-in question (messages oldest first).
std::optional<Message> pendingSignIn(const QList<Message>& messages);
// Whether the newest task card is a pending question that is not a sign-in.
bool pendingOtherQuestion(const QList<Message>& messages);
// Whether any card of the thread is about that task.
bool taskAskedInChat(const QList<Message>& messages, const QString& taskId);

// Which sign-in sheets may open: one per conversation at a time, and never twice for the same
// question or task in a run of the application.
class SignInSheetGate {
 public:
  // The one gate of the process.
  static SignInSheetGate& process();

  // Whether a sheet for that question (or, for an early sheet, that task) may open now; when it
  // may, the key is taken and the conversation marked showing.
  bool open(const QString& conversationId, const QString& key, bool threadOnTop);
  void closed(const QString& conversationId) { showing_.remove(conversationId); }
  bool showing(const QString& conversationId) const { return showing_.contains(conversationId); }

 private:
  QSet<QString> showing_;
  QSet<QString> opened_;
};

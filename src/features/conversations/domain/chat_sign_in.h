#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

#include "features/apps/domain/browser_app.h"
#include "records/browser_task.h"
#include "records/message.h"
#include "records/message_list.h"

// What a sign-in question asks for.
enum class SignInAsk { code, password, phone };

// The sign-in a pending task question asks for, or none when it is no sign-in question.
std::optional<SignInAsk> signInAskOf(const MessageCard& card);
// The thread's newest task card, when it is a sign-in question (messages oldest first).
std::optional<Message> pendingSignIn(const QList<Message>& messages);
std::optional<Message> pendingSignIn(const MessageList& messages);
// Whether the newest task card is a pending question that is not a sign-in.
bool pendingOtherQuestion(const QList<Message>& messages);
bool pendingOtherQuestion(const MessageList& messages);
// Whether any card of the thread is about that task.
bool taskAskedInChat(const QList<Message>& messages, const QString& taskId);
bool taskAskedInChat(const MessageList& messages, const QString& taskId);

// The thread's page: the live frame's link when set, else the newest step's, else the task's
// final link.
std::optional<QString> signInPageOf(const std::optional<QString>& frameUrl,
                                    const std::optional<TaskSnapshot>& snapshot);

// The browser app a task must sign in to before it goes on, or none when it must not be
// interrupted: no saved sign-ins known, the task keeps its own sign-in, the thread already asked
// about it, it is neither queued nor running, 4 or more steps were taken, its start link (else
// the page) is no sign-in-first app, a saved sign-in for the app exists, or the account has a
// known number and the app signs in by phone only.
std::optional<BrowserApp> appToConnectFirst(const QList<BrowserApp>& apps, const BrowserTask& task,
                                            bool askedInChat, const std::optional<QString>& page,
                                            bool knownPhone,
                                            const std::optional<QList<SavedSignIn>>& saved,
                                            qint64 stepsTaken);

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

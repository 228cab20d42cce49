#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "core/di/provider_container.h"
#include "features/apps/domain/browser_app.h"
#include "features/conversations/domain/chat_sign_in.h"

class ChatSignInFlow;
class QLineEdit;
class QVBoxLayout;

// The in-chat sign-in sheet's content: the site's header, then the field the question asks for
// (a mobile number, a code or a password), the ways to sign in on an early sheet, or a note of
// what the assistant does meanwhile, and the promise at the foot. What is typed goes to the
// thread's card answer or the task's sign-in and nowhere else; the fields go with the sheet.
class ChatSignInSheet final : public QWidget {
  Q_OBJECT
 public:
  ChatSignInSheet(ProviderContainer& container, BrowserApp app, QString conversationId,
                  std::optional<QString> messageId, QWidget* parent = nullptr);
  ~ChatSignInSheet() override;

  ChatSignInFlow* flow() const { return flow_; }
  bool early() const { return !messageId_; }

 signals:
  // The sheet is done with: after the final answer, or by the early-sheet rules.
  void closeRequested();

 private:
  // The message the sheet answers now: its own question, or the thread's sign-in question.
  std::optional<Message> message() const;
  void render();
  void onThread();
  void onTask();
  void checkEarlyClose();
  void send(SignInAsk ask);
  void addAskBlock(QVBoxLayout* column, SignInAsk ask, const std::optional<Message>& message);
  void addNote(QVBoxLayout* column, const QString& text, bool done);
  bool fieldsEmpty() const;

  ProviderContainer& container_;
  BrowserApp app_;
  QString conversationId_;
  std::optional<QString> messageId_;
  ChatSignInFlow* flow_;
  QVBoxLayout* column_;
  QWidget* body_ = nullptr;
  QString shape_;
  QPointer<QLineEdit> field_;
  QPointer<QLineEdit> account_;
  std::optional<QString> signInMessageId_;
  std::vector<Subscription> subscriptions_;
};

// Watches a thread and opens the sign-in sheet over it: for a pending sign-in question on a site
// the app knows, or early, when a task has just started on a site that must be signed in to
// first. One sheet per conversation at a time, and never twice for the same question or task.
class ChatSignInListener final : public QObject {
  Q_OBJECT
 public:
  // `onTop`: the thread's screen is the current route, with nothing over it.
  ChatSignInListener(ProviderContainer& container, QString conversationId, QWidget* host,
                     std::function<bool()> onTop);

  // Runs the check: called whenever the thread, its task or its live frame changed, and by itself
  // when the saved sign-ins or the account record change.
  void check();
  // The sheet opened last, while it is open.
  ChatSignInSheet* sheet() const { return sheet_; }

 private:
  void open(const BrowserApp& app, std::optional<QString> messageId);

  ProviderContainer& container_;
  QString conversationId_;
  QPointer<QWidget> host_;
  std::function<bool()> onTop_;
  QPointer<ChatSignInSheet> sheet_;
  bool taskEnded_ = false;
};

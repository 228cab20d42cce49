#pragma once

#include <QWidget>

#include "features/conversations/composer/thread_composer.h"

class CallModeNotifier;
class CallQuestion;
class WorkspaceProgressRow;

// A voice message in call mode: once transcribed it becomes a call request (and is recorded as
// one); nothing made out stays nothing and records nothing.
QCoro::Task<std::optional<QString>> callRequestOf(QCoro::Task<std::optional<QString>> transcript,
                                                  std::shared_ptr<CallModeNotifier> callMode);

// What a thread gives its composer.
struct ChatCallOptions {
  QString conversationId;  // also the call-mode scope
  bool callAllowed = false;
  QString hint;  // outside call mode
  std::optional<QString> idleLine;
  // As the composer's options say.
  bool attachments = false;
  bool voiceMessages = false;
  std::shared_ptr<ComposerFocus> focus;
};

// The composer of a thread, with call mode: while it is on (and the thread allows calls), the
// assistant's question stands above the field and the next message, typed or spoken, asks the
// assistant to place a call; one send ends call mode.
class ChatCallComposer final : public QWidget {
  Q_OBJECT
 public:
  static constexpr auto kCallHint = "Who to call and what to say…";

  ChatCallComposer(ProviderContainer& container, ChatCallOptions options,
                   QWidget* parent = nullptr);

  // What the thread may change while the composer stands (the text stays).
  void setCallAllowed(bool allowed);
  void setHint(const QString& hint);
  void setIdleLine(std::optional<QString> line);

  bool inCall() const { return inCall_; }
  ThreadComposer* composer() const { return composer_; }
  // Shown only in call mode.
  CallQuestion* question() const { return question_; }
  WorkspaceProgressRow* workspaceRow() const { return workspace_; }

 signals:
  void sent(const QString& text, const QList<MediaRef>& media);
  void voiceSent(PendingTranscript transcript);

 private:
  void rebuild();
  void send(const QString& text, const QList<MediaRef>& media);
  void sendVoice(PendingTranscript transcript);
  // In call mode: records the request, leaves call mode and rewrites the text.
  QString asCallRequest(const QString& text);

  ProviderContainer& container_;
  ChatCallOptions options_;
  bool inCall_ = false;  // as of the last build
  WorkspaceProgressRow* workspace_;
  CallQuestion* question_;
  ThreadComposer* composer_;
  Subscription callMode_;
};

/*
 * Puts call mode around a ThreadComposer, with the workspace row and the assistant's question
 * stacked above it. The call-mode provider, keyed by the conversation id, holds the on/off state;
 * a change to it or to the thread's permission leads to rebuild(), which keeps the outcome in
 * inCall_. Typed and spoken messages pass through here on their way up: outside call mode they go
 * on unchanged, in call mode they become call requests and the mode is ended.
 */
#include "features/conversations/composer/chat_call_composer.h"

#include <QVBoxLayout>

#include "features/calls/domain/call_request.h"
#include "features/calls/parts/call_question.h"
#include "features/calls/presentation/providers/call_mode_provider.h"
#include "features/workspace/presentation/widgets/workspace_progress_row.h"

namespace {

constexpr int kQuestionInset = 16;

}  // namespace

// Both parameters are taken by value, so the transcript and the notifier live in the coroutine's
// frame while it waits, even if the composer is gone by then.
QCoro::Task<std::optional<QString>> callRequestOf(QCoro::Task<std::optional<QString>> transcript,
                                                  std::shared_ptr<CallModeNotifier> callMode) {
  const std::optional<QString> words = co_await std::move(transcript);
  if (!words) co_return std::nullopt;
  // True marks the spoken path; asCallRequest() passes false for typed text.
  callMode->requested(true);
  co_return callRequest(*words);
}

ChatCallComposer::ChatCallComposer(ProviderContainer& container, ChatCallOptions options,
                                   QWidget* parent)
    : QWidget(parent), container_(container), options_(std::move(options)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  workspace_ = new WorkspaceProgressRow(container_, options_.conversationId, this);
  column->addWidget(workspace_);
  question_ = new CallQuestion(this);
  auto* questionRow = new QVBoxLayout;
  questionRow->setContentsMargins(kQuestionInset, 0, kQuestionInset, 0);
  questionRow->addWidget(question_);
  column->addLayout(questionRow);

  ComposerOptions composer;
  composer.attachments = options_.attachments;
  composer.voiceMessages = options_.voiceMessages;
  composer.conversationId = options_.conversationId;
  composer.hint = options_.hint;
  composer.idleLine = options_.idleLine;
  composer.focus = options_.focus;
  composer_ = new ThreadComposer(container_, std::move(composer), this);
  column->addWidget(composer_);
  connect(composer_, &ThreadComposer::sent, this, &ChatCallComposer::send);
  connect(composer_, &ThreadComposer::voiceSent, this, &ChatCallComposer::sendVoice);
  connect(composer_, &ThreadComposer::callToggled, this,
          [this] { container_.read(callModeProvider(options_.conversationId))->toggle(); });

  // Subscribed only once question_ and composer_ exist, since rebuild() touches both.
  callMode_ = container_.listen(callModeProvider(options_.conversationId),
                                [this](const bool&) { rebuild(); });
  rebuild();
}

void ChatCallComposer::setCallAllowed(bool allowed) {
  options_.callAllowed = allowed;
  rebuild();
}

void ChatCallComposer::setHint(const QString& hint) {
  options_.hint = hint;
  rebuild();
}

void ChatCallComposer::setIdleLine(std::optional<QString> line) {
  // Copied into the options first, because the next line moves the value away.
  options_.idleLine = line;
  composer_->setIdleLine(std::move(line));
}

void ChatCallComposer::rebuild() {
  const bool on = container_.readState(callModeProvider(options_.conversationId));
  // The provider may stay on while the thread forbids calls; messages then go out as plain text.
  inCall_ = on && options_.callAllowed;
  question_->setVisible(inCall_);
  composer_->setHint(inCall_ ? QString::fromUtf8(kCallHint) : options_.hint);
  composer_->setCallButton(options_.callAllowed);
  updateGeometry();
}

QString ChatCallComposer::asCallRequest(const QString& text) {
  if (!inCall_) return text;
  auto callMode = container_.read(callModeProvider(options_.conversationId));
  callMode->requested(false);
  callMode->end();
  return callRequest(text);
}

void ChatCallComposer::send(const QString& text, const QList<MediaRef>& media) {
  // Rewritten before the signal goes out, so call mode has already ended when the receivers run.
  const QString message = asCallRequest(text);
  emit sent(message, media);
}

void ChatCallComposer::sendVoice(PendingTranscript transcript) {
  if (!inCall_) {
    emit voiceSent(std::move(transcript));
    return;
  }
  // Call mode ends as soon as the recording stops, before the words are known.
  auto callMode = container_.read(callModeProvider(options_.conversationId));
  callMode->end();
  // Receivers get the same type in both modes; the request is recorded later, inside the wrapping
  // task.
  emit voiceSent(std::make_shared<QCoro::Task<std::optional<QString>>>(
      callRequestOf(std::move(*transcript), std::move(callMode))));
}

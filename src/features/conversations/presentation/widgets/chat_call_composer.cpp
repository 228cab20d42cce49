/*
 * Stacks a progress row, a call question and a thread composer, and rewrites what the user sends
 * into a call request while call mode is on. The mode lives in a provider keyed by conversation; a
 * listener and the setters for permission and hint lead to rebuild, which caches the effective
 * state in inCall_. Each send path reads that flag, ends the mode, then passes the message to the
 * owner's callbacks.
 */
#include "features/conversations/presentation/widgets/chat_call_composer.h"

#include <QVBoxLayout>

#include "features/calls/domain/call_request.h"
#include "features/calls/presentation/providers/call_mode_provider.h"
#include "features/calls/presentation/widgets/call_question.h"
#include "features/workspace/presentation/widgets/workspace_progress_row.h"

namespace {

constexpr int kQuestionInset = 16;

// A voice message in call mode: once transcribed it becomes a call request; nothing made out
// stays nothing and records nothing.
QCoro::Task<std::optional<QString>> callRequestOf(QCoro::Task<std::optional<QString>> transcript,
                                                  std::shared_ptr<CallModeNotifier> callMode) {
  // The coroutine holds its own share of the notifier and touches no widget, so it can finish
  // after the composer is gone.
  const std::optional<QString> words = co_await std::move(transcript);
  if (!words) co_return std::nullopt;
  callMode->requested(true);
  co_return callRequest(*words);
}

}  // namespace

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
  composer.onSend = [this](const QString& text) { sendText(text); };
  // The handler is installed only when the owner supplied one, which is why sendVoice calls
  // onVoice without testing it.
  if (options_.onVoice)
    composer.onVoice = [this](QCoro::Task<std::optional<QString>> transcript) {
      sendVoice(std::move(transcript));
    };
  if (options_.onSendWithMedia)
    composer.onSendWithMedia = [this](const QString& text, const QList<MediaRef>& media) {
      sendWithMedia(text, media);
    };
  composer.conversationId = options_.conversationId;
  composer.hint = options_.hint;
  composer.idleLine = options_.idleLine;
  composer.focus = options_.focus;
  composer_ = new ThreadComposer(container_, std::move(composer), this);
  column->addWidget(composer_);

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
  options_.idleLine = line;
  composer_->setIdleLine(std::move(line));
}

void ChatCallComposer::rebuild() {
  const bool on = container_.readState(callModeProvider(options_.conversationId));
  // Both conditions must hold: with the mode on but calls disallowed, inCall_ is false, the
  // question hides, the ordinary hint returns and text goes out unchanged.
  inCall_ = on && options_.callAllowed;
  question_->setVisible(inCall_);
  composer_->setHint(inCall_ ? QString::fromUtf8(kCallHint) : options_.hint);
  if (options_.callAllowed) {
    composer_->setCallToggle(
        [this] { container_.read(callModeProvider(options_.conversationId))->toggle(); });
  } else {
    // An empty function replaces the earlier toggle, so a callback set while calls were allowed
    // does not linger.
    composer_->setCallToggle({});
  }
  updateGeometry();
}

// Outside a call the text comes back untouched. In a call this also has a side effect, ending the
// mode, so call it once per message; the next message is ordinary unless the mode is turned on
// again.
QString ChatCallComposer::asCallRequest(const QString& text) {
  if (!inCall_) return text;
  auto callMode = container_.read(callModeProvider(options_.conversationId));
  // False marks a typed request, with or without media; the voice path passes true.
  callMode->requested(false);
  callMode->end();
  return callRequest(text);
}

void ChatCallComposer::sendText(const QString& text) {
  const QString message = asCallRequest(text);
  if (options_.onSend) options_.onSend(message);
}

void ChatCallComposer::sendWithMedia(const QString& text, const QList<MediaRef>& media) {
  const QString message = asCallRequest(text);
  if (options_.onSendWithMedia) options_.onSendWithMedia(message, media);
}

void ChatCallComposer::sendVoice(QCoro::Task<std::optional<QString>> transcript) {
  if (!inCall_) {
    options_.onVoice(std::move(transcript));
    return;
  }
  // Call mode ends as soon as the recording stops, before the words are known.
  auto callMode = container_.read(callModeProvider(options_.conversationId));
  callMode->end();
  // The owner receives a task in place of the words, so the request is recorded only once a
  // transcript arrives, after the mode has already ended.
  options_.onVoice(callRequestOf(std::move(transcript), std::move(callMode)));
}

/*
 * Runs the button beside a text field, choosing between microphone, send and stop from the field's
 * text, the shared dictation state and two flags, asking_ and owner_. Text edits, option changes
 * and dictation changes lead to redraw, and a tap acts on the face worked out at that moment. The
 * microphone path asks for consent and then starts the dictation; the stop path waits for the
 * words, appends them to the field and calls onSend. The widget may be destroyed during either
 * wait, so both check a QPointer to it before touching members.
 */
#include "features/dictation/presentation/widgets/mic_or_send.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "core/errors/detach.h"
#include "core/widgets/brivo_toast.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/dictation/presentation/providers/dictation_provider.h"
#include "features/dictation/presentation/widgets/composer_action_button.h"

namespace {

// The arguments are taken by value so that they live in the coroutine's own frame: the sheet stays
// alive for as long as the question is open.
QCoro::Task<bool> askOver(QPointer<QWidget> over, std::shared_ptr<AiConsentSheet> sheet) {
  if (!over) co_return false;
  co_return co_await sheet->ask(over);
}

// A null field or another widget type gives an empty string, which face() counts as too short for
// any minLength above zero.
QString fieldText(const QWidget* field) {
  if (const auto* plain = qobject_cast<const QPlainTextEdit*>(field)) return plain->toPlainText();
  if (const auto* rich = qobject_cast<const QTextEdit*>(field)) return rich->toPlainText();
  if (const auto* line = qobject_cast<const QLineEdit*>(field)) return line->text();
  return QString();
}

// Replacing the text of the two multi-line editors puts their cursor at the start, so it is moved
// to the end; QLineEdit does that by itself.
void setFieldText(QWidget* field, const QString& text) {
  if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) {
    plain->setPlainText(text);
    plain->moveCursor(QTextCursor::End);
  } else if (auto* rich = qobject_cast<QTextEdit*>(field)) {
    rich->setPlainText(text);
    rich->moveCursor(QTextCursor::End);
  } else if (auto* line = qobject_cast<QLineEdit*>(field)) {
    line->setText(text);
  }
}

}  // namespace

QCoro::Task<bool> consentToDictation(ProviderContainer& container, QPointer<QWidget> over) {
  // Everything is read from the container before the first wait, so the reference is not used
  // after it.
  const auto gate = container.read(aiConsentGateProvider);
  const auto sheet = container.read(aiConsentSheetProvider);
  const auto dictation = container.read(dictationProvider);
  const QString scope =
      container.readState(currentUidProvider).value_or(QStringLiteral("signed-out"));
  // A plain lambda that returns askOver's task, not a coroutine itself: a coroutine lambda would
  // read its captures from the lambda object, which may be gone when it resumes.
  const AiConsentGate::Ask ask = [over, sheet] { return askOver(over, sheet); };
  const bool agreed = co_await gate->ensure(scope, ask);
  if (!over) co_return false;
  if (!agreed) dictation->say(QString::fromUtf8(kDictationDeclined));
  co_return agreed;
}

MicOrSend::MicOrSend(ProviderContainer& container, QWidget* field, MicOrSendOptions options,
                     QWidget* parent)
    : QWidget(parent), container_(container), options_(std::move(options)) {
  setAttribute(Qt::WA_TranslucentBackground);
  dictation_ = container_.read(dictationProvider);
  auto* box = new QHBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  button_ = new ComposerActionButton(
      ComposerAction::mic, [this] { tap(); }, options_.enabled, false, this);
  button_->setKeys(options_.micKey, options_.sendKey);
  box->addWidget(button_);
  setFixedSize(button_->sizeHint());
  // Taken before listening, so that a notice already in the state is not shown as a new one.
  lastNotice_ = dictation_->state().notice;
  dictationSub_ = container_.listen(
      dictationProvider, [this](const DictationState& state) { dictationChanged(state); });
  auto lifecycle = container_.read(appLifecycleProvider);
  connect(lifecycle.get(), &AppLifecycle::stateChanged, this,
          [this](AppLifecycleState state) { lifecycleChanged(state); });
  // Last, because it calls redraw, which needs both button_ and dictation_.
  setField(field);
}

MicOrSend::~MicOrSend() {
  if (owner_ && dictation_->isActive()) {
    // A recording must not run on without its control; cancelled once this button is gone.
    auto dictation = dictation_;
    // The lambda holds its own shared pointer and is queued on qApp, so neither the call nor the
    // notifier depends on this widget, which is being destroyed.
    QMetaObject::invokeMethod(
        qApp, [dictation] { detach(dictation->cancel(true), "mic or send: quiet cancel"); },
        Qt::QueuedConnection);
  }
}

// The old connection is dropped first, or edits in the former field would go on redrawing this
// button. A null field is allowed and reads as empty.
void MicOrSend::setField(QWidget* field) {
  if (fieldSub_) disconnect(fieldSub_);
  field_ = field;
  if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
    fieldSub_ = connect(plain, &QPlainTextEdit::textChanged, this, [this] { redraw(); });
  else if (auto* rich = qobject_cast<QTextEdit*>(field))
    fieldSub_ = connect(rich, &QTextEdit::textChanged, this, [this] { redraw(); });
  else if (auto* line = qobject_cast<QLineEdit*>(field))
    fieldSub_ = connect(line, &QLineEdit::textChanged, this, [this] { redraw(); });
  redraw();
}

void MicOrSend::setEnabledFlag(bool enabled) {
  options_.enabled = enabled;
  redraw();
}

void MicOrSend::setBusy(bool busy) {
  options_.busy = busy;
  redraw();
}

// The order matters: this button's own recording or transcription wins over the text, so a full
// field still shows stop. A dictation started elsewhere leaves the normal face. With minLength 3,
// " ab " trims to two characters and shows the microphone.
MicOrSend::Face MicOrSend::face() const {
  const DictationPhase phase = dictation_->state().phase;
  if (owner_ && (phase == DictationPhase::recording || phase == DictationPhase::transcribing))
    return Face::stop;
  const bool tooShort = fieldText(field_).trimmed().size() < options_.minLength;
  if (tooShort || asking_ || (owner_ && phase == DictationPhase::starting)) return Face::mic;
  return Face::send;
}

// Nothing observes asking_, owner_ or the options, so whoever changes one of them must call this
// afterwards.
void MicOrSend::redraw() {
  const DictationPhase phase = dictation_->state().phase;
  switch (face()) {
    case Face::stop:
      // While transcribing, the stop face stays but is drawn disabled, as the recording has
      // already ended.
      button_->setLook(ComposerAction::send, phase == DictationPhase::recording, false);
      break;
    case Face::mic:
      button_->setLook(ComposerAction::mic, options_.enabled && !options_.busy,
                       asking_ || (owner_ && phase == DictationPhase::starting));
      break;
    case Face::send:
      button_->setLook(ComposerAction::send, options_.enabled, options_.busy);
      break;
  }
}

void MicOrSend::tap() {
  switch (face()) {
    case Face::stop:
      detach(stop(), "mic or send: stop");
      break;
    case Face::mic:
      detach(tapMic(), "mic or send: mic");
      break;
    case Face::send:
      // A send on its way is not sent again.
      if (options_.onSend && !options_.busy) options_.onSend();
      break;
  }
}

QCoro::Task<> MicOrSend::tapMic() {
  if (!options_.enabled || options_.busy || asking_ ||
      dictation_->state().phase != DictationPhase::idle)
    co_return;
  // Set before the first wait, so that a second tap during the consent question is turned away by
  // the check above.
  asking_ = true;
  redraw();
  QPointer<MicOrSend> self(this);
  const auto dictation = dictation_;
  try {
    const bool agreed = co_await consentToDictation(container_, QPointer<QWidget>(this));
    if (agreed && self) {
      // Claimed before start() is awaited, so that state changes arriving meanwhile count as this
      // button's own; given back when the start reports false.
      owner_ = true;
      const bool started = co_await dictation->start();
      if (self && !started) owner_ = false;
    }
  } catch (...) {
    // Undo, then hand the failure on whole.
    if (self) {
      self->asking_ = false;
      self->owner_ = false;
      self->redraw();
    }
    throw;
  }
  if (!self) co_return;
  asking_ = false;
  redraw();
}

QCoro::Task<> MicOrSend::stop() {
  QPointer<MicOrSend> self(this);
  const auto dictation = dictation_;
  const std::optional<QString> words = co_await dictation->finish();
  if (!self) co_return;
  owner_ = false;
  redraw();
  // No words means nothing to append or send, and the field may have been deleted during the wait.
  if (!words || !field_) co_return;
  QString text = fieldText(field_);
  while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
  // Trailing space is cut so that exactly one blank joins the parts: "buy milk  " and "today"
  // become "buy milk today". An empty field takes the words alone.
  setFieldText(field_, text.isEmpty() ? *words : text + QLatin1Char(' ') + *words);
  if (options_.onSend) options_.onSend();
}

// A notice counts as fresh only when it differs from the last one seen, so repeated updates
// carrying the same text give one toast. The last notice is stored even when no toast is shown,
// and a cleared notice resets it, so the same text can be shown again later.
void MicOrSend::dictationChanged(const DictationState& state) {
  const std::optional<QString> notice = state.notice;
  const bool fresh = notice && notice != lastNotice_;
  lastNotice_ = notice;
  if (fresh && owner_ && isVisible()) BrivoToast::error(this, *notice);
  redraw();
}

// Leaving the app during this button's recording ends it as a tap on stop would, including the
// send. A start still under way is cancelled, and a transcription is left to finish.
void MicOrSend::lifecycleChanged(AppLifecycleState state) {
  if (!owner_) return;
  if (state != AppLifecycleState::hidden && state != AppLifecycleState::paused) return;
  const DictationPhase phase = dictation_->state().phase;
  if (phase == DictationPhase::recording)
    detach(stop(), "mic or send: stop on leaving");
  else if (phase == DictationPhase::starting)
    detach(dictation_->cancel(true), "mic or send: quiet cancel");
}

/*
 * Runs the message composer of a thread: a growing text field with attachments, dictation and an
 * optional call button. The constructor builds the widgets once; rebuild() then derives what is
 * visible, how the buttons look and what the state line says from the dictation phase, the text,
 * the drafts and the options. A tap on the action button sends the text, starts dictation after
 * consent or ends a recording, and messages leave through sent or voiceSent. Work that waits runs
 * in coroutines passed to detach(), which hold a QPointer to notice that the composer has been
 * deleted meanwhile.
 */
#include "features/conversations/composer/thread_composer.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QTextBlock>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/design_context.h"
#include "core/design/page_margin.h"
#include "core/design/pills.h"
#include "core/design/shadows.h"
#include "core/errors/detach.h"
#include "core/widgets/brivo_toast.h"
#include "features/conversations/composer/composer_parts.h"
#include "features/conversations/presentation/providers/conversations_providers.h"
#include "features/dictation/presentation/providers/dictation_provider.h"
#include "features/dictation/presentation/widgets/mic_or_send.h"
#include "features/dictation/presentation/widgets/recording_pill.h"
#include "features/media/presentation/widgets/attachment_chips.h"

namespace {

constexpr qreal kFieldFont = 15;
// Room above and below the text, so one line sits level with the buttons.
constexpr int kFieldPadY = 8;
constexpr int kPanelRadius = 24;
constexpr int kPanelPad = 8;
constexpr int kRowGap = 6;
constexpr int kLineGap = 8;
constexpr int kSideMargin = kPageMargin;
constexpr int kBottomMargin = 12;
// The gradient behind the composer reaches the page colour this far down.
constexpr qreal kGradientSolidAt = 0.45;

}  // namespace

// The text field: grows from one to five lines with its content.
class ComposerField final : public QPlainTextEdit {
 public:
  explicit ComposerField(ThreadComposer* composer) : QPlainTextEdit(composer), composer_(composer) {
    setObjectName(QStringLiteral("composer-field"));
    // Tab moves on to the next control instead of typing a tab character.
    setTabChangesFocus(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Connected to the document, so typing, pasting and setText() alike adjust the height.
    connect(document(), &QTextDocument::contentsChanged, this, &ComposerField::syncHeight);
    setViewportMargins(0, kFieldPadY, 0, kFieldPadY);
  }

  // Counts lines as shown, wrapping included: a paragraph wrapped over three lines and a short one
  // make 4. A block that has not been laid out yet has no lines and counts as one.
  int lineCount() const {
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
      const QTextLayout* layout = block.layout();
      lines += layout && layout->lineCount() > 0 ? layout->lineCount() : 1;
    }
    return qMax(1, lines);
  }

  // The composer is going: its field outlives it only while Qt deletes the children.
  void leave() { composer_ = nullptr; }

  // Fixes the height to the line count, e.g. three lines with a spacing of 18 give 3 * 18 + 16 =
  // 70. Past kMaxLines the height stops growing and the scroll bar may appear.
  void syncHeight() {
    const int lines = qBound(1, lineCount(), ThreadComposer::kMaxLines);
    const int height = lines * fontMetrics().lineSpacing() + 2 * kFieldPadY;
    // setFixedHeight() can cause another resizeEvent(), which calls back here; an unchanged height
    // ends that circle. The second test catches a field that has the right height by chance but is
    // not fixed to it yet.
    if (height != this->height() || minimumHeight() != height) setFixedHeight(height);
    setVerticalScrollBarPolicy(lineCount() > ThreadComposer::kMaxLines ? Qt::ScrollBarAsNeeded
                                                                       : Qt::ScrollBarAlwaysOff);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QPlainTextEdit::resizeEvent(event);
    // A new width wraps the text differently, so the line count can change without an edit.
    syncHeight();
  }
  void focusInEvent(QFocusEvent* event) override {
    QPlainTextEdit::focusInEvent(event);
    if (composer_) composer_->fieldFocusChanged(true);
  }
  void focusOutEvent(QFocusEvent* event) override {
    QPlainTextEdit::focusOutEvent(event);
    if (composer_) composer_->fieldFocusChanged(false);
  }

 private:
  // Null after leave(); the focus handlers test it before calling.
  ThreadComposer* composer_;
};

// The raised card that holds the chips and the input row; a press anywhere on it counts as a
// press in the field. Its shadow is painted by the composer behind it, not through a graphics
// effect: the mic button's orb draws its halo through one, and Qt cannot draw an effect inside
// another one's on screen (the inner widget is then not painted at all).
class ComposerPanel final : public QWidget {
 public:
  ComposerPanel(QWidget* field, QWidget* parent) : QWidget(parent), field_(field) {
    setObjectName(QStringLiteral("composer-panel"));
    setAttribute(Qt::WA_TranslucentBackground);
  }

  // Paints the panel's shadows in its parent's coordinates.
  void paintShadow(QPainter& painter) const {
    paintBoxShadows(painter, QRectF(geometry()), kPanelRadius, AppPalette::of(this).shadowSmall);
  }
  // Where the shadows reach in the parent, the panel included.
  QRect shadowBounds() const {
    // Rounds outwards, so a fractional edge of the shadow still lies inside the rectangle.
    return QRectF(geometry())
        .marginsAdded(shadowExtent(AppPalette::of(this).shadowSmall))
        .toAlignedRect();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const AppPalette pal = AppPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.fillPath(roundedPath(box, kPanelRadius), pal.card);
    p.setPen(QPen(pal.hairline, 1));
    p.drawPath(roundedPath(box, kPanelRadius));
  }
  void mousePressEvent(QMouseEvent* event) override {
    // Reached by presses on the bare panel and by those a child leaves unaccepted.
    if (field_ && field_->isEnabled()) field_->setFocus(Qt::MouseFocusReason);
    event->accept();
  }
  // The shadow moves and grows with the panel, beyond what Qt repaints of the parent.
  void moveEvent(QMoveEvent* event) override {
    QWidget::moveEvent(event);
    // Only the position is old in a move, so the former rectangle pairs it with the present size;
    // resizeEvent() does the reverse.
    updateShadow(QRectF(event->oldPos(), size()));
  }
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    updateShadow(QRectF(pos(), event->oldSize()));
  }

 private:
  // Has the parent repaint both the former and the present reach of the shadow. When the panel
  // shrinks, say after a long text is sent, the old outline would otherwise stay on screen.
  void updateShadow(const QRectF& before) {
    auto* parent = parentWidget();
    if (!parent) return;
    const QMarginsF reach = shadowExtent(AppPalette::of(this).shadowSmall);
    parent->update(before.marginsAdded(reach).toAlignedRect());
    parent->update(shadowBounds());
  }

  QWidget* field_;
};

void ComposerFocus::request() {
  // With no field, or a disabled one, the request is dropped and not remembered for later.
  if (field_ && field_->isEnabled()) field_->setFocus(Qt::OtherFocusReason);
}

bool ComposerFocus::hasFocus() const { return field_ && field_->hasFocus(); }

ThreadComposer::ThreadComposer(ProviderContainer& container, ComposerOptions options,
                               QWidget* parent)
    : QWidget(parent), container_(container), options_(std::move(options)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  dictation_ = container_.read(dictationProvider);
  if (options_.attachments) {
    // Without a media provider, or without a list from it, the composer simply has no attach
    // button and no chips. That is why attachments_, attach_ and chips_ are tested for null
    // further on.
    media_ = container_.tryRead(composerMediaProvider);
    if (media_) {
      attachments_ = media_->attachments(options_.conversationId);
      if (attachments_)
        connect(attachments_.get(), &ComposerAttachments::changed, this, [this] { rebuild(); });
    }
  }

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kSideMargin, 0, kSideMargin,
                             kBottomMargin + safeAreaInsets(this).bottom());
  column->setSpacing(kLineGap);
  line_ = new ComposerAboveLine(QString(), false, this);
  column->addWidget(line_);

  field_ = new ComposerField(this);
  panel_ = new ComposerPanel(field_, this);
  column->addWidget(panel_);
  auto* inside = new QVBoxLayout(panel_);
  inside->setContentsMargins(kPanelPad, kPanelPad, kPanelPad, kPanelPad);
  inside->setSpacing(kRowGap);
  // The attachment chips stand here once they are drawn.
  chipsSlot_ = new QWidget(panel_);
  chipsSlot_->setObjectName(QStringLiteral("composer-chips"));
  chipsSlot_->hide();
  inside->addWidget(chipsSlot_);
  if (attachments_) {
    auto* chipsRow = new QVBoxLayout(chipsSlot_);
    chipsRow->setContentsMargins(0, 0, 0, 0);
    // The chip callbacks hold the list weakly, so they do not keep it alive; a tap that comes
    // after it has gone does nothing.
    const std::weak_ptr<ComposerAttachments> list = attachments_;
    chips_ = new AttachmentChips(
        [list](const QString& id) {
          if (const auto l = list.lock()) l->remove(id);
        },
        [list](const QString& id) {
          if (const auto l = list.lock()) detach(l->retry(id), "composer: retry an attachment");
        },
        chipsSlot_);
    chipsRow->addWidget(chips_);
  }
  auto* row = new QHBoxLayout;
  row->setSpacing(kRowGap);
  inside->addLayout(row);

  // Stands in for the attach button at the start of the row: rebuild() shows it when there is no
  // such button or while the recording pill is up.
  attachGap_ = new QWidget(panel_);
  attachGap_->setFixedWidth(4);
  row->addWidget(attachGap_);
  if (attachments_) {
    attach_ = new ComposerButton(ComposerButton::Kind::attach, options_.enabled, panel_);
    connect(attach_, &ComposerButton::tapped, this,
            [this] { detach(chooseAttachment(), "composer: attach"); });
    row->addWidget(attach_, 0, Qt::AlignBottom);
  }
  // The field had to exist before the panel, which sends its presses there, so it is moved into
  // the panel only now.
  field_->setParent(panel_);
  bareInputDecoration(field_, options_.hint, kFieldFont);
  row->addWidget(field_, 1, Qt::AlignVCenter);
  // Shares the row's stretch with the field; rebuild() shows exactly one of the two.
  recordingSlot_ = new QWidget(panel_);
  recordingSlot_->setObjectName(QStringLiteral("composer-recording"));
  recordingSlot_->setFixedHeight(RecordingPill::kHeight);
  recordingSlot_->hide();
  auto* pillRow = new QHBoxLayout(recordingSlot_);
  pillRow->setContentsMargins(0, 0, 0, 0);
  pill_ = new RecordingPill(
      DictationState{}, [this] { cancelRecording(); }, recordingSlot_);
  pillRow->addWidget(pill_);
  row->addWidget(recordingSlot_, 1);
  // One button serves as microphone and as send; tapAction() works out at the moment of the tap
  // what it means.
  action_ = new ComposerActionButton(
      ComposerAction::mic, [this] { tapAction(); }, true, false, panel_);
  row->addWidget(action_, 0, Qt::AlignBottom);
  call_ = new ComposerButton(ComposerButton::Kind::call, true, panel_);
  connect(call_, &ComposerButton::tapped, this, [this] {
    if (options_.callButton) emit callToggled();
  });
  row->addWidget(call_, 0, Qt::AlignBottom);

  if (options_.focus) options_.focus->field_ = field_;
  // The action button and the state line depend on whether the field is blank, so each edit goes
  // through rebuild().
  connect(field_, &QPlainTextEdit::textChanged, this, [this] { rebuild(); });

  dictationSub_ =
      container_.listen(dictationProvider, [this](const DictationState&) { rebuild(); });
  auto lifecycle = container_.read(appLifecycleProvider);
  connect(lifecycle.get(), &AppLifecycle::stateChanged, this,
          [this](AppLifecycleState state) { lifecycleChanged(state); });
  if (options_.takesPrefill) {
    prefillSub_ = container_.listen(
        composerPrefillProvider, [this](const std::optional<QString>& text) { takePrefill(text); });
    // The holder's current text is taken once the composer stands on screen.
    QPointer<ThreadComposer> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
          if (self) self->takePrefill(self->container_.readState(composerPrefillProvider));
        },
        Qt::QueuedConnection);
  }
  // Comes last, as it touches nearly all the widgets made above.
  rebuild();
}

ThreadComposer::~ThreadComposer() {
  // Still installed if the field has the focus at this point; the filter reads panel_ and field_,
  // so it goes first.
  qApp->removeEventFilter(this);
  // The field is a child and is deleted by the base class after this destructor has run. A focus
  // change or text signal from it must by then find no composer to call, hence this line and the
  // next.
  field_->leave();
  disconnect(field_, nullptr, this, nullptr);
  if (dictation_ && dictation_->isActive()) {
    // A recording must not run on without its control; cancelled once this composer is gone.
    auto dictation = dictation_;
    // Captures its own handle to the dictation and not this, with qApp as the context, because a
    // call bound to this object would be dropped with it.
    QMetaObject::invokeMethod(
        qApp, [dictation] { detach(dictation->cancel(true), "composer: quiet cancel"); },
        Qt::QueuedConnection);
  }
  if (attachments_) {
    // Cut before dispose(), so that a last change signal cannot run rebuild() on a composer being
    // destroyed.
    disconnect(attachments_.get(), nullptr, this, nullptr);
    attachments_->dispose();
  }
}

void ThreadComposer::setHint(const QString& hint) {
  options_.hint = hint;
  field_->setPlaceholderText(hint);
}

void ThreadComposer::setIdleLine(std::optional<QString> line) {
  options_.idleLine = std::move(line);
  rebuild();
}

void ThreadComposer::setComposerEnabled(bool enabled) {
  options_.enabled = enabled;
  rebuild();
}

void ThreadComposer::setCallButton(bool shown) {
  // ChatCallComposer passes this on at each of its own rebuilds, mostly unchanged, so equal values
  // stop here.
  if (shown == options_.callButton) return;
  options_.callButton = shown;
  rebuild();
}

QString ThreadComposer::text() const { return field_->toPlainText(); }

void ThreadComposer::setText(const QString& text) {
  field_->setPlainText(text);
  // Setting the text leaves the cursor at the start; typing should go on after it.
  field_->moveCursor(QTextCursor::End);
}

QPlainTextEdit* ThreadComposer::field() const { return field_; }
QWidget* ThreadComposer::panel() const { return panel_; }

DictationPhase ThreadComposer::phase() const { return dictation_->state().phase; }

// A composer without attachments has nothing to wait for and counts as ready.
bool ThreadComposer::attachmentsReady() const { return !attachments_ || attachments_->ready(); }

// Recomputes the whole look from the current state and keeps nothing from the last run, so it can
// be called after any change and in any order.
void ThreadComposer::rebuild() {
  const DictationPhase now = phase();
  const bool voice = now == DictationPhase::recording || now == DictationPhase::transcribing;
  const bool hasText = !field_->toPlainText().trimmed().isEmpty();
  const bool enabled = options_.enabled;

  // Hidden but not cleared: text typed before a recording is there again afterwards.
  field_->setVisible(!voice);
  field_->setEnabled(enabled);
  recordingSlot_->setVisible(voice);
  if (voice) pill_->setState(dictation_->state());
  // chips_ is made only together with attachments_, so this test covers both.
  if (chips_) {
    chips_->setAttachments(attachments_->items());
    chipsSlot_->setVisible(!attachments_->isEmpty());
  }
  // The first match wins. A recording shows send, and so does transcribing, though there the
  // button is off. Text with idle dictation shows send, off until the attachments are ready.
  // Everything else shows the microphone; micBusy_ keeps it there while consent is being asked,
  // even if text is typed meanwhile.
  if (voice)
    action_->setLook(ComposerAction::send, now == DictationPhase::recording, false);
  else if (hasText && now == DictationPhase::idle && !micBusy_)
    action_->setLook(ComposerAction::send, enabled && attachmentsReady(), false);
  else
    action_->setLook(ComposerAction::mic, enabled, now == DictationPhase::starting);

  if (attach_) {
    attach_->setVisible(!voice);
    attach_->setActive(enabled);
  }
  attachGap_->setVisible(!attach_ || voice);
  call_->setVisible(options_.callButton && !voice);
  call_->setActive(enabled);

  bool liveDot = false;
  const QString line = stateLine(&liveDot);
  line_->setLine(line, liveDot);
}

// The first match wins: a notice from dictation, a slow microphone start, listening, then the
// drafts, and last the idle line. Transcribing gives an empty line on purpose, so the invitation
// to tap the microphone does not show during it.
QString ThreadComposer::stateLine(bool* liveDot) const {
  const DictationState& dictation = dictation_->state();
  *liveDot = false;
  if (dictation.notice) return *dictation.notice;
  if (dictation.phase == DictationPhase::starting && dictation.slowStart)
    return QString::fromUtf8(kMicReady);
  if (dictation.phase == DictationPhase::recording) {
    *liveDot = true;
    return QString::fromUtf8(kListening);
  }
  if (dictation.phase == DictationPhase::transcribing) return QString();
  // A failure outranks an upload still running: with one draft failed and another uploading, the
  // failure is shown. The request for words comes only when neither applies and the field is
  // blank.
  if (attachments_ && !attachments_->isEmpty()) {
    for (const DraftAttachment& draft : attachments_->items())
      if (draft.status == AttachmentStatus::failed)
        return draft.error.value_or(QString::fromUtf8(kUploadFailed));
    if (attachments_->uploading()) return QString::fromUtf8(kUploading);
    if (field_->toPlainText().trimmed().isEmpty()) return QString::fromUtf8(kAddWords);
  }
  return options_.idleLine.value_or(QString::fromUtf8(kTapTheMic));
}

void ThreadComposer::tapAction() {
  const DictationPhase now = phase();
  // The phase is asked before the button's look, because during a recording the button also shows
  // send; going by the look would end in send(), which does nothing unless dictation is idle.
  if (now == DictationPhase::recording || now == DictationPhase::transcribing) {
    detach(stopAndSend(), "composer: stop and send");
  } else if (action_->action() == ComposerAction::send) {
    send();
  } else {
    detach(mic(), "composer: mic");
  }
}

void ThreadComposer::send() {
  const QString text = field_->toPlainText().trimmed();
  // All conditions are checked before anything is cleared, so a refused send leaves the text in
  // the field.
  if (text.isEmpty() || !options_.enabled || !attachmentsReady() || phase() != DictationPhase::idle)
    return;
  // Emptied before the message is delivered, so whatever a receiver puts into the field in
  // response is kept.
  field_->clear();
  rebuild();
  deliver(text);
}

// Typed text and dictated words both leave through here, together with the current drafts; without
// drafts the media list is empty.
void ThreadComposer::deliver(const QString& text) {
  const QList<MediaRef> media =
      attachments_ && !attachments_->isEmpty() ? attachments_->take() : QList<MediaRef>();
  emit sent(text, media);
}

QCoro::Task<> ThreadComposer::mic() {
  // The phase stays idle while consent is being asked, so micBusy_ is what stops a second tap from
  // asking twice.
  if (!options_.enabled || micBusy_ || phase() != DictationPhase::idle) co_return;
  micBusy_ = true;
  rebuild();
  QPointer<ThreadComposer> self(this);
  const auto dictation = dictation_;
  try {
    const bool agreed = co_await consentToDictation(container_, QPointer<QWidget>(this));
    // Checked again after the wait: a composer deleted while consent was asked must not start a
    // recording nobody could stop. A refusal skips the start and falls through to the reset below.
    if (self && agreed) co_await dictation->start();
  } catch (...) {
    // Undo, then hand the failure on whole.
    if (self) {
      self->micBusy_ = false;
      self->rebuild();
    }
    throw;
  }
  if (!self) co_return;
  micBusy_ = false;
  rebuild();
}

QCoro::Task<> ThreadComposer::stopAndSend() {
  // voiceSent carries no media, so with drafts present the recording takes the longer way below,
  // where the words and the drafts go out in one message.
  const bool noDrafts = !attachments_ || attachments_->isEmpty();
  if (options_.voiceMessages && options_.enabled && noDrafts) {
    // Dictation is idle at once and the host shows the message while it is transcribed; a take
    // too short to send comes back as nothing, and dictation says so itself.
    if (auto transcript = dictation_->release())
      emit voiceSent(std::make_shared<QCoro::Task<std::optional<QString>>>(std::move(*transcript)));
    co_return;
  }
  QPointer<ThreadComposer> self(this);
  const auto dictation = dictation_;
  const std::optional<QString> words = co_await dictation->finish();
  // Nothing made out, or the composer gone: there is nothing to send and no field to fill.
  if (!self || !words) co_return;
  // If the composer was disabled or an upload is unfinished when the words arrive, they go into
  // the field instead of being lost.
  if (options_.enabled && attachmentsReady())
    deliver(*words);
  else
    appendToField(*words);
}

// Ends a recording without sending, for when the application leaves the screen: the words wait in
// the field for the user to decide.
QCoro::Task<> ThreadComposer::stopIntoField() {
  QPointer<ThreadComposer> self(this);
  const auto dictation = dictation_;
  const std::optional<QString> words = co_await dictation->finish();
  if (!self || !words) co_return;
  appendToField(*words);
}

void ThreadComposer::appendToField(const QString& words) {
  QString text = field_->toPlainText();
  while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
  // With its trailing white space cut, the old text is joined by a single space: "Call me  " and
  // "tomorrow" give "Call me tomorrow". A blank field takes the words alone.
  setText(text.isEmpty() ? words : text + QLatin1Char(' ') + words);
  rebuild();
}

void ThreadComposer::cancelRecording() { detach(dictation_->cancel(false), "composer: cancel"); }

void ThreadComposer::lifecycleChanged(AppLifecycleState state) {
  if (state != AppLifecycleState::hidden && state != AppLifecycleState::paused) return;
  // A running recording holds words worth keeping, so it is finished into the field. One that is
  // still starting holds none and is cancelled. Transcribing is left to run its course.
  if (phase() == DictationPhase::recording)
    detach(stopIntoField(), "composer: stop into the field");
  else if (phase() == DictationPhase::starting)
    detach(dictation_->cancel(true), "composer: quiet cancel");
}

void ThreadComposer::takePrefill(const std::optional<QString>& text) {
  if (!text) return;
  // Copied before the holder is reset, since the reference may point into the very value that the
  // next line replaces.
  const QString value = *text;
  // Clearing the holder makes a prefill work once; if this change is reported back here, the check
  // at the top ends it.
  container_.read(composerPrefillProvider)->set(std::nullopt);
  setText(value);
  if (options_.focus) options_.focus->request();
}

QCoro::Task<> ThreadComposer::chooseAttachment() {
  if (!attachments_ || !media_ || !options_.enabled) co_return;
  // Giving up the focus also removes the application-wide event filter, by way of
  // fieldFocusChanged(), before the chooser opens.
  field_->clearFocus();
  QPointer<ThreadComposer> self(this);
  const auto media = media_;
  // Contacts are not offered: this platform serves no address book.
  const std::optional<AttachSource> source = co_await media->chooseSource(this, false);
  // No source means the chooser was left without a choice.
  if (!self || !source) co_return;
  co_await attach(*source);
}

QCoro::Task<> ThreadComposer::attach(AttachSource source) {
  // Tested anew, because the composer may have been disabled while the chooser was open.
  if (!attachments_ || !options_.enabled || source == AttachSource::contact) co_return;
  QPointer<ThreadComposer> self(this);
  const auto list = attachments_;
  const std::optional<QString> error = co_await list->pick(source);
  // The pick itself may outlast the composer, as list is held locally; only the message needs the
  // widget.
  if (self && error) BrivoToast::error(self, *error);
}

// Keeps the filter on the whole application only while the field has the focus, and passes the
// change on to the host's focus object.
void ThreadComposer::fieldFocusChanged(bool focused) {
  // A press outside the composer takes the focus from the field.
  if (focused)
    qApp->installEventFilter(this);
  else
    qApp->removeEventFilter(this);
  if (options_.focus) emit options_.focus->focusChanged(focused);
}

bool ThreadComposer::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
    auto* target = static_cast<QWidget*>(watched);
    // Presses in other windows, such as a dialog, are left alone, and so are those on the panel
    // and its children: tapping send does not take the focus away.
    if (target->window() == window() && target != panel_ && !panel_->isAncestorOf(target) &&
        field_->hasFocus())
      field_->clearFocus();
  }
  // The press is only observed, not consumed, so the widget under it still reacts.
  return QWidget::eventFilter(watched, event);
}

void ThreadComposer::paintEvent(QPaintEvent*) {
  // Content scrolls under the composer and fades into the page behind it.
  const QColor page = AppPalette::of(this).background;
  QColor clear = page;
  // The page colour with no opacity, so the gradient changes in opacity alone and not in hue.
  clear.setAlpha(0);
  QLinearGradient fade(0, 0, 0, height());
  fade.setColorAt(0, clear);
  // At a height of 100 the page colour is solid from y 45 down.
  fade.setColorAt(kGradientSolidAt, page);
  fade.setColorAt(1, page);
  QPainter p(this);
  p.fillRect(rect(), fade);
  // Children are painted after their parent, so the card covers the middle of the shadow and only
  // its rim remains visible.
  if (panel_->isVisible()) {
    p.setRenderHint(QPainter::Antialiasing);
    panel_->paintShadow(p);
  }
}

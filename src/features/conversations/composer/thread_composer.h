#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/di/provider_container.h"
#include "core/platform/app_lifecycle.h"
#include "features/dictation/domain/dictation_state.h"
#include "features/dictation/presentation/widgets/mic_or_send.h"
#include "features/media/presentation/composer_attachments.h"
#include "records/media_ref.h"

class AttachmentChips;
class ComposerAboveLine;
class ComposerActionButton;
class ComposerButton;
class ComposerField;
class ComposerPanel;
class DictationNotifier;
class QHBoxLayout;
class QPlainTextEdit;
class RecordingPill;

// The host's hold on a composer's field: it focuses the field (editing a message) and hears when
// the field gains or loses focus.
class ComposerFocus final : public QObject {
  Q_OBJECT
 public:
  void request();
  bool hasFocus() const;

 signals:
  void focusChanged(bool focused);

 private:
  friend class ThreadComposer;
  QPointer<QWidget> field_;
};

// A voice message's transcript to come (none when nothing could be made out): whoever sends the
// message takes the task out.
using PendingTranscript = std::shared_ptr<QCoro::Task<std::optional<QString>>>;

// What a host gives its composer. What the user sends comes out as the composer's signals, whose
// texts are trimmed and never empty.
struct ComposerOptions {
  // Where attachments are uploaded for (none on the home screen).
  std::optional<QString> conversationId;
  QString hint;
  // The state line when nothing else applies; none says "Tap the mic and talk.".
  std::optional<QString> idleLine;
  bool enabled = true;
  std::shared_ptr<ComposerFocus> focus;
  // Takes the text a card leaves in the composer prefill.
  bool takesPrefill = false;
  // The composer offers attachments, which go out with `sent`.
  bool attachments = false;
  // A voice message goes out as `voiceSent` before it is transcribed; otherwise it is transcribed
  // in place first.
  bool voiceMessages = false;
  // The call-mode button shows; a tap is `callToggled`.
  bool callButton = false;
};

// The message composer at the bottom of home and of every thread: a state line over a raised
// panel with the field, the send/mic button and the optional attach and call buttons (keys
// "composer-panel", "composer-field", "send-button", "mic-button", "composer-attach",
// "composer-call"). Enter inserts a line break; only the send button sends.
class ThreadComposer : public QWidget {
  Q_OBJECT
 public:
  static constexpr auto kTapTheMic = "Tap the mic and talk.";
  static constexpr auto kMicReady = "Getting the mic ready…";
  static constexpr auto kListening = "Listening";
  static constexpr auto kTypeInstead = kDictationDeclined;
  static constexpr auto kUploadFailed = "That file didn't upload. Tap it to try again.";
  static constexpr auto kUploading = "Uploading your file…";
  static constexpr auto kAddWords = "Add a few words to send with your file.";
  static constexpr int kMaxLines = 5;

  ThreadComposer(ProviderContainer& container, ComposerOptions options, QWidget* parent = nullptr);
  ~ThreadComposer() override;

  // What the host may change without building the composer afresh (the text stays).
  void setHint(const QString& hint);
  void setIdleLine(std::optional<QString> line);
  void setComposerEnabled(bool enabled);
  void setCallButton(bool shown);

  QString text() const;
  // Replaces the text and puts the cursor at its end.
  void setText(const QString& text);
  // The recording pill's cancel: throws the recording away, with a notice.
  void cancelRecording();

  QPlainTextEdit* field() const;
  QWidget* panel() const;
  ComposerActionButton* actionButton() const { return action_; }
  ComposerButton* attachButton() const { return attach_; }
  ComposerButton* callButton() const { return call_; }
  ComposerAboveLine* aboveLine() const { return line_; }
  // Where the recording pill stands while a voice message is recorded or transcribed.
  QWidget* recordingSlot() const { return recordingSlot_; }
  RecordingPill* recordingPill() const { return pill_; }
  AttachmentChips* chips() const { return chips_; }
  const ComposerAttachments* attachments() const { return attachments_.get(); }
  bool micBusy() const { return micBusy_; }

 signals:
  // A send: the text and what is attached to it (nothing without attachments).
  void sent(const QString& text, const QList<MediaRef>& media);
  void voiceSent(PendingTranscript transcript);
  void callToggled();

 protected:
  void paintEvent(QPaintEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class ComposerField;

  DictationPhase phase() const;
  bool attachmentsReady() const;
  void rebuild();
  QString stateLine(bool* liveDot) const;
  void tapAction();
  void send();
  void deliver(const QString& text);
  QCoro::Task<> mic();
  QCoro::Task<> stopAndSend();
  QCoro::Task<> stopIntoField();
  QCoro::Task<> chooseAttachment();
  QCoro::Task<> attach(AttachSource source);
  void appendToField(const QString& words);
  void lifecycleChanged(AppLifecycleState state);
  void takePrefill(const std::optional<QString>& text);
  void fieldFocusChanged(bool focused);

  ProviderContainer& container_;
  ComposerOptions options_;
  std::shared_ptr<DictationNotifier> dictation_;
  std::shared_ptr<ComposerMedia> media_;
  std::shared_ptr<ComposerAttachments> attachments_;
  bool micBusy_ = false;

  ComposerAboveLine* line_;
  ComposerPanel* panel_;
  QWidget* chipsSlot_;
  QWidget* attachGap_;
  ComposerButton* attach_ = nullptr;
  ComposerField* field_;
  QWidget* recordingSlot_;
  RecordingPill* pill_;
  AttachmentChips* chips_ = nullptr;
  ComposerActionButton* action_;
  ComposerButton* call_;

  Subscription dictationSub_;
  Subscription prefillSub_;
};

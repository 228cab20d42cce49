#pragma once

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/di/provider_container.h"
#include "core/platform/app_lifecycle.h"
#include "features/dictation/domain/dictation_state.h"

class ComposerActionButton;
class DictationNotifier;

// Said when the user declines dictation: the field is still there.
inline constexpr auto kDictationDeclined = "You can still type what you need";

// Runs the consent gate for the signed-in user (or "signed-out"), asking over `over` when it must
// ask; a widget gone by then counts as a no. A no said while `over` is still there becomes the
// dictation notice. True when the user agreed and `over` is still there.
QCoro::Task<bool> consentToDictation(ProviderContainer& container, QPointer<QWidget> over);

struct MicOrSendOptions {
  // Sends the field's text; also called once a dictation of this button has put its words there.
  std::function<void()> onSend;
  bool enabled = true;
  // The caller is sending: send shows progress and the microphone cannot start.
  bool busy = false;
  // Trimmed text shorter than this shows the microphone.
  int minLength = 1;
  QString micKey = QStringLiteral("mic-button");
  QString sendKey = QStringLiteral("send-button");
};

// The action button beside a text field other than the thread composer's: the microphone while
// the text is too short, send once there is enough, and during its own dictation a stop that
// appends the words to the field and sends. The field is a QPlainTextEdit, QTextEdit or
// QLineEdit; every change of its text redraws the button.
class MicOrSend final : public QWidget {
  Q_OBJECT
 public:
  MicOrSend(ProviderContainer& container, QWidget* field, MicOrSendOptions options,
            QWidget* parent = nullptr);
  ~MicOrSend() override;

  void setField(QWidget* field);
  void setEnabledFlag(bool enabled);
  void setBusy(bool busy);

  ComposerActionButton* button() const { return button_; }
  // Whether a dictation this button started is under way.
  bool ownsDictation() const { return owner_; }
  bool isAsking() const { return asking_; }

 private:
  enum class Face { mic, send, stop };
  Face face() const;
  void redraw();
  void tap();
  QCoro::Task<> tapMic();
  QCoro::Task<> stop();
  void dictationChanged(const DictationState& state);
  void lifecycleChanged(AppLifecycleState state);

  ProviderContainer& container_;
  MicOrSendOptions options_;
  QPointer<QWidget> field_;
  QMetaObject::Connection fieldSub_;
  std::shared_ptr<DictationNotifier> dictation_;
  ComposerActionButton* button_;
  bool asking_ = false;
  bool owner_ = false;
  std::optional<QString> lastNotice_;
  Subscription dictationSub_;
};

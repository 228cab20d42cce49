#pragma once

#include <QString>
#include <QWidget>

#include "core/di/provider_container.h"

class MicOrSend;
class PillButton;
class QPlainTextEdit;
class RecordingPill;
struct DictationState;

inline constexpr auto kTellBrivoHint = "My cook is Tavni, her number is…";

// The box in which the user describes a person or place in their own words: a field of one to
// four lines ("tell-brivo-field") and, beside it, the microphone until there are 3 characters and
// send after ("tell-brivo-mic", "tell-brivo-send"). Enter sends; a finished dictation appends its
// words and sends. While the application's dictation records or transcribes, its recording pill
// takes the field's place. Without a container there is no dictation: send only.
//
// Sending hands over the trimmed text (sent) when it has 3 characters or more and the box is
// enabled, and takes the focus away; the text stays until the owner changes it.
class TellBrivoBox : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kShortest = 3;  // fewer characters say nothing worth reading

  TellBrivoBox(ProviderContainer* container, const QString& hint, bool enabled,
               QWidget* parent = nullptr);
  ~TellBrivoBox() override;

  QString text() const;
  void setText(const QString& text);
  void setEnabledFlag(bool enabled);
  bool enabledFlag() const { return enabled_; }
  QPlainTextEdit* field() const { return field_; }
  // The send the box runs on Enter and from its button.
  void send();

 signals:
  void sent(const QString& text);

 protected:
  void paintEvent(QPaintEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fitField();
  void sync();
  void dictationChanged(const DictationState& state);

  ProviderContainer* container_;
  bool enabled_;
  QPlainTextEdit* field_;
  RecordingPill* pill_ = nullptr;
  MicOrSend* micOrSend_ = nullptr;
  PillButton* sendOnly_ = nullptr;
  Subscription dictationSub_;
};

#pragma once

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>
#include <optional>

#include "core/di/async_value.h"
#include "core/di/provider_container.h"
#include "features/calls/domain/phone_call.h"

class BrivoField;
class QAbstractButton;
class CallBadge;
class CallComposer;
class CallTagRow;
class InkPill;
class OutlinePill;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class StyledText;

// The live part of a running call's page: who Brivo is calling, and, while the assistant waits on
// the user, the question with a field to answer it on the call. The typed answer stays when the
// question goes; a failed answer keeps it and says why.
class CallLiveCard final : public QWidget {
  Q_OBJECT
 public:
  CallLiveCard(ProviderContainer& container, QWidget* parent = nullptr);

  void setCall(const PhoneCall& call);
  QCoro::Task<> send();

  StyledText* stateText() const { return state_; }
  StyledText* questionText() const { return question_; }
  BrivoField* answerField() const { return field_; }
  InkPill* sendButton() const { return send_; }
  bool sending() const { return sending_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void render();

  ProviderContainer& container_;
  PhoneCall call_;
  StyledText* state_;
  StyledText* question_;
  BrivoField* field_;
  InkPill* send_;
  bool sending_ = false;
};

// The delete buttons of a finished call: "Delete recording" while there is one, and "Delete
// call", each after a confirmation; both rest while one runs.
class CallDeleteButtons final : public QWidget {
  Q_OBJECT
 public:
  CallDeleteButtons(ProviderContainer& container, QWidget* parent = nullptr);

  void setCall(const PhoneCall& call);
  OutlinePill* deleteRecordingButton() const { return recording_; }
  QAbstractButton* deleteCallButton() const { return call_; }
  bool busy() const { return busy_; }

 private:
  QCoro::Task<> run(bool wholeCall);
  void render();

  ProviderContainer& container_;
  PhoneCall shown_;
  OutlinePill* recording_;
  QAbstractButton* call_;
  bool busy_ = false;
};

// The page of one call (route "/calls/:id"): who, when and how long, its state while it runs,
// the summary, the questions it left, what the assistant was asked, the recording, the
// transcript, the delete buttons, and a bar that opens the call's chat.
class CallDetailScreen final : public QWidget {
  Q_OBJECT
 public:
  CallDetailScreen(ProviderContainer& container, QString id, QWidget* parent = nullptr);

  const QString& callId() const { return id_; }
  // "loading", "error" or "call".
  QString shownBody() const;
  CallLiveCard* liveCard() const { return live_; }
  CallDeleteButtons* deleteButtons() const { return delete_; }
  CallComposer* openChat() const { return openChat_; }
  CallTagRow* tags() const { return tags_; }
  StyledText* titleText() const { return title_; }
  StyledText* metaText() const { return meta_; }
  StyledText* emptyLine() const { return emptyLine_; }
  QWidget* summaryCard() const { return summary_; }
  QWidget* transcript() const { return transcript_; }
  QWidget* recordingPlayer() const { return player_; }
  QWidget* needsAnswer() const { return needsAnswer_; }

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  void buildBody();
  void render(const AsyncValue<PhoneCall>& state);
  void renderCall(const PhoneCall& call);
  void renderTranscript(const PhoneCall& call);
  void placeComposer();

  ProviderContainer& container_;
  QString id_;
  std::optional<PhoneCall> shown_;
  QScrollArea* scroll_;
  QVBoxLayout* page_;
  QStackedLayout* bodies_;
  QWidget* body_;
  QWidget* stateView_ = nullptr;
  CallBadge* badge_ = nullptr;
  StyledText* title_ = nullptr;
  StyledText* meta_ = nullptr;
  CallTagRow* tags_ = nullptr;
  CallLiveCard* live_ = nullptr;
  QWidget* summary_ = nullptr;
  StyledText* summaryText_ = nullptr;
  QWidget* needsAnswer_ = nullptr;
  QWidget* noteBlock_ = nullptr;
  StyledText* noteText_ = nullptr;
  QWidget* recordingBlock_ = nullptr;
  QVBoxLayout* recordingColumn_ = nullptr;
  QWidget* player_ = nullptr;
  QWidget* transcriptBlock_ = nullptr;
  QWidget* transcript_ = nullptr;
  std::optional<QList<CallTurn>> drawnTranscript_;
  StyledText* emptyLine_ = nullptr;
  CallDeleteButtons* delete_ = nullptr;
  CallComposer* openChat_;
  Subscription sub_;
};

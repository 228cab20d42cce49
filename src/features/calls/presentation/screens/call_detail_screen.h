#pragma once

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>
#include <optional>

#include "core/di/async_value.h"
#include "core/di/provider_container.h"
#include "features/calls/domain/phone_call.h"
#include "features/calls/presentation/widgets/call_detail_parts.h"

class BrivoField;
class QAbstractButton;
class CallBadge;
class CallComposer;
class CallTurnView;
class CallTagRow;
class InkPill;
class OutlinePill;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class StyledText;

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
  // Shown above the transcript while it holds earlier turns than the ones drawn.
  OutlinePill* earlierTurns() const { return earlier_; }
  // A long call's transcript draws its newest turns, this many more at each ask for earlier ones.
  static constexpr int kTurnsAtOnce = 50;
  QWidget* recordingPlayer() const { return player_; }
  QWidget* needsAnswer() const { return needsAnswer_; }

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  void buildBody();
  void render(const AsyncValue<PhoneCall>& state);
  void renderCall(const PhoneCall& call);
  void renderTranscript(const PhoneCall& call);
  void showEarlierTurns();
  // A view of the turn at that place among the drawn ones, and its going.
  void addTurnView(qsizetype at, qsizetype turn);
  void dropTurnView(qsizetype at);
  void labelEarlierTurns();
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
  QList<qint64> turnTimes_;
  QString turnName_;
  qsizetype drawnFrom_ = 0;         // the first turn drawn
  QList<CallTurnView*> turnViews_;  // of the turns drawn, from drawnFrom_ on
  OutlinePill* earlier_ = nullptr;
  StyledText* emptyLine_ = nullptr;
  CallDeleteButtons* delete_ = nullptr;
  CallComposer* openChat_;
  Subscription sub_;
};

#pragma once

#include <qcoro/qcorotask.h>

#include <QWidget>

#include "core/di/provider_container.h"
#include "features/calls/domain/phone_call.h"

class BrivoField;
class InkPill;
class OutlinePill;
class QAbstractButton;
class StyledText;

// The inner padding of a call page's cards.
constexpr int kCallCardPad = 16;
// Paints a call page's card behind the widget: card fill, hairline border, radius 20.
void paintCallCard(QWidget* card);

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

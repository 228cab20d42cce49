#pragma once

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "core/di/async_value.h"
#include "core/di/provider_container.h"
#include "features/calls/domain/phone_call.h"

class CallBadge;
class IconView;
class OutlinePill;
class StyledText;

// The card a thread draws for an assistant message that reports a call's outcome (key
// "call-result"): the call the message speaks about, found in the call list by its conversation
// and time, with its state, length and summary, and a button to the call's page. While the card is
// shown the call's detail is followed, so the summary arrives here too. Without a call it says what
// the message title names and leads to All Calls.
class CallResultCard final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxWidth = 520;

  struct Message {
    QString conversationId;
    std::optional<QString> title;
    QDateTime createdAt;
    bool operator==(const Message&) const = default;
  };

  CallResultCard(ProviderContainer& container, Message message, QWidget* parent = nullptr);

  void setMessage(const Message& message);
  // The call drawn, none when the list holds none for the message.
  const std::optional<PhoneCall>& call() const { return shown_; }
  OutlinePill* openButton() const { return open_; }
  StyledText* titleText() const { return title_; }
  StyledText* stateText() const { return state_; }
  StyledText* bodyText() const { return body_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void onList(const AsyncValue<QList<PhoneCall>>& calls);
  void follow(const std::optional<QString>& callId);
  void render();
  void open();
  QRect cardRect() const;

  ProviderContainer& container_;
  Message message_;
  std::optional<PhoneCall> fromList_;
  std::optional<PhoneCall> detail_;
  std::optional<PhoneCall> shown_;
  std::optional<QString> followed_;
  Subscription list_;
  Subscription detailSub_;
  QWidget* content_;
  CallBadge* badge_;
  IconView* icon_;
  StyledText* title_;
  StyledText* state_;
  StyledText* body_;
  OutlinePill* open_;
};

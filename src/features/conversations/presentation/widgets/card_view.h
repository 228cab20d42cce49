#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "features/conversations/domain/card_look.h"
#include "features/conversations/thread/thread_row_widgets.h"
#include "records/message.h"

class Clock;
class ProviderContainer;
class QVBoxLayout;
class SendCountdown;
class SendsApi;

// What a card hands to the thread it stands in. The views never call the service: every answer
// goes up through `choose` or `signInAnswer`, which the thread turns into its one card request.
struct CardHost {
  std::function<void(const Message&, CardChoice, std::optional<QString>)> choose;
  std::function<void(const Message&, QString, bool save, std::optional<QString> username)>
      signInAnswer;
  std::function<void()> edit;
  std::function<void()> openBrowser;
  // None: the thread has no hand-back for this card.
  std::function<void(const Message&)> handBack;
  std::function<void(const MessageCard&, QString link)> connect;
  // The page the assistant's browser shows, for the browser approval reading.
  std::function<std::optional<QString>()> pageUrl;
  // The countdown's clock and calls.
  std::shared_ptr<Clock> clock;
  std::shared_ptr<SendsApi> sends;
  // Product analytics of the photo tiles: the event and its index and count.
  std::function<void(const QString&, const QList<std::pair<QString, int>>&)> track;
  // The application's dictation, behind the microphone of a free-text answer; without it such
  // an answer is typed and sent with the send box.
  ProviderContainer* container = nullptr;
};

struct CardInputs {
  Message message;
  bool busy = false;
  bool operator==(const CardInputs&) const = default;
};

// The payment cards' painter (see PaymentCardHook); empty: the generic card.
using PaymentCardPainter =
    std::function<QWidget*(const Message& message, bool busy,
                           std::function<void(const QString&)> answer, QWidget* parent)>;

// One card of a thread, drawn by the view its kind takes: the digest rows, the task question
// (or the meeting invite), the send countdown, the payment card, the browser approval or the
// generic layout. Made while its row is in view; given new inputs when its message or the
// thread's answer in flight changes. The don't-ask-again box, a multiple choice's selection and
// the vault switch are this view's own and end with it.
class CardView final : public QWidget {
  Q_OBJECT
 public:
  CardView(CardInputs inputs, CardHost host, PaymentCardPainter payments = {},
           QWidget* parent = nullptr);
  ~CardView() override;

  void setInputs(const CardInputs& inputs);
  const CardInputs& inputs() const { return inputs_; }
  CardViewKind viewKind() const { return viewKind_; }
  // The countdown's state while the card is a pending send.
  SendCountdown* countdown() const { return countdown_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void rebuild();
  void clear();
  void buildInfo(const MessageCard& card);
  void buildGeneric(const MessageCard& card);
  void buildBrowserApproval(const MessageCard& card, const struct BrowserApproval& approval);
  void buildQuestion(const MessageCard& card);
  void buildInvite(const MessageCard& card);
  void buildCountdown(const MessageCard& card);
  void renderCountdown();
  void answer(CardChoice choice, std::optional<QString> text = std::nullopt);
  void answerQuestion(const QString& text);

  CardInputs inputs_;
  CardHost host_;
  PaymentCardPainter payments_;
  CardViewKind viewKind_ = CardViewKind::generic;
  QVBoxLayout* column_;
  QWidget* box_ = nullptr;  // the card's own box; null when a painter drew the card
  // The card's look around its box: raised while pending, an accent border while it waits.
  bool raised_ = false;
  bool accent_ = false;
  // View state that outlives a redraw of the same card.
  std::optional<ApprovalActions> approval_;
  QStringList selected_;
  std::optional<bool> save_;
  bool accountError_ = false;
  QString accountText_;
  SendCountdown* countdown_ = nullptr;
};

// The thread list's card rows: a CardView over each card row in view.
class CardRowWidgets final : public ThreadRowWidgets {
 public:
  explicit CardRowWidgets(CardHost host, PaymentCardPainter payments = {})
      : host_(std::move(host)), payments_(std::move(payments)) {}
  QWidget* make(const ThreadRow& row, QWidget* parent) override;
  void update(QWidget* widget, const ThreadRow& row) override;

 private:
  CardHost host_;
  PaymentCardPainter payments_;
};

#pragma once

#include <QDateTime>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>

#include "features/browser/domain/browse_run.h"
#include "records/browser_task.h"
#include "records/payment_request.h"

class BrivoLoader;
class BrowserFrameView;
class IconView;
class InkPill;
class QVBoxLayout;
class RunClock;
class StyledText;
class TaskStateMark;
class Tappable;

// What the live task card shows; the thread and the home screen fill it from the run.
struct LiveTaskCardInputs {
  std::optional<BrowserFrame> frame;
  BrowseState state = BrowseState::working;
  std::optional<QString> title;
  std::optional<QString> narration;
  std::optional<QString> host;  // none: the host of the frame's page
  std::optional<QDateTime> requestedAt;
  std::optional<QString> ending;
  std::optional<PaymentRequest> payment;
  std::optional<std::chrono::milliseconds> elapsed;
  std::optional<QString> taskId;
  // The caller offers "Pay now" (a payment card of the run still waits).
  bool payable = false;

  // The run's fields; the payment and the pay offer are the caller's.
  static LiveTaskCardInputs fromRun(const BrowseRun& run);
  bool operator==(const LiveTaskCardInputs&) const = default;
};

struct LiveTaskCardActions {
  std::function<void()> open;
  std::function<void()> stop;
  std::function<void()> pay;
};

// The compact view of a conversation's browser run ("live-task-card"): its state and clock, the
// request, the frame (or, over at a payment without a pay action, the payment), the site, what is
// happening or how it ended, "Pay now" or the waiting line, and a footer that opens the live
// browser and stops the run. The whole card opens the live browser.
class LiveTaskCard final : public QWidget {
  Q_OBJECT
 public:
  static constexpr qsizetype kTitleMax = 140;

  explicit LiveTaskCard(LiveTaskCardInputs inputs = {}, LiveTaskCardActions actions = {},
                        QWidget* parent = nullptr);

  void setInputs(const LiveTaskCardInputs& inputs);
  void setActions(LiveTaskCardActions actions) { actions_ = std::move(actions); }
  const LiveTaskCardInputs& inputs() const { return inputs_; }

  // The default closing line of a run that is over; empty for a run that goes on.
  static QString endingFor(BrowseState state, const std::optional<QString>& host);
  static bool isOver(BrowseState state);

  // The texts as shown, for tests and accessibility.
  QString titleText() const;
  QString lineText() const;  // the ending, the narration, or "Stopping the browser…"
  std::optional<QString> hostText() const;
  RunClock* runClock() const { return clock_; }
  BrowserFrameView* frameView() const { return frame_; }
  bool showsPaymentBlock() const { return paymentBlock_ != nullptr; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void render();
  // The payment block over a run that ended at a payment; payments draw it. Null until they do.
  QWidget* makePaymentBlock(const PaymentRequest& payment);

  LiveTaskCardInputs inputs_;
  LiveTaskCardActions actions_;
  bool rendered_ = false;
  QWidget* card_;
  QVBoxLayout* column_;
  TaskStateMark* mark_;
  StyledText* stateLabel_;
  StyledText* clockDot_;
  RunClock* clock_ = nullptr;
  QWidget* clockSlot_;
  StyledText* title_;
  BrowserFrameView* frame_;
  QWidget* paymentBlock_ = nullptr;
  QWidget* hostRow_;
  StyledText* host_;
  QWidget* stoppingRow_;
  StyledText* line_;
  InkPill* pay_;
  StyledText* waitingLine_;
  Tappable* open_;
  StyledText* openLabel_;
  Tappable* stop_;
  StyledText* requestedAt_;
};

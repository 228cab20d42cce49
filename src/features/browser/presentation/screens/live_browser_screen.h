#pragma once

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

#include "core/di/provider_container.h"
#include "core/utils/json_types.h"
#include "features/browser/domain/browse_run.h"
#include "records/browser_task.h"
#include "records/conversation.h"
#include "records/message_list.h"

class BrivoMascot;
class LiveBadge;
class OutlinePill;
class InkPill;
class IconAction;
class QLineEdit;
class QStackedLayout;
class RunClock;
class StyledText;
class TaskStateMark;
class ZoomablePage;

// Who holds the remote browser now, from the newest human-check or take-over card: only that
// newest card counts, and only while it is pending.
struct HandOver {
  std::optional<QString> humanCheckTask;
  std::optional<QString> takeoverTask;

  bool operator==(const HandOver&) const = default;
};
HandOver handOverOf(const MessageList& messages);

// The take-over controls for one task: type into the page, press Enter, go back, hand back.
// While a request runs, the buttons wait; the field's own send key still types.
class TakeoverBar final : public QWidget {
  Q_OBJECT
 public:
  TakeoverBar(ProviderContainer& container, QString taskId, QWidget* parent = nullptr);

  const QString& taskId() const { return taskId_; }
  bool busy() const { return busy_; }
  QLineEdit* field() const { return field_; }

  // The send icon: the text as typed; the keyboard's send: the text, then Enter.
  void typeIt(bool thenEnter);

 private:
  QCoro::Task<> typeThenEnter(QString text, bool thenEnter);
  // One request with its busy phase; a failure is shown while the bar stands.
  static QCoro::Task<> runFor(QPointer<TakeoverBar> self, std::function<QCoro::Task<>()> request);
  void setBusy(bool busy);

  ProviderContainer& container_;
  QString taskId_;
  bool busy_ = false;
  QLineEdit* field_;
  IconAction* send_;
  OutlinePill* back_;
  OutlinePill* enter_;
  InkPill* handBack_;
};

// The assistant's remote browser for one conversation, full-window: the newest frame to zoom,
// the run's state, clock, site and narration, and, when the assistant hands the browser over, the
// means to act on the page. Every gesture goes to the service; the next frames show its effect.
class LiveBrowserScreen final : public QWidget {
  Q_OBJECT
 public:
  LiveBrowserScreen(ProviderContainer& container, QString conversationId,
                    QWidget* parent = nullptr);
  ~LiveBrowserScreen() override;

  const QString& conversationId() const { return id_; }
  const HandOver& handOver() const { return handOver_; }
  ZoomablePage* page() const { return page_; }
  TakeoverBar* takeoverBar() const { return bar_; }
  QString siteText() const;
  QString statusText() const;
  // Closes like the back key: pops this page, else goes to the conversation.
  void close();

 protected:
  void showEvent(QShowEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  void render();
  void tap(double x, double y);
  void scroll(double dx, double dy);
  static QCoro::Task<> send(QPointer<LiveBrowserScreen> self, QCoro::Task<> request);

  ProviderContainer& container_;
  QString id_;
  bool threadKnown_ = false;
  qint64 threadRevision_ = -1;
  std::optional<Conversation> conversation_;
  MessageList messages_;
  QList<Conversation> list_;
  std::optional<BrowserFrame> liveFrame_;
  std::optional<TaskSnapshot> snapshot_;
  HandOver handOver_;
  std::optional<QString> host_;

  StyledText* site_ = nullptr;
  LiveBadge* badge_ = nullptr;
  QStackedLayout* pageStack_ = nullptr;
  QWidget* noFrame_ = nullptr;
  BrivoMascot* mascot_ = nullptr;
  StyledText* noFrameText_ = nullptr;
  ZoomablePage* page_ = nullptr;
  StyledText* checkLine_ = nullptr;
  QWidget* barSlot_ = nullptr;
  TakeoverBar* bar_ = nullptr;
  TaskStateMark* mark_ = nullptr;
  StyledText* stateLabel_ = nullptr;
  StyledText* clockDot_ = nullptr;
  QWidget* clockSlot_ = nullptr;
  RunClock* clock_ = nullptr;
  std::optional<QString> clockTask_;
  StyledText* hostDot_ = nullptr;
  StyledText* hostLabel_ = nullptr;
  StyledText* narration_ = nullptr;

  std::vector<Subscription> subscriptions_;
  Subscription catchUp_;
};

class ScreenRegistry;
// The screen of the "browser" routes under a conversation and an intent.
void registerBrowserScreens(ScreenRegistry& registry);

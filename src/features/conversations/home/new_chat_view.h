#pragma once

#include <qcoro/qcorotask.h>

#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "core/design/brivo_icons.h"
#include "core/design/design_utils.h"
#include "core/di/provider_container.h"
#include "features/browser/domain/browse_run.h"
#include "records/conversation.h"
#include "records/media_ref.h"

class BrivoWordmark;
class CallQuestion;
class HomeIdleView;
class HomeSuggestions;
class LiveTaskCard;
class QStackedLayout;
class StyledText;
class ThreadComposer;
class ThreadFrame;
class ThreadListModel;
class ThreadView;

inline constexpr auto kHomeHint = "Tell Brivo what you need…";

// The running chat home shows: the chat updated last among those the assistant is on; routine
// and call conversations never.
std::optional<QString> runningOf(const QList<Conversation>& conversations);

// Where the home bar puts the wordmark: centred, moved left when the end group (with a 6 px gap)
// would overlap it, but never left of the shell's menu button.
struct HomeTopBarLayout {
  static constexpr int kHeight = 44;
  static constexpr int kBelowInset = 12;
  static constexpr int kLeftReserve = 72;
  static constexpr int kEndPadding = 16;
  static constexpr int kGap = 6;
  static int wordmarkX(int barWidth, int wordmarkWidth, int endWidth);
  static int endX(int barWidth, int endWidth) { return barWidth - kEndPadding - endWidth; }
};

// A round button of the home bar, with a dot (key "shortcut-dot") when something is new.
class HomeTopCircle final : public Tappable {
  Q_OBJECT
 public:
  static constexpr int kSize = 36;
  // A tap is the button's `clicked`.
  HomeTopCircle(BrivoIcon icon, const QString& label, bool dot, QWidget* parent = nullptr);
  void setDot(bool dot);
  void setLabel(const QString& label);
  // A picture drawn cropped to the circle in place of the icon; a null image brings the icon back.
  void setImage(const QImage& image);
  bool dot() const { return dot_; }
  const QImage& image() const { return image_; }
  QSize sizeHint() const override { return {kSize, kSize}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  BrivoIcon icon_;
  bool dot_;
  QImage image_;
};

// The home bar: the wordmark, and at the end the connect shortcuts and the announcement.
class HomeTopBar final : public QWidget {
  Q_OBJECT
 public:
  explicit HomeTopBar(ProviderContainer& container, QWidget* parent = nullptr);
  BrivoWordmark* wordmark() const { return wordmark_; }
  QWidget* endGroup() const { return end_; }
  HomeTopCircle* announcement() const { return announcement_; }
  // The connect shortcuts' buttons, in order (keys "home-shortcut-" + id).
  const QList<HomeTopCircle*>& shortcuts() const { return shortcuts_; }
  QSize sizeHint() const override;

 signals:
  void announcementTapped();

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  void place();
  void renderAnnouncement();
  void renderShortcuts();
  QCoro::Task<> fetchIcon(QString address);

  ProviderContainer& container_;
  BrivoWordmark* wordmark_;
  QWidget* end_;
  HomeTopCircle* announcement_;
  QList<HomeTopCircle*> shortcuts_;
  QStringList shortcutIds_;  // what the buttons show, in order
  Subscription announcementSub_;
  Subscription shortcutsSub_;
  QString iconAddress_;  // the icon asked for last
};

// The live task of a running chat on home: the live task card of the conversation's browser run
// in a scroll view (key "home-live-task"), with no request time and no ending line. It asks for
// the conversation's browser task when the thread names one, and stops the run on request. While
// no run is active it gives way to the idle home.
class HomeRunCard final : public QWidget {
  Q_OBJECT
 public:
  HomeRunCard(ProviderContainer& container, QString conversationId, QWidget* parent = nullptr);

  const QString& conversationId() const { return id_; }
  bool asked() const { return asked_; }
  bool stopping() const { return stopping_; }
  const std::optional<BrowseRun>& run() const { return run_; }
  // Whether a run is working, waiting or stopping.
  bool active() const;
  // Stops the run. A failure, or a service that did not stop, is shown and clears stopping;
  // after a stop that took, stopping lasts until the conversation is idle.
  QCoro::Task<> stop();
  // The card's browser button and pay action: to the conversation's thread.
  void open();
  LiveTaskCard* card() const { return card_; }

 signals:
  void activeChanged(bool active);

 private:
  void derive();
  void ask();
  void renderCard(const MessageList& messages);

  ProviderContainer& container_;
  QString id_;
  LiveTaskCard* card_;
  bool asked_ = false;
  bool stopping_ = false;
  std::optional<ConversationStatus> status_;
  std::optional<BrowseRun> run_;
  bool active_ = false;
  std::vector<Subscription> subscriptions_;
  Subscription catchUp_;
};

// The routines line of the idle home: how many are on, a new one, and all of them.
class HomeRoutinesRow final : public QWidget {
  Q_OBJECT
 public:
  explicit HomeRoutinesRow(ProviderContainer& container, QWidget* parent = nullptr);
  StyledText* count() const { return count_; }

 private:
  ProviderContainer& container_;
  StyledText* count_;
  Subscription sub_;
};

// The idle home: the first-run welcome, or the routines row and the suggestions.
class HomeIdleView final : public QWidget {
  Q_OBJECT
 public:
  explicit HomeIdleView(ProviderContainer& container, QWidget* parent = nullptr);

  void setFirstRun(bool firstRun);
  bool firstRun() const { return firstRun_; }
  HomeSuggestions* suggestions() const { return suggestions_; }

 signals:
  // "Connect your apps" on the welcome.
  void connectTapped();
  // A suggestion starts a chat with its text (and the served pill's id).
  void chatStarted(const QString& text, std::optional<QString> pillId);

 private:
  QStackedLayout* pages_;
  QWidget* welcome_;
  QWidget* idle_;
  HomeSuggestions* suggestions_;
  bool firstRun_ = false;
};

// The home screen of "/": where a conversation starts with its first message. Header column:
// the home bar above the delivery target; body: the call question in call mode, the live task
// or the idle home, or the first message on its way; the composer below.
class NewChatView final : public QWidget {
  Q_OBJECT
 public:
  explicit NewChatView(ProviderContainer& container, QWidget* parent = nullptr);
  ~NewChatView() override;

  // "call", "idle", "live-task" or "message".
  QString shownBody() const;
  ThreadComposer* composer() const { return composer_; }
  HomeTopBar* topBar() const { return topBar_; }
  HomeIdleView* idleView() const { return idle_; }
  HomeRunCard* runCard() const { return runCard_; }
  ThreadView* messageList() const { return list_; }
  ThreadListModel* messageModel() const { return model_; }
  CallQuestion* callQuestion() const;
  ThreadFrame* frame() const { return frame_; }

  // Starts a conversation unless a first message is already on its way; opens its thread.
  void startChat(const QString& text, std::optional<QString> pillId = std::nullopt);
  // A back attempt: ends home call mode; true when it did (the screen stays).
  bool back();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void render();
  void renderLiveTask();
  void rebuildComposer();
  void send(const QString& text, const QList<MediaRef>& media);
  void sendVoice(QCoro::Task<std::optional<QString>> transcript);
  void tapAnnouncement();
  void retry();
  QCoro::Task<> open(QCoro::Task<std::optional<QString>> started);
  bool callOn() const;

  ProviderContainer& container_;
  HomeTopBar* topBar_;
  QWidget* body_;
  QStackedLayout* bodies_;
  QWidget* callPage_;
  QWidget* homePage_;
  QStackedLayout* homeLayers_;
  HomeIdleView* idle_;
  HomeRunCard* runCard_ = nullptr;
  QWidget* messagePage_;
  CallQuestion* messageQuestion_;
  ThreadListModel* model_;
  ThreadView* list_;
  QWidget* composerArea_;
  ThreadComposer* composer_ = nullptr;
  ThreadFrame* frame_;
  std::vector<Subscription> subscriptions_;
  int composerKey_ = -1;
};

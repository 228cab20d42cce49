#pragma once

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "core/di/provider_container.h"
#include "core/utils/clock.h"
#include "features/conversations/presentation/screens/thread_pane_view.h"
#include "records/media_ref.h"

class BeingHandledView;
class ChatCallComposer;
class GroupTabBar;
class GroupTopBar;
class WorkingOrbRow;
class ChatSignInListener;
class LiveTaskCard;
class ComposerFocus;
class DeliveringTo;
class JumpToLatestButton;
class MarkdownImages;
class ReconnectingHint;
class ThreadHeader;
class QStackedLayout;
class ThreadFrame;
class ThreadListModel;
class ThreadRowWidgets;
class ThreadRowsSync;
class ThreadView;

inline constexpr auto kConversationDeletedText = "That conversation was deleted.";

// One conversation on screen: its messages, the working row, the header and the composer. It
// keeps the open-conversation id, follows the list to the newest message, opens the live browser
// when a human check waits, and stops the assistant's work on the user's request. What it shows
// is one value, threadPaneView of its inputs: the subscriptions and the user's actions change
// the inputs, and the pane draws what changed.
class ThreadPane final : public QWidget {
  Q_OBJECT
 public:
  // How long the reader stays at the newest end before the thread lets go of its older pages.
  static constexpr Clock::Duration kBackBeforeLetGo{2000};
  // How long after that the freed memory goes back to the system: the rows' widgets go at the
  // next turn of the event loop, and the list's layouts with its next pass.
  static constexpr Clock::Duration kSettleBeforeReturn{500};

  ThreadPane(ProviderContainer& container, QString conversationId, ThreadLayout layout,
             bool atStart, QWidget* parent = nullptr);
  ~ThreadPane() override;

  // Stops the work under way; true once the service says it stopped. A failure, or a service
  // that did not stop, is shown here and leaves the thread as it was; a failure is passed on.
  QCoro::Task<bool> stop();
  // The End button: stops, then goes home when the stop took and this thread is still shown.
  QCoro::Task<> end();
  // The composer asks for a change to a pending send: call mode ends and the composer takes focus.
  void edit();

  bool stopping() const { return inputs_.stopping; }
  const std::optional<QString>& stoppedRun() const { return inputs_.stoppedRun; }
  bool editing() const { return inputs_.editing; }
  bool away() const { return inputs_.away; }
  QString composerHint() const { return shown_.composerHint; }
  // The line under the composer, while the assistant works.
  std::optional<QString> composerLine() const { return shown_.composerLine; }
  const ThreadPaneView& shown() const { return shown_; }

  ThreadFrame* frame() const { return frame_; }
  ThreadView* list() const { return view_; }
  ThreadListModel* model() const { return model_; }
  ThreadAutoscroll* autoscroll() const { return autoscroll_; }
  JumpToLatestButton* jumpButton() const { return jump_; }
  ReconnectingHint* reconnectingHint() const { return hint_; }
  ThreadHeader* header() const { return header_; }
  DeliveringTo* deliveringTo() const { return deliveringTo_; }
  ChatCallComposer* composer() const { return composer_; }
  ChatSignInListener* signInListener() const { return signIn_; }
  LiveTaskCard* liveTaskCard() const { return liveCard_; }
  // The body shown: "loading", "error" or "list".
  QString shownBody() const;
  // The group layout's parts; null in a chat.
  GroupTopBar* groupBar() const { return groupBar_; }
  WorkingOrbRow* workingOrb() const { return orbRow_; }
  GroupTabBar* tabBar() const { return tabBar_; }
  BeingHandledView* handledView() const { return handled_; }
  // The group layout's tab; the chat's is always the conversation.
  void setTab(GroupTab tab);
  GroupTab tab() const { return inputs_.tab; }

 protected:
  void resizeEvent(QResizeEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Reaches the pane's answers and actions for its cards.
  friend class ThreadCardHost;

  // What a change of the inputs brings on besides drawing.
  enum class Source { pane, thread };

  // The list with its overlays and card rows; the composer; the header, body and composer in
  // their frame (the group layout's own top bar and tabs).
  void buildList(bool atStart);
  void buildComposer();
  void buildFrame();
  void subscribe();
  // The list follows the newest end of the thread.
  void follow(const ThreadState& state, const ThreadTail& tail);
  // The running call is followed only while the working row does not take its place.
  void followLiveCall();
  // Computes the view afresh and draws what changed. A change of the thread, its live frame or
  // its task also lets the list follow its newest end and the sign-in sheet look again.
  void refresh(Source source);
  void drawBody(const ThreadPaneView& next, bool changed);
  void drawHeader(const ThreadPaneView& next);
  // The intent's More: the conversation's actions; leaving once it is deleted.
  void showIntentActions();
  void drawComposer(const ThreadPaneView& next);
  void drawRun(const ThreadPaneView& next);
  void drawOverlays(const ThreadPaneView& next, bool changed);
  // Every publish of the thread: what only a transition brings (a deletion, a new status, a
  // human check, streamed text).
  void onThread(const ThreadState& state);
  void placeOverlays();
  // Back at the newest end of a long thread, the older pages go after a while; away, they stay.
  void waitToLetGo(bool away);
  void openBrowser();
  void revealPayment(const QString& messageId);
  void openLink(const QString& link);
  // The card rows of the list, answering through this thread.
  void installCards();
  // One answer to a card; a failure is shown here and the card stays pending.
  QCoro::Task<> answerCard(Message message, CardChoice choice, std::optional<QString> answer,
                           bool save, std::optional<QString> username);
  QCoro::Task<> handBack(Message message);
  void retry(const QString& messageId);
  void send(const QString& text, const QList<MediaRef>& media);
  void sendVoice(QCoro::Task<std::optional<QString>> transcript);
  // Editing ends with any send and with the field's focus.
  void setEditing(bool editing);
  void leave();
  bool onScreen() const;
  QString leaveTo() const;
  void go(const QString& location, bool push);
  std::shared_ptr<ThreadNotifier> thread() const;

  ProviderContainer& container_;
  QString id_;
  ThreadPaneInputs inputs_;
  ThreadPaneView shown_;
  bool drawn_ = false;

  // What the thread's transitions are measured against.
  struct Seen {
    bool deleted = false;
    ConversationStatus status = ConversationStatus::idle;
    std::optional<QString> streamingText;
    std::optional<QString> check;
    PendingCheckWatch checkWatch;
    std::optional<QString> openedCheck;
    bool taskWatched = false;
    bool signInCheckQueued = false;
  } seen_;

  ThreadListModel* model_;
  std::unique_ptr<ThreadRowsSync> rows_;
  MarkdownImages* images_;
  ThreadView* view_;
  ThreadAutoscroll* autoscroll_ = nullptr;
  JumpToLatestButton* jump_ = nullptr;
  ReconnectingHint* hint_ = nullptr;
  std::shared_ptr<ComposerFocus> composerFocus_;
  ThreadHeader* header_;
  DeliveringTo* deliveringTo_;
  ChatCallComposer* composer_ = nullptr;
  LiveTaskCard* liveCard_;
  ThreadFrame* frame_ = nullptr;
  GroupTopBar* groupBar_ = nullptr;
  WorkingOrbRow* orbRow_ = nullptr;
  GroupTabBar* tabBar_ = nullptr;
  BeingHandledView* handled_ = nullptr;
  // The card views, shared by the list and the handled tab.
  std::shared_ptr<ThreadRowWidgets> cards_;
  ChatSignInListener* signIn_ = nullptr;
  QWidget* body_;
  QStackedLayout* bodies_;
  QWidget* stateView_ = nullptr;

  std::vector<Subscription> subscriptions_;
  Subscription catchUp_;
  Subscription liveCall_;
  TimerHandle letGo_;
};

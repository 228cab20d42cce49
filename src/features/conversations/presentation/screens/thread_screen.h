#pragma once

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "core/di/provider_container.h"
#include "features/browser/domain/browse_run.h"
#include "features/conversations/presentation/providers/thread_provider.h"
#include "features/conversations/presentation/widgets/group_thread.h"
#include "features/conversations/presentation/widgets/thread_autoscroll.h"
#include "features/conversations/presentation/widgets/thread_list_model.h"
#include "features/conversations/presentation/widgets/thread_rows.h"
#include "features/media/domain/media_ref.h"

class BeingHandledView;
class ChatCallComposer;
class GroupTabBar;
class GroupTopBar;
class WorkingOrbRow;
class ChatSignInListener;
class LiveTaskCard;
class ComposerFocus;
class DeliveringTo;
class MarkdownImages;
class NewChatView;
class ThreadHeader;
class QStackedLayout;
class SharedTextNotifier;
class ThreadFrame;
class ThreadView;

inline constexpr auto kConversationDeletedText = "That conversation was deleted.";
inline constexpr auto kStopRefusedText = "Couldn't stop it. Try again.";

// One conversation on screen: its messages, the working row, the header and the composer. It
// keeps the open-conversation id, follows the list to the newest message, opens the live browser
// when a human check waits, and stops the assistant's work on the user's request.
class ThreadPane final : public QWidget {
  Q_OBJECT
 public:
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

  bool stopping() const { return stopping_; }
  const std::optional<QString>& stoppedRun() const { return stoppedRun_; }
  bool editing() const { return editing_; }
  bool away() const { return away_; }
  QString composerHint() const;
  // The line under the composer, while the assistant works.
  std::optional<QString> composerLine() const;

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
  QString shownBody() const { return shownBody_; }
  // The group layout's parts; null in a chat.
  GroupTopBar* groupBar() const { return groupBar_; }
  WorkingOrbRow* workingOrb() const { return orbRow_; }
  GroupTabBar* tabBar() const { return tabBar_; }
  BeingHandledView* handledView() const { return handled_; }
  // The group layout's tab; the chat's is always the conversation.
  void setTab(GroupTab tab);
  GroupTab tab() const { return tab_; }

 protected:
  void resizeEvent(QResizeEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void render(const ThreadState& state);
  void onThread(const ThreadState& state);
  void onFrame();
  void showBody(const ThreadState& state);
  void renderHeader(const ThreadState& state);
  void follow(const ThreadState& state);
  ThreadTail tailOf(const ThreadState& state) const;
  // The rows afresh: the run or the task's steps changed, or the thread did.
  void renderRows(const ThreadState& state);
  void setAway(bool away);
  void placeOverlays();
  void syncHint();
  void watchTask();
  void openBrowser();
  // The live task card from the run; shown in the list while there is a run.
  void renderLiveCard(const ThreadState& state);
  void revealPayment(const QString& messageId);
  void openLink(const QString& link);
  // The card rows of the list, answering through this thread.
  void installCards();
  // One answer to a card; a failure is shown here and the card stays pending.
  QCoro::Task<> answerCard(Message message, CardChoice choice, std::optional<QString> answer,
                           bool save, std::optional<QString> username);
  QCoro::Task<> handBack(Message message);
  // The page the assistant's browser shows: the live frame's, else the task's last page.
  std::optional<QString> pageUrl() const;
  void retry(const QString& messageId);
  void send(const QString& text, const QList<MediaRef>& media);
  void sendVoice(QCoro::Task<std::optional<QString>> transcript);
  // Editing ends with any send and with the field's focus.
  void setEditing(bool editing);
  void renderComposer();
  void leave();
  bool onScreen() const;
  QString leaveTo() const;
  std::shared_ptr<ThreadNotifier> thread() const;

  ProviderContainer& container_;
  QString id_;
  ThreadLayout layout_;
  bool atStart_;

  ThreadListModel* model_;
  MarkdownImages* images_;
  ThreadView* view_;
  ThreadAutoscroll* autoscroll_;
  JumpToLatestButton* jump_;
  ReconnectingHint* hint_;
  std::shared_ptr<ComposerFocus> composerFocus_;
  ThreadHeader* header_;
  DeliveringTo* deliveringTo_;
  ChatCallComposer* composer_;
  LiveTaskCard* liveCard_;
  ThreadFrame* frame_;
  GroupTopBar* groupBar_ = nullptr;
  WorkingOrbRow* orbRow_ = nullptr;
  GroupTabBar* tabBar_ = nullptr;
  BeingHandledView* handled_ = nullptr;
  GroupTab tab_ = GroupTab::conversation;
  // The card views, shared by the list and the handled tab.
  std::shared_ptr<ThreadRowWidgets> cards_;
  ChatSignInListener* signIn_ = nullptr;
  bool signInCheckQueued_ = false;
  QWidget* body_;
  QStackedLayout* bodies_;
  QWidget* stateView_ = nullptr;
  QString shownBody_;

  bool away_ = false;
  bool stopping_ = false;
  std::optional<QString> stoppedRun_;
  bool taskWatched_ = false;
  std::optional<QString> openedCheck_;
  std::optional<QString> lastCheck_;
  bool editing_ = false;
  bool deleted_ = false;
  bool stalled_ = false;
  bool bannerShown_ = false;
  std::optional<ConversationStatus> status_;
  std::optional<QString> streamingText_;
  std::optional<BrowserFrame> liveFrame_;
  std::optional<TaskSnapshot> snapshot_;
  std::optional<BrowseRun> run_;
  ThreadState shown_;

  std::vector<Subscription> subscriptions_;
  Subscription catchUp_;
};

// The screen of "/" (the home body) and of "/c/:id" (a conversation).
class ThreadScreen final : public QWidget {
  Q_OBJECT
 public:
  ThreadScreen(ProviderContainer& container, std::optional<QString> conversationId,
               ThreadLayout layout = ThreadLayout::chat, bool atStart = false,
               QWidget* parent = nullptr);
  ~ThreadScreen() override;

  const std::optional<QString>& conversationId() const { return id_; }
  // Null on the home screen.
  ThreadPane* pane() const { return pane_; }
  // Null on a conversation's screen.
  NewChatView* home() const { return home_; }

 private:
  std::optional<QString> id_;
  // Read once: the open id is written after this screen was made and cleared after it went.
  std::weak_ptr<SharedTextNotifier> open_;
  ThreadPane* pane_ = nullptr;
  NewChatView* home_ = nullptr;
};

class ScreenRegistry;

// The screens of "/", "/c/:id", "/chats" and the intents.
void registerConversationScreens(ScreenRegistry& registry);

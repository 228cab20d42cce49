#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

#include "features/browser/domain/browse_run.h"
#include "features/browser/presentation/widgets/live_task_card.h"
#include "features/conversations/intents/group_tab_bar.h"
#include "features/conversations/presentation/providers/thread_provider.h"
#include "features/conversations/thread/thread_autoscroll.h"
#include "features/conversations/thread/thread_rows.h"

// Everything a thread pane is drawn from: what its subscriptions last heard and what the user
// did on the pane.
struct ThreadPaneInputs {
  ThreadLayout layout = ThreadLayout::chat;
  // The thread as of its last revision (streamed text reaches the list on its own path).
  ThreadState thread;
  std::optional<BrowserFrame> liveFrame;
  std::optional<TaskSnapshot> snapshot;
  // The group layout's tab; a chat's is always the conversation.
  GroupTab tab = GroupTab::conversation;
  // A stop on its way (until its answer), and the message that started the run it stopped.
  bool stopping = false;
  std::optional<QString> stoppedRun;
  // The user is changing a pending send.
  bool editing = false;
  // The reader is away from the newest message.
  bool away = false;
  // The thread's events stalled; the offline banner shows.
  bool stalled = false;
  bool offline = false;
  // The conversation's running phone call, followed while the working row is not shown.
  std::optional<PhoneCall> liveCall;
};

// What the body of the pane shows.
enum class ThreadBody { loading, error, list, handled };

// The pane as drawn: one value, computed from its inputs by threadPaneView.
struct ThreadPaneView {
  ThreadBody body = ThreadBody::list;
  // The thread's revision drawn: the header's caption and the handled tab follow each one.
  qint64 revision = 0;
  // The conversation's header (title and caption), none before it is known.
  std::optional<Conversation> conversation;
  // End shows in the header (and the group's top bar) while the assistant works.
  bool endShown = false;
  // The group layout's working orb, the handled tab's messages and cards in flight, and its
  // count of cards that wait.
  bool orbShown = false;
  QList<Message> handledMessages;
  QSet<QString> resolving;
  int pendingCards = 0;
  QString composerHint;
  // The line under the composer while the assistant works.
  std::optional<QString> composerLine;
  bool callAllowed = false;
  // The list's rows come from the thread on their own (ThreadRowsSync), a change at a time.
  std::optional<BrowseRun> run;
  // The live task card while there is a run, and the payment card its "Pay now" reveals.
  std::optional<LiveTaskCardInputs> liveCard;
  std::optional<QString> payMessage;
  // What the list follows at its newest end.
  ThreadTail tail;
  bool jumpShown = false;
  // "Reconnecting…" over the list: the thread's events stalled and no offline banner says more.
  bool stalled = false;
  bool offline = false;
  // An active conversation without a live frame asks once for the newest one.
  bool wantsLatestFrame = false;
  // The thread speaks of a browser task, so the task is followed.
  bool mentionsTask = false;
  // The page the assistant's browser shows: the live frame's, else the task's last page.
  std::optional<QString> pageUrl;

  bool operator==(const ThreadPaneView&) const = default;
};

ThreadPaneView threadPaneView(const ThreadPaneInputs& inputs);

// What the list follows at its newest end, for the thread as it is now (streamed text included).
ThreadTail threadTail(const ThreadState& state, const std::optional<BrowseRun>& run,
                      const std::optional<BrowserFrame>& liveFrame,
                      const std::optional<TaskSnapshot>& snapshot);

// The newest human-check card, while it waits; older ones are not looked at.
std::optional<QString> pendingCheck(const MessageList& messages);
// The message that started the run under way, or none.
std::optional<QString> runKey(const MessageList& messages);
ConversationStatus statusOf(const ThreadState& state);

/*
 * Keeps the widgets of one conversation in step with its state. The constructor builds the list,
 * the composer and the frame around them, and then subscribes; from there provider callbacks and
 * user actions change inputs_ and call refresh, which computes a new view, compares it with shown_
 * and redraws the parts that differ. Streamed text takes a shorter path: onThread writes it
 * straight into the row model. The build order matters, because the frame takes in widgets made
 * before it, and subscribing already draws.
 */
#include "features/conversations/presentation/screens/thread_pane.h"

#include <QGraphicsOpacityEffect>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "core/analytics/analytics.h"
#include "core/analytics/product_events.h"
#include "core/design/design_context.h"
#include "core/design/design_utils.h"
#include "core/di/core_providers.h"
#include "core/errors/detach.h"
#include "core/errors/error_text.h"
#include "core/errors/settle.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/navigator.h"
#include "core/navigation/open_url.h"
#include "core/navigation/route_location.h"
#include "core/utils/freed_memory.h"
#include "core/utils/log.h"
#include "core/widgets/brivo_toast.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/offline_message.h"
#include "core/widgets/state_views.h"
#include "features/apps/domain/connected_apps.h"
#include "features/browser/presentation/providers/browser_frame_provider.h"
#include "features/browser/presentation/providers/browser_providers.h"
#include "features/calls/parts/contact_ask_chip.h"
#include "features/calls/presentation/providers/call_mode_provider.h"
#include "features/calls/presentation/providers/calls_providers.h"
#include "features/conversations/cards/presentation/providers/connect_card_opener.h"
#include "features/conversations/composer/chat_call_composer.h"
#include "features/conversations/composer/home_header.h"
#include "features/conversations/domain/conversation_labels.h"
#include "features/conversations/home/delivering_to.h"
#include "features/conversations/intents/being_handled_view.h"
#include "features/conversations/intents/group_tab_bar.h"
#include "features/conversations/intents/group_top_bar.h"
#include "features/conversations/presentation/providers/thread_watchdog.h"
#include "features/conversations/presentation/widgets/chat_sign_in_sheet.h"
#include "features/conversations/presentation/widgets/conversation_actions.h"
#include "features/conversations/thread/call_rows.h"
#include "features/conversations/thread/markdown_images.h"
#include "features/conversations/thread/thread_frame.h"
#include "features/conversations/thread/thread_list_model.h"
#include "features/conversations/thread/thread_rows_sync.h"
#include "features/conversations/thread/thread_view.h"
#include "features/tasks/presentation/providers/browser_task_provider.h"

namespace {

// Gaps in pixels inside the body: from the jump button's lower edge to the bottom, and from the
// top to the hint.
constexpr int kJumpAboveBottom = 24;
constexpr int kHintBelowTop = 8;

// The two bodies that need no loading or error view; drawBody moves between them by switching the
// stacked page alone.
bool isList(ThreadBody body) { return body == ThreadBody::list || body == ThreadBody::handled; }

}  // namespace

// inputs_ is declared before shown_, so the first view can be computed from it here. That view
// gives buildComposer its hint, but nothing counts as drawn until the first refresh, which
// therefore draws every part whatever shown_ holds.
ThreadPane::ThreadPane(ProviderContainer& container, QString conversationId, ThreadLayout layout,
                       bool atStart, QWidget* parent)
    : QWidget(parent),
      container_(container),
      id_(std::move(conversationId)),
      inputs_{.layout = layout},
      shown_(threadPaneView(inputs_)),
      model_(new ThreadListModel(this)),
      rows_(std::make_unique<ThreadRowsSync>(*model_)),
      images_(new MarkdownImages(container, this)),
      view_(new ThreadView),
      composerFocus_(std::make_shared<ComposerFocus>()),
      header_(new ThreadHeader({}, {})),
      deliveringTo_(new DeliveringTo(container)),
      liveCard_(new LiveTaskCard),
      body_(new QWidget),
      bodies_(new QStackedLayout(body_)) {
  buildList(atStart);
  buildComposer();
  buildFrame();
  subscribe();
}

// Defined here, where ThreadRowsSync is a complete type: the header only declares it, and the
// unique_ptr needs the full type to delete it.
ThreadPane::~ThreadPane() = default;

void ThreadPane::buildList(bool atStart) {
  const ThreadLayout layout = inputs_.layout;
  view_->setRowLayout(layout);
  view_->setModel(model_);
  connect(header_, &ThreadHeader::backTapped, this, [this] { goBack(this, leaveTo()); });
  installCards();
  view_->setRowWidgets(ThreadRow::Kind::callResult, std::make_shared<CallResultRows>(container_));
  view_->setRowWidgets(ThreadRow::Kind::liveCall, std::make_shared<LiveCallRows>(container_));
  // Under an assistant message that asks for a phone number, the offer to pick a contact.
  view_->setUnderAssistantMessages(
      [container = &container_](const Message& message, QWidget* parent) -> QWidget* {
        return new ContactAskChip(message.conversationId, message.text, container, parent);
      });
  signIn_ = new ChatSignInListener(container_, id_, this, [this] { return onScreen(); });
  // A chat shows the card in its list, a group at the top of its handled tab.
  if (layout == ThreadLayout::chat) view_->setLiveTaskWidget(liveCard_);
  // The view keeps this function, and both the view and images_ go down with the pane in an order
  // not fixed here. The QPointer turns null once images_ is destroyed, and the view then gets no
  // image.
  view_->setImageSource([images = QPointer(images_)](const QUrl& url) -> std::optional<QImage> {
    return images ? images->image(url) : std::nullopt;
  });
  connect(images_, &MarkdownImages::arrived, view_, &ThreadView::imageArrived);
  bodies_->addWidget(view_);
  autoscroll_ = new ThreadAutoscroll(view_, atStart, this);
  connect(autoscroll_, &ThreadAutoscroll::placedAtStart, this,
          [this] { view_->setGraphicsEffect(nullptr); });
  if (atStart) {
    // Unseen until it has been placed at the oldest message.
    auto* hidden = new QGraphicsOpacityEffect(view_);
    // Opacity is used and not hide(), because a hidden widget is left out of the layout, and the
    // list needs its size to be scrolled into place. Once placedAtStart arrives, setting a null
    // effect deletes this one and the list appears.
    hidden->setOpacity(0);
    view_->setGraphicsEffect(hidden);
  }
  jump_ = new JumpToLatestButton([this] { autoscroll_->jumpToLatest(); }, body_);
  jump_->hide();
  hint_ = new ReconnectingHint(body_);
  body_->installEventFilter(this);
  connect(view_, &ThreadView::offsetChanged, this, [this](qreal offset) {
    const bool away = ThreadAutoscroll::awayFromLatest(offset);
    // This comes before the early return on purpose: a thread that has been at its newest end
    // since it opened already has away false, and would otherwise never start the wait.
    waitToLetGo(away);
    if (away == inputs_.away) return;
    inputs_.away = away;
    refresh(Source::pane);
  });
  connect(view_, &ThreadView::linkActivated, this, &ThreadPane::openLink);
  connect(view_, &ThreadView::retryRequested, this, &ThreadPane::retry);
  connect(view_, &ThreadView::loadOlderRequested, this,
          [this] { detach(thread()->loadOlder(), "load earlier messages"); });
}

void ThreadPane::buildComposer() {
  const ThreadLayout layout = inputs_.layout;
  composer_ =
      new ChatCallComposer(container_, ChatCallOptions{.conversationId = id_,
                                                       .callAllowed = layout == ThreadLayout::chat,
                                                       .hint = shown_.composerHint,
                                                       .idleLine = std::nullopt,
                                                       .attachments = true,
                                                       .voiceMessages = true,
                                                       .focus = composerFocus_});
  connect(composer_, &ChatCallComposer::sent, this, &ThreadPane::send);
  // A QCoro task can be moved but not copied, so the signal carries a handle to it and this slot
  // takes the task out. A second slot on the signal would find it moved from.
  connect(composer_, &ChatCallComposer::voiceSent, this,
          [this](const PendingTranscript& transcript) { sendVoice(std::move(*transcript)); });
  connect(composerFocus_.get(), &ComposerFocus::focusChanged, this, [this](bool focused) {
    if (!focused && inputs_.editing) setEditing(false);
  });
}

void ThreadPane::buildFrame() {
  const ThreadLayout layout = inputs_.layout;
  // The delivery target stands under the header.
  auto* top = new QWidget;
  top->setAttribute(Qt::WA_TranslucentBackground);
  auto* topColumn = new QVBoxLayout(top);
  topColumn->setContentsMargins(0, 0, 0, 0);
  topColumn->setSpacing(0);
  QWidget* composerArea = composer_;
  if (layout == ThreadLayout::group) {
    // An intent's own top bar stands in for the chat header and the delivery target.
    header_->setParent(this);
    header_->hide();
    // Both widgets were made without a parent. Under the pane they are destroyed with it, and
    // drawHeader can go on writing to header_ in either layout.
    deliveringTo_->setParent(this);
    deliveringTo_->hide();
    // The group widgets are made together, so elsewhere a test of groupBar_ or handled_ also
    // answers for orbRow_ and tabBar_.
    groupBar_ = new GroupTopBar;
    connect(groupBar_, &GroupTopBar::backTapped, this, [this] { goBack(this, leaveTo()); });
    connect(groupBar_, &GroupTopBar::menuTapped, this, [this] { showIntentActions(); });
    // What Brivo is doing stands under the newest messages, where the reader's eye is, rather
    // than under the bar, far above them in a short thread.
    orbRow_ = new WorkingOrbRow;
    orbRow_->hide();
    topColumn->addWidget(groupBar_);
    handled_ = new BeingHandledView(cards_);
    // Held here until the handled tab shows a run.
    liveCard_->setParent(handled_);
    liveCard_->hide();
    bodies_->addWidget(handled_);
    tabBar_ = new GroupTabBar;
    connect(tabBar_, &GroupTabBar::tabChosen, this, &ThreadPane::setTab);
    composerArea = new QWidget;
    composerArea->setAttribute(Qt::WA_TranslucentBackground);
    auto* below = new QVBoxLayout(composerArea);
    below->setContentsMargins(0, 0, 0, 0);
    below->setSpacing(4);
    below->addWidget(orbRow_);
    below->addWidget(tabBar_);
    below->addWidget(composer_);
  } else {
    topColumn->addWidget(header_);
    topColumn->addWidget(deliveringTo_);
  }
  frame_ = new ThreadFrame(top, body_, composerArea);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(frame_);
}

void ThreadPane::subscribe() {
  // What the listeners compare with: they act on changes from here on.
  const ThreadState now = container_.readState(threadProvider(id_));
  seen_.deleted = now.deleted;
  seen_.status = statusOf(now);
  if (const Message* streaming = now.streaming()) seen_.streamingText = streaming->text;
  // Whatever the watch reports for the messages already there is recorded as seen, so onThread
  // opens the browser just for a later, different check.
  seen_.check = seen_.checkWatch(now.messages);

  // Unlike the listeners below, this one does not fire at once, since seen_ has just been filled
  // from the present state.
  subscriptions_.push_back(container_.listen(
      threadProvider(id_), [this](const ThreadState& state) { onThread(state); }));
  // This feeds the full redraw, while onThread above handles transitions and streamed text. It is
  // the first to fire at once, so the first draw happens here, inside the constructor, with the
  // inputs below still at their defaults.
  subscriptions_.push_back(container_.listen(
      threadLayoutProvider(id_),
      [this](const ThreadState& state) {
        inputs_.thread = state;
        refresh(Source::thread);
      },
      Fire::now));
  subscriptions_.push_back(container_.listen(
      browserFrameProvider(id_),
      [this](const std::optional<BrowserFrame>& frame) {
        inputs_.liveFrame = frame;
        // A frame that names a task marks it as watched: from then on each change of status in
        // onThread refreshes the task too. Setting the flag before refresh keeps refresh from
        // queuing the same request again.
        if (frame && frame->taskId) {
          seen_.taskWatched = true;
          container_.read(browserTaskProvider(id_))->refreshSoon();
        }
        refresh(Source::thread);
      },
      Fire::now));
  subscriptions_.push_back(container_.listen(
      browserTaskProvider(id_),
      [this](const std::optional<TaskSnapshot>& snapshot) {
        inputs_.snapshot = snapshot;
        refresh(Source::thread);
      },
      Fire::now));
  subscriptions_.push_back(container_.listen(
      threadStallProvider(id_),
      [this](bool stalled) {
        inputs_.stalled = stalled;
        refresh(Source::pane);
      },
      Fire::now));
  subscriptions_.push_back(container_.listen(
      offlineMessageProvider,
      [this](const std::shared_ptr<std::optional<QString>>& text) {
        // A null pointer and an empty optional both count as having no offline message.
        inputs_.offline = text && text->has_value();
        refresh(Source::pane);
      },
      Fire::now));
  // Call mode lives as long as the composer that shows it.
  subscriptions_.push_back(container_.keep(callModeProvider(std::optional<QString>(id_))));
}

std::shared_ptr<ThreadNotifier> ThreadPane::thread() const {
  return container_.read(threadProvider(id_));
}

// Gives an empty string until the first refresh has drawn, and reports the handled tab as "list"
// too.
QString ThreadPane::shownBody() const {
  if (!drawn_) return {};
  switch (shown_.body) {
    case ThreadBody::loading:
      return QStringLiteral("loading");
    case ThreadBody::error:
      return QStringLiteral("error");
    case ThreadBody::list:
    case ThreadBody::handled:
      break;
  }
  return QStringLiteral("list");
}

// One timer handle serves two stages, letting go of the pages and then returning the memory, so
// moving away cancels whichever is pending. Further scrolling at the newest end does not restart a
// running wait. Arriving at 0 lets go at 2000 and returns memory at 2500, in units of
// Clock::Duration.
void ThreadPane::waitToLetGo(bool away) {
  if (away) {
    letGo_.cancel();
    return;
  }
  if (letGo_.isActive()) return;
  letGo_ = clockOf(this)->singleShot(kBackBeforeLetGo, [this] {
    // Checked again when the timer fires: a pane that is not visible keeps its pages. The timer is
    // then no longer active, so the next offset change at the newest end starts a new wait.
    if (inputs_.away || !view_->isVisible()) return;
    const std::shared_ptr<ThreadNotifier> thread = this->thread();
    // The count before and after tells whether anything went; if nothing did, the second stage is
    // not started.
    const qsizetype held = thread->state().messages.size();
    thread->letGoOfOlder();
    // The rows of what went go with it, some of them a turn later: then their memory goes back
    // to the system.
    if (thread->state().messages.size() < held)
      letGo_ = clockOf(this)->singleShot(kSettleBeforeReturn, [] { returnFreedMemory(); });
  });
}

void ThreadPane::onThread(const ThreadState& state) {
  // The flag is set before leaving, so a repeated publish of the deleted thread does not leave
  // twice. Nothing else about a deleted thread is acted on in this call.
  if (state.deleted && !seen_.deleted) {
    seen_.deleted = true;
    leave();
    return;
  }
  seen_.deleted = state.deleted;

  const ConversationStatus status = statusOf(state);
  if (status != seen_.status) {
    seen_.status = status;
    // Nothing is drawn here; the next refresh picks up the cleared flag.
    if (status == ConversationStatus::idle && inputs_.stopping) inputs_.stopping = false;
    if (seen_.taskWatched) container_.read(browserTaskProvider(id_))->refreshSoon();
  }

  // Streamed text does not raise the revision: this is the only path by which it reaches the
  // list, and it changes only the streaming row.
  const Message* streaming = state.streaming();
  const std::optional<QString> text =
      streaming ? std::optional(streaming->text) : std::optional<QString>();
  // With "Hel" and then "Hello" the row is written twice. When streaming ends the text becomes
  // empty, which is recorded without touching a row; the finished message comes through refresh
  // and rows_.
  if (text != seen_.streamingText) {
    seen_.streamingText = text;
    if (streaming) {
      model_->updateRow({.kind = ThreadRow::Kind::message,
                         .key = streaming->id,
                         .message = *streaming,
                         .streaming = true});
      // No new view is computed on this path, so the tail uses the run that was last drawn,
      // together with the latest frame and snapshot.
      follow(state, threadTail(state, shown_.run, inputs_.liveFrame, inputs_.snapshot));
    }
  }

  const std::optional<QString> check = seen_.checkWatch(state.messages);
  if (check != seen_.check) {
    seen_.check = check;
    // openedCheck outlives the check itself. For the sequence A, none, A, B the browser is opened
    // for the first A and for B, not for the returning A. It is set even when the pane is off
    // screen, so a check that arrives then does not open the browser later.
    if (check && check != seen_.openedCheck) {
      seen_.openedCheck = check;
      if (onScreen()) openBrowser();
    }
  }
}

void ThreadPane::follow(const ThreadState& state, const ThreadTail& tail) {
  const ShownEnd end = shownEnd(state, inputs_.layout);
  // A thread with no newest item to show leaves the scroll position alone.
  if (end.newest) autoscroll_->follow(*end.newest, end.anchor, tail);
}

void ThreadPane::followLiveCall() {
  if (showsWorkingRow(inputs_.thread, inputs_.layout)) {
    liveCall_.close();
    inputs_.liveCall.reset();
    return;
  }
  if (liveCall_.active()) return;
  liveCall_ = container_.listen(liveCallProvider(id_),
                                [this](const std::shared_ptr<std::optional<PhoneCall>>& call) {
                                  inputs_.liveCall = *call;
                                  refresh(Source::pane);
                                });
  // The current call is read by hand because this runs at the start of refresh: a listener that
  // fired at once would call refresh again from inside itself.
  inputs_.liveCall = *container_.read(liveCallProvider(id_));
}

void ThreadPane::refresh(Source source) {
  // Must come first, since it may set or clear inputs_.liveCall, which the view is computed from.
  followLiveCall();
  ThreadPaneView next = threadPaneView(inputs_);
  const bool first = !drawn_;
  // A reference to shown_, not a copy. shown_ may therefore be replaced only after the last
  // comparison, and the draw methods can still read the previous view from it.
  const ThreadPaneView& was = shown_;
  const bool revised = first || next.revision != was.revision;
  if (handled_ && (revised || next.handledMessages != was.handledMessages ||
                   next.resolving != was.resolving || next.conversation != was.conversation)) {
    tabBar_->setPendingCount(next.pendingCards);
    handled_->render(next.conversation, next.handledMessages, next.resolving);
  }
  drawBody(next, first || next.body != was.body);
  if (revised || next.conversation != was.conversation || next.endShown != was.endShown)
    drawHeader(next);
  if (first || next.composerHint != was.composerHint || next.composerLine != was.composerLine ||
      next.callAllowed != was.callAllowed)
    drawComposer(next);
  // The first mention of a task asks for its state once. The request is queued so that a publish
  // it causes cannot re-enter refresh halfway through a draw; Qt drops the queued call if the pane
  // is destroyed first.
  if (!seen_.taskWatched && next.mentionsTask) {
    seen_.taskWatched = true;
    QMetaObject::invokeMethod(
        this, [this] { container_.read(browserTaskProvider(id_))->refreshSoon(); },
        Qt::QueuedConnection);
  }
  // The subscription is held just while the view wants the latest frame, and the active() test
  // keeps repeated refreshes from taking it anew.
  if (next.wantsLatestFrame && !catchUp_.active())
    catchUp_ = container_.keep(latestFrameProvider(id_));
  else if (!next.wantsLatestFrame)
    catchUp_.close();
  const bool runChanged = first || next.run != was.run || next.liveCard != was.liveCard ||
                          next.payMessage != was.payMessage;
  if (runChanged) drawRun(next);
  // Only the rows the change reaches are built.
  const qint64 rowsSeen = model_->changes();
  // The model's change counter is compared around this call. If it reads 5 before and 5 after, no
  // row changed, and a refresh from the pane with the same run queues no sign-in check; any other
  // reading queues one.
  rows_->update(inputs_.thread, inputs_.layout, inputs_.snapshot, next.run.has_value(),
                inputs_.liveCall);
  if (runChanged || model_->changes() != rowsSeen || source == Source::thread) {
    // The sign-in sheet opens over the thread, not in the middle of drawing it.
    if (!seen_.signInCheckQueued) {
      // Folds the refreshes of one event loop turn into one check, such as those set off while the
      // pane subscribes. The flag is cleared before the check runs, so a refresh caused by the
      // check can queue another.
      seen_.signInCheckQueued = true;
      QMetaObject::invokeMethod(
          this,
          [this] {
            seen_.signInCheckQueued = false;
            signIn_->check();
          },
          Qt::QueuedConnection);
    }
  }
  // Follows after rows_ has been updated, so that the newest row is in the model before the list
  // scrolls to it.
  if (source == Source::thread) follow(inputs_.thread, next.tail);
  drawOverlays(next, first || next.jumpShown != was.jumpShown || next.stalled != was.stalled ||
                         next.offline != was.offline);
  // Last on purpose: the comparisons above are done, and next is not used again.
  shown_ = std::move(next);
  drawn_ = true;
}

void ThreadPane::drawBody(const ThreadPaneView& next, bool changed) {
  if (!changed) return;
  // shown_ holds a computed view even before anything was drawn, hence the test of drawn_.
  const bool wasList = drawn_ && isList(shown_.body);
  if (isList(next.body)) {
    if (stateView_) {
      bodies_->removeWidget(stateView_);
      // Deleted later and not at once, because the error view's own retry callback may still be on
      // the call stack when the thread's new state brings control here.
      stateView_->deleteLater();
      stateView_ = nullptr;
    }
    bodies_->setCurrentWidget(next.body == ThreadBody::handled ? static_cast<QWidget*>(handled_)
                                                               : view_);
    // QStackedLayout raises the page it makes current, which would cover the jump button and the
    // hint, so they are raised again. For a switch between the list and the handled tab, setTab
    // does this.
    if (!wasList) placeOverlays();
    return;
  }
  if (stateView_) {
    bodies_->removeWidget(stateView_);
    stateView_->deleteLater();
    stateView_ = nullptr;
  }
  if (next.body == ThreadBody::error)
    stateView_ =
        new ErrorView(inputs_.thread.error, [this] { detach(thread()->refresh(), "retry"); });
  else
    stateView_ = new LoadingView;
  bodies_->addWidget(stateView_);
  bodies_->setCurrentWidget(stateView_);
  placeOverlays();
}

void ThreadPane::drawHeader(const ThreadPaneView& next) {
  // The header can call this after the pane has begun to go away, so it holds a QPointer and does
  // nothing once that is null.
  const auto endAction = [self = QPointer(this)]() -> QCoro::Task<> {
    if (self) co_await self->end();
  };
  if (groupBar_) {
    groupBar_->setConversation(next.conversation);
    orbRow_->setVisible(next.orbShown);
    // Dereferenced without a test: the view may set orbShown only when it also has a conversation.
    if (next.orbShown) orbRow_->setConversation(*next.conversation);
    groupBar_->setEndAction(next.endShown ? EndButton::EndAction(endAction)
                                          : EndButton::EndAction());
    groupBar_->setMenuShown(next.conversation.has_value());
  }
  // Clears what an earlier conversation value left in the header.
  if (!next.conversation) {
    header_->setTitle({});
    header_->setCaption({});
    header_->setEndAction({});
    return;
  }
  header_->setTitle(next.conversation->displayTitle());
  header_->setCaption(threadCaption(*next.conversation, *container_.read(clockProvider)));
  header_->setEndAction(next.endShown ? EndButton::EndAction(endAction) : EndButton::EndAction());
}

void ThreadPane::showIntentActions() {
  if (!shown_.conversation) return;
  // The actions run detached and may finish after the pane is destroyed; leaving then does
  // nothing.
  const auto leave = [self = QPointer(this)] {
    if (self) self->go(self->leaveTo(), false);
  };
  detach(showConversationActions(this, container_, *shown_.conversation, leave), "intent actions");
}

void ThreadPane::drawComposer(const ThreadPaneView& next) {
  composer_->setIdleLine(next.composerLine);
  composer_->setCallAllowed(next.callAllowed);
  composer_->setHint(next.composerHint);
}

void ThreadPane::drawRun(const ThreadPaneView& next) {
  // In a group the card stands in the handled tab only during a run; in a chat handled_ is null
  // and the list places the card as a row.
  if (handled_) handled_->setLiveCard(next.run ? liveCard_ : nullptr);
  // With no live card in the view, the widget keeps its last actions and inputs.
  if (next.liveCard) {
    const std::optional<QString> payId = next.payMessage;
    LiveTaskCardActions actions{
        .open = [this] { openBrowser(); },
        .stop =
            [this] {
              // A failed stop was already shown.
              const auto quietStop = [](QPointer<ThreadPane> self) -> QCoro::Task<> {
                // The pane comes in as a parameter because parameters are copied into the
                // coroutine's frame. A capture would live in the lambda object, which is gone when
                // the stop callback returns, while the coroutine may still be waiting.
                if (!self) co_return;
                try {
                  co_await self->stop();
                } catch (const std::exception& e) {
                  logLine(QStringLiteral("[thread] stop from the live card: ") + errorText(e));
                }
              };
              detach(quietStop(QPointer(this)), "live task card stop");
            },
        .pay = payId ? std::function<void()>([this, id = *payId] { revealPayment(id); })
                     : std::function<void()>()};
    liveCard_->setActions(std::move(actions));
    liveCard_->setInputs(*next.liveCard);
  }
}

void ThreadPane::drawOverlays(const ThreadPaneView& next, bool changed) {
  if (!changed) return;
  jump_->setVisible(next.jumpShown);
  hint_->setState(next.stalled, next.offline);
  placeOverlays();
}

void ThreadPane::setTab(GroupTab tab) {
  // A chat has no tab bar, so the calls below would go through a null pointer.
  if (inputs_.layout != ThreadLayout::group) return;
  inputs_.tab = tab;
  tabBar_->setTab(tab);
  refresh(Source::pane);
  // Comes after refresh, which may have raised the other page above the overlays.
  placeOverlays();
}

// A chat scrolls to the message itself. A group switches to its handled tab, and does nothing more
// if that tab is already chosen.
void ThreadPane::revealPayment(const QString& messageId) {
  const bool group = inputs_.layout == ThreadLayout::group;
  logLine(QStringLiteral("[scroll] Pay now -> reveal ") + messageId + QStringLiteral(" group=") +
          (group ? QStringLiteral("true") : QStringLiteral("false")));
  if (!group)
    autoscroll_->reveal(messageId);
  else if (inputs_.tab != GroupTab::handled)
    setTab(GroupTab::handled);
}

// Centres both overlays across the body. In a body of 400 by 600, a jump button of 120 by 40 goes
// to x 140 and y 536, and a hint 200 wide goes to x 100 and y 8. They are siblings of the stacked
// pages, so they have to be raised to be seen.
void ThreadPane::placeOverlays() {
  const QSize jump = jump_->sizeHint();
  jump_->setGeometry((body_->width() - jump.width()) / 2,
                     body_->height() - kJumpAboveBottom - jump.height(), jump.width(),
                     jump.height());
  hint_->move((body_->width() - hint_->width()) / 2, kHintBelowTop);
  jump_->raise();
  hint_->raise();
}

void ThreadPane::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeOverlays();
}

// The body can change size while the pane does not, for instance when the composer area grows, so
// its own resizes are watched as well. The event is handed on and not consumed, so the body still
// handles it.
bool ThreadPane::eventFilter(QObject* watched, QEvent* event) {
  if (watched == body_ && event->type() == QEvent::Resize) placeOverlays();
  return QWidget::eventFilter(watched, event);
}

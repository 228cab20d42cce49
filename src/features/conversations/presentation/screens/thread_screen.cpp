#include "features/conversations/presentation/screens/thread_screen.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "core/analytics/analytics.h"
#include "core/analytics/product_events.h"
#include "core/design/design_utils.h"
#include "core/di/core_providers.h"
#include "core/errors/detach.h"
#include "core/errors/settle.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/navigator.h"
#include "core/navigation/open_url.h"
#include "core/navigation/route_location.h"
#include "core/navigation/screen_registry.h"
#include "core/utils/log.h"
#include "core/widgets/brivo_toast.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/offline_message.h"
#include "core/widgets/state_views.h"
#include "features/apps/domain/connected_apps.h"
#include "features/browser/domain/browse_run.h"
#include "features/browser/presentation/providers/browser_frame_provider.h"
#include "features/browser/presentation/providers/browser_providers.h"
#include "features/browser/presentation/widgets/live_task_card.h"
#include "features/calls/presentation/providers/call_mode_provider.h"
#include "features/conversations/domain/conversation_labels.h"
#include "features/conversations/presentation/providers/connect_card_opener.h"
#include "features/conversations/presentation/providers/conversations_providers.h"
#include "features/conversations/presentation/providers/payment_card_hook.h"
#include "features/conversations/presentation/providers/thread_watchdog.h"
#include "features/conversations/presentation/screens/conversations_screen.h"
#include "features/conversations/presentation/screens/intents_screen.h"
#include "features/conversations/presentation/widgets/card_view.h"
#include "features/conversations/presentation/widgets/chat_call_composer.h"
#include "features/conversations/presentation/widgets/chat_sign_in_sheet.h"
#include "features/conversations/presentation/widgets/conversation_actions.h"
#include "features/conversations/presentation/widgets/delivering_to.h"
#include "features/conversations/presentation/widgets/home_header.h"
#include "features/conversations/presentation/widgets/markdown_images.h"
#include "features/conversations/presentation/widgets/new_chat_view.h"
#include "features/conversations/presentation/widgets/thread_frame.h"
#include "features/conversations/presentation/widgets/thread_view.h"
#include "features/sends/data/sends_api.h"
#include "features/tasks/domain/step_narration.h"
#include "features/tasks/presentation/providers/browser_task_provider.h"

namespace {

constexpr int kJumpAboveBottom = 24;
constexpr int kHintBelowTop = 8;

// Links opened from a screen that may be gone by the time the launch answers.
class WidgetLinkContext final : public LinkContext {
 public:
  WidgetLinkContext(QWidget* widget, ProviderContainer& container)
      : widget_(widget), container_(&container) {}
  bool mounted() const override { return widget_ != nullptr; }
  ProviderContainer* container() const override { return widget_ ? container_ : nullptr; }
  void showMessage(const QString& text) override {
    if (widget_) BrivoToast::show(widget_, text);
  }
  void push(const QString& location) override {
    if (!widget_) return;
    if (Navigator* navigator = Navigator::of(widget_))
      navigator->push(location);
    else
      container_->read(navigatorProvider)->push(location);
  }

 private:
  QPointer<QWidget> widget_;
  ProviderContainer* container_;
};

bool mentionsTask(const MessageList& messages) {
  for (const Message& m : messages) {
    if (m.card && m.card->taskId && !m.card->taskId->isEmpty()) return true;
    if (m.role == MessageRole::activity && taskGoalOf(m.text, m.title)) return true;
  }
  return false;
}

bool emailWaiting(const MessageList& messages) {
  for (const Message& m : messages)
    if (m.card && m.card->status == CardStatus::pending && m.card->email) return true;
  return false;
}

// The newest human-check card, while it waits; older ones are not looked at.
std::optional<QString> pendingCheck(const MessageList& messages) {
  for (qsizetype i = messages.size() - 1; i >= 0; --i) {
    const Message& m = messages[i];
    if (m.card && m.card->kind == CardKind::humanCheck)
      return m.card->status == CardStatus::pending ? std::optional(m.id) : std::nullopt;
  }
  return std::nullopt;
}

// The message that started the run under way, or none.
std::optional<QString> runKey(const MessageList& messages) {
  const qsizetype i = runRequestIndex(messages);
  return i < 0 ? std::nullopt : std::optional(messages[i].id);
}

ConversationStatus statusOf(const ThreadState& state) {
  return state.conversation ? state.conversation->status : ConversationStatus::idle;
}

}  // namespace

ThreadPane::ThreadPane(ProviderContainer& container, QString conversationId, ThreadLayout layout,
                       bool atStart, QWidget* parent)
    : QWidget(parent),
      container_(container),
      id_(std::move(conversationId)),
      layout_(layout),
      atStart_(atStart),
      model_(new ThreadListModel(this)),
      images_(new MarkdownImages(container, this)),
      view_(new ThreadView),
      autoscroll_(nullptr),
      jump_(nullptr),
      hint_(nullptr),
      composerFocus_(std::make_shared<ComposerFocus>()),
      header_(new ThreadHeader({}, {}, [this] { goBack(this, leaveTo()); })),
      deliveringTo_(new DeliveringTo(container)),
      composer_(nullptr),
      liveCard_(new LiveTaskCard),
      frame_(nullptr),
      body_(new QWidget),
      bodies_(new QStackedLayout(body_)) {
  view_->setRowLayout(layout_);
  view_->setModel(model_);
  installCards();
  signIn_ = new ChatSignInListener(container_, id_, this, [this] { return onScreen(); });
  // A chat shows the card in its list, a group at the top of its handled tab.
  if (layout_ == ThreadLayout::chat) view_->setLiveTaskWidget(liveCard_);
  view_->setImageSource([images = QPointer(images_)](const QUrl& url) -> std::optional<QImage> {
    return images ? images->image(url) : std::nullopt;
  });
  connect(images_, &MarkdownImages::arrived, view_, &ThreadView::imageArrived);
  bodies_->addWidget(view_);
  autoscroll_ = new ThreadAutoscroll(
      view_, atStart_,
      [self = QPointer(this)] {
        if (self) self->view_->setGraphicsEffect(nullptr);
      },
      this);
  if (atStart_) {
    // Unseen until it has been placed at the oldest message.
    auto* hidden = new QGraphicsOpacityEffect(view_);
    hidden->setOpacity(0);
    view_->setGraphicsEffect(hidden);
  }
  jump_ = new JumpToLatestButton([this] { autoscroll_->jumpToLatest(); }, body_);
  jump_->hide();
  hint_ = new ReconnectingHint(body_);
  body_->installEventFilter(this);
  composer_ = new ChatCallComposer(
      container_, ChatCallOptions{.conversationId = id_,
                                  .callAllowed = layout_ == ThreadLayout::chat,
                                  .hint = composerHint(),
                                  .idleLine = std::nullopt,
                                  .onSend = [this](const QString& text) { send(text, {}); },
                                  .onVoice =
                                      [this](QCoro::Task<std::optional<QString>> transcript) {
                                        sendVoice(std::move(transcript));
                                      },
                                  .onSendWithMedia =
                                      [this](const QString& text, const QList<MediaRef>& media) {
                                        send(text, media);
                                      },
                                  .focus = composerFocus_});
  connect(composerFocus_.get(), &ComposerFocus::focusChanged, this, [this](bool focused) {
    if (!focused && editing_) setEditing(false);
  });
  // The delivery target stands under the header.
  auto* top = new QWidget;
  top->setAttribute(Qt::WA_TranslucentBackground);
  auto* topColumn = new QVBoxLayout(top);
  topColumn->setContentsMargins(0, 0, 0, 0);
  topColumn->setSpacing(0);
  QWidget* composerArea = composer_;
  if (layout_ == ThreadLayout::group) {
    // An intent's own top bar stands in for the chat header and the delivery target.
    header_->setParent(this);
    header_->hide();
    deliveringTo_->setParent(this);
    deliveringTo_->hide();
    groupBar_ = new GroupTopBar([this] { goBack(this, leaveTo()); });
    orbRow_ = new WorkingOrbRow;
    orbRow_->hide();
    topColumn->addWidget(groupBar_);
    topColumn->addWidget(orbRow_);
    handled_ = new BeingHandledView(cards_);
    // Held here until the handled tab shows a run.
    liveCard_->setParent(handled_);
    liveCard_->hide();
    bodies_->addWidget(handled_);
    tabBar_ = new GroupTabBar([this](GroupTab tab) { setTab(tab); });
    composerArea = new QWidget;
    composerArea->setAttribute(Qt::WA_TranslucentBackground);
    auto* below = new QVBoxLayout(composerArea);
    below->setContentsMargins(0, 0, 0, 0);
    below->setSpacing(4);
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

  connect(view_, &ThreadView::offsetChanged, this,
          [this](qreal offset) { setAway(ThreadAutoscroll::awayFromLatest(offset)); });
  connect(view_, &ThreadView::linkActivated, this, &ThreadPane::openLink);
  connect(view_, &ThreadView::retryRequested, this, &ThreadPane::retry);
  connect(view_, &ThreadView::loadOlderRequested, this,
          [this] { detach(thread()->loadOlder(), "load earlier messages"); });

  // What the listeners compare with: they act on changes from here on.
  const ThreadState now = container_.readState(threadProvider(id_));
  deleted_ = now.deleted;
  status_ = statusOf(now);
  if (const Message* streaming = now.streaming()) streamingText_ = streaming->text;
  openedCheck_ = std::nullopt;
  lastCheck_ = pendingCheck(now.messages);

  subscriptions_.push_back(container_.listen(
      threadProvider(id_), [this](const ThreadState& state) { onThread(state); }));
  subscriptions_.push_back(container_.listen(
      threadLayoutProvider(id_), [this](const ThreadState& state) { render(state); }, Fire::now));
  subscriptions_.push_back(container_.listen(
      browserFrameProvider(id_),
      [this](const std::optional<BrowserFrame>& frame) {
        liveFrame_ = frame;
        if (frame && frame->taskId && !taskWatched_) taskWatched_ = true;
        if (frame && frame->taskId) container_.read(browserTaskProvider(id_))->refreshSoon();
        onFrame();
      },
      Fire::now));
  subscriptions_.push_back(container_.listen(
      browserTaskProvider(id_),
      [this](const std::optional<TaskSnapshot>& snapshot) {
        snapshot_ = snapshot;
        renderRows(shown_);
        follow(shown_);
      },
      Fire::now));
  subscriptions_.push_back(container_.listen(
      threadStallProvider(id_),
      [this](bool stalled) {
        stalled_ = stalled;
        syncHint();
      },
      Fire::now));
  subscriptions_.push_back(container_.listen(
      offlineMessageProvider,
      [this](const std::shared_ptr<std::optional<QString>>& text) {
        bannerShown_ = text && text->has_value();
        syncHint();
      },
      Fire::now));
  // Call mode lives as long as the composer that shows it.
  subscriptions_.push_back(container_.keep(callModeProvider(std::optional<QString>(id_))));
}

ThreadPane::~ThreadPane() = default;

std::shared_ptr<ThreadNotifier> ThreadPane::thread() const {
  return container_.read(threadProvider(id_));
}

// Every publish of the thread, streamed text included.
void ThreadPane::onThread(const ThreadState& state) {
  if (state.deleted && !deleted_) {
    deleted_ = true;
    leave();
    return;
  }
  deleted_ = state.deleted;

  const ConversationStatus status = statusOf(state);
  if (status != status_) {
    status_ = status;
    if (status == ConversationStatus::idle && stopping_) stopping_ = false;
    if (taskWatched_) container_.read(browserTaskProvider(id_))->refreshSoon();
  }

  // Streamed text does not raise the revision: this is the only path by which it reaches the
  // list, and it changes only the streaming row.
  const Message* streaming = state.streaming();
  const std::optional<QString> text =
      streaming ? std::optional(streaming->text) : std::optional<QString>();
  if (text != streamingText_) {
    streamingText_ = text;
    if (streaming) {
      model_->updateRow({.kind = ThreadRow::Kind::message,
                         .key = streaming->id,
                         .message = *streaming,
                         .streaming = true});
      autoscroll_->follow(shownMessages(state, layout_), tailOf(state));
    }
  }

  const std::optional<QString> check = pendingCheck(state.messages);
  if (check != lastCheck_) {
    lastCheck_ = check;
    if (check && check != openedCheck_) {
      openedCheck_ = check;
      if (onScreen()) openBrowser();
    }
  }
}

// Only when the thread's revision changes.
void ThreadPane::render(const ThreadState& state) {
  shown_ = state;
  if (layout_ == ThreadLayout::group) {
    QList<Message> messages;
    messages.reserve(state.messages.size());
    for (const Message& m : state.messages) messages << m;
    tabBar_->setPendingCount(int(pendingCards(messages).size()));
    handled_->render(state.conversation, messages, state.resolving);
  }
  showBody(state);
  renderHeader(state);
  renderComposer();
  if (!taskWatched_ && mentionsTask(state.messages)) {
    taskWatched_ = true;
    QMetaObject::invokeMethod(
        this, [this] { container_.read(browserTaskProvider(id_))->refreshSoon(); },
        Qt::QueuedConnection);
  }
  onFrame();  // the rows, with the run
}

void ThreadPane::renderRows(const ThreadState& state) {
  const std::optional<QString> key = runKey(state.messages);
  const bool stopped = stoppedRun_ && stoppedRun_ == key;
  run_ =
      browseRunFor(state.conversation, liveFrame_, state.messages, snapshot_, stopped, stopping_);
  renderLiveCard(state);
  model_->setRows(threadRows(state, layout_, snapshot_, run_.has_value()));
  // The sign-in sheet opens over the thread, not in the middle of drawing it.
  if (!signInCheckQueued_) {
    signInCheckQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          signInCheckQueued_ = false;
          signIn_->check();
        },
        Qt::QueuedConnection);
  }
}

void ThreadPane::renderLiveCard(const ThreadState& state) {
  if (handled_) handled_->setLiveCard(run_ ? liveCard_ : nullptr);
  if (!run_) return;
  LiveTaskCardInputs inputs = LiveTaskCardInputs::fromRun(*run_);
  const std::optional<Message> paymentCard = runPaymentCard(state.messages);
  const std::optional<Message> pending = pendingRunPaymentCard(state.messages);
  if (paymentCard)
    inputs.payment = pending && pending->card ? pending->card->payment : std::nullopt;
  inputs.payable = pending.has_value();
  const QString payId = pending ? pending->id : QString();
  LiveTaskCardActions actions{
      .open = [this] { openBrowser(); },
      .stop =
          [this] {
            // A failed stop was already shown.
            const auto quietStop = [](QPointer<ThreadPane> self) -> QCoro::Task<> {
              if (!self) co_return;
              try {
                co_await self->stop();
              } catch (const std::exception&) {
              }
            };
            detach(quietStop(QPointer(this)), "live task card stop");
          },
      .pay = pending ? std::function<void()>([this, payId] { revealPayment(payId); })
                     : std::function<void()>()};
  liveCard_->setActions(std::move(actions));
  liveCard_->setInputs(inputs);
}

void ThreadPane::revealPayment(const QString& messageId) {
  logLine(QStringLiteral("[scroll] Pay now -> reveal ") + messageId + QStringLiteral(" group=") +
          (layout_ == ThreadLayout::group ? QStringLiteral("true") : QStringLiteral("false")));
  if (layout_ == ThreadLayout::chat)
    autoscroll_->reveal(messageId);
  else if (tab_ != GroupTab::handled)
    setTab(GroupTab::handled);
}

void ThreadPane::onFrame() {
  // An active conversation without a live frame asks once for the newest one.
  const bool active = statusOf(shown_) != ConversationStatus::idle;
  const bool wanted = active && !liveFrame_;
  if (wanted && !catchUp_.active())
    catchUp_ = container_.keep(latestFrameProvider(id_));
  else if (!wanted)
    catchUp_.close();
  renderRows(shown_);
  follow(shown_);
}

void ThreadPane::follow(const ThreadState& state) {
  autoscroll_->follow(shownMessages(state, layout_), tailOf(state));
}

ThreadTail ThreadPane::tailOf(const ThreadState& state) const {
  return ThreadTail{
      .status = statusOf(state),
      .activity = state.conversation ? state.conversation->activity.value_or(QString()) : QString(),
      .run = run_ ? std::optional(browseStateLabel(run_->state)) : std::nullopt,
      .frameId = liveFrame_ ? std::optional(liveFrame_->frameId) : std::nullopt,
      .steps = snapshot_ ? int(snapshot_->steps.size()) : 0};
}

void ThreadPane::showBody(const ThreadState& state) {
  QString kind = QStringLiteral("list");
  if (state.messages.isEmpty() && state.error)
    kind = QStringLiteral("error");
  else if (state.messages.isEmpty() && state.loading)
    kind = QStringLiteral("loading");
  const bool handled = kind == QLatin1String("list") && tab_ == GroupTab::handled;
  if (kind == shownBody_) {
    if (kind == QLatin1String("list"))
      bodies_->setCurrentWidget(handled ? static_cast<QWidget*>(handled_) : view_);
    return;
  }
  shownBody_ = kind;
  if (stateView_) {
    bodies_->removeWidget(stateView_);
    stateView_->deleteLater();
    stateView_ = nullptr;
  }
  if (kind == QLatin1String("list")) {
    bodies_->setCurrentWidget(handled ? static_cast<QWidget*>(handled_) : view_);
  } else {
    if (kind == QLatin1String("error"))
      stateView_ = new ErrorView(state.error, [this] { detach(thread()->refresh(), "retry"); });
    else
      stateView_ = new LoadingView;
    bodies_->addWidget(stateView_);
    bodies_->setCurrentWidget(stateView_);
  }
  placeOverlays();
}

void ThreadPane::setTab(GroupTab tab) {
  if (layout_ != ThreadLayout::group) return;
  tab_ = tab;
  tabBar_->setTab(tab);
  showBody(shown_);
  placeOverlays();
}

void ThreadPane::renderHeader(const ThreadState& state) {
  if (layout_ == ThreadLayout::group) {
    groupBar_->setConversation(state.conversation);
    const bool active = state.conversation && state.conversation->isActive();
    orbRow_->setVisible(active);
    if (active) orbRow_->setConversation(*state.conversation);
    if (statusOf(state) != ConversationStatus::idle)
      groupBar_->setEndAction([self = QPointer(this)]() -> QCoro::Task<> {
        if (self) co_await self->end();
      });
    else
      groupBar_->setEndAction({});
    if (state.conversation)
      groupBar_->setMenuAction([this, conversation = *state.conversation] {
        const auto leave = [self = QPointer(this)] {
          if (!self) return;
          if (Navigator* navigator = Navigator::of(self))
            navigator->go(self->leaveTo());
          else
            self->container_.read(navigatorProvider)->go(self->leaveTo());
        };
        detach(showConversationActions(this, container_, conversation, leave), "intent actions");
      });
    else
      groupBar_->setMenuAction({});
  }
  if (!state.conversation) {
    header_->setTitle({});
    header_->setCaption({});
    header_->setEndAction({});
    return;
  }
  header_->setTitle(state.conversation->displayTitle());
  header_->setCaption(threadCaption(*state.conversation, *container_.read(clockProvider)));
  if (statusOf(state) != ConversationStatus::idle)
    header_->setEndAction([self = QPointer(this)]() -> QCoro::Task<> {
      if (self) co_await self->end();
    });
  else
    header_->setEndAction({});
}

void ThreadPane::renderComposer() {
  composer_->setIdleLine(composerLine());
  // Call mode is a chat's, and never while a pending send is being changed.
  composer_->setCallAllowed(layout_ == ThreadLayout::chat && !editing_);
  composer_->setHint(composerHint());
}

QString ThreadPane::composerHint() const {
  if (editing_) return QStringLiteral("What should I change?");
  if (emailWaiting(shown_.messages)) return QStringLiteral("Suggest a change to the email");
  if (layout_ == ThreadLayout::group) {
    const QString title =
        shown_.conversation ? shown_.conversation->displayTitle() : QStringLiteral("this intent");
    return QStringLiteral("Talk inside ") + title + QStringLiteral("…");
  }
  return QStringLiteral("Continue this conversation…");
}

std::optional<QString> ThreadPane::composerLine() const {
  if (statusOf(shown_) == ConversationStatus::working)
    return QStringLiteral("Brivo keeps working even if you leave the app.");
  return std::nullopt;
}

QCoro::Task<bool> ThreadPane::stop() {
  // One stop at a time: a second tap on End sends nothing.
  if (stopping_) co_return false;
  QPointer self(this);
  stopping_ = true;
  stoppedRun_ = runKey(shown_.messages);
  renderRows(shown_);
  auto task = container_.read(browserTaskProvider(id_));
  detach(task->cancel(), "browser task stop");
  auto thread = this->thread();
  const auto [stopped, failure] = co_await settle(thread->stop());
  if (!self) {
    if (failure) std::rethrow_exception(failure);
    co_return stopped.value_or(false);
  }
  if (failure) {
    stopping_ = false;
    stoppedRun_.reset();
    renderRows(shown_);
    showError(this, failure);
    std::rethrow_exception(failure);
  }
  if (!*stopped) {
    // The service did not stop the work: it goes on, and the user may try again.
    stopping_ = false;
    stoppedRun_.reset();
    renderRows(shown_);
    BrivoToast::error(this, QString::fromUtf8(kStopRefusedText));
    co_return false;
  }
  co_return true;
}

QCoro::Task<> ThreadPane::end() {
  QPointer self(this);
  bool stopped = false;
  try {
    stopped = co_await stop();
  } catch (const std::exception&) {
    co_return;  // shown by stop
  }
  if (!stopped || !self || !onScreen()) co_return;
  if (Navigator* navigator = Navigator::of(this))
    navigator->go(QStringLiteral("/"));
  else
    container_.read(navigatorProvider)->go(QStringLiteral("/"));
}

void ThreadPane::edit() {
  setEditing(true);
  container_.read(callModeProvider(std::optional<QString>(id_)))->end();
  composerFocus_->request();
}

void ThreadPane::setEditing(bool editing) {
  if (editing == editing_) return;
  editing_ = editing;
  renderComposer();
}

void ThreadPane::send(const QString& text, const QList<MediaRef>& media) {
  setEditing(false);
  detach(thread()->send(text, media), "send a message");
}

void ThreadPane::sendVoice(QCoro::Task<std::optional<QString>> transcript) {
  setEditing(false);
  detach(thread()->sendVoice(std::move(transcript)), "send a voice message");
}

void ThreadPane::retry(const QString& messageId) {
  auto thread = this->thread();
  if (const Message* message = thread->state().messageById(messageId))
    detach(thread->retry(*message), "retry a message");
}

void ThreadPane::openLink(const QString& link) {
  const auto opener = container_.read(urlOpenerProvider);
  detach((*opener)(std::make_shared<WidgetLinkContext>(this, container_), link), "thread link");
}

void ThreadPane::installCards() {
  QPointer self(this);
  CardHost host;
  host.choose = [self](const Message& m, CardChoice choice, std::optional<QString> answer) {
    if (self)
      detach(self->answerCard(m, choice, std::move(answer), false, std::nullopt), "answer a card");
  };
  host.signInAnswer = [self](const Message& m, QString text, bool save,
                             std::optional<QString> username) {
    if (self)
      detach(self->answerCard(m, CardChoice::answer, std::move(text), save, std::move(username)),
             "answer a sign-in question");
  };
  host.edit = [self] {
    if (self) self->edit();
  };
  host.openBrowser = [self] {
    if (self) self->openBrowser();
  };
  host.handBack = [self](const Message& m) {
    if (self) detach(self->handBack(m), "hand the browser back");
  };
  host.connect = [self](const MessageCard& card, QString link) {
    if (!self) return;
    detach(openConnectCard(std::make_shared<WidgetLinkContext>(self, self->container_), card,
                           std::move(link)),
           "connect card");
  };
  host.pageUrl = [self]() -> std::optional<QString> {
    return self ? self->pageUrl() : std::nullopt;
  };
  host.clock = container_.read(clockProvider);
  host.sends = container_.read(sendsApiProvider);
  host.container = &container_;
  host.track = [self](const QString& event, const QList<std::pair<QString, int>>& properties) {
    if (!self) return;
    Json json = Json::object();
    for (const auto& [key, value] : properties) json[key.toStdString()] = value;
    if (const auto analytics = self->container_.tryRead(analyticsProvider))
      track(*analytics, event, json);
  };
  const auto payments = container_.read(paymentCardHookProvider);
  cards_ = std::make_shared<CardRowWidgets>(std::move(host), payments->paint);
  view_->setRowWidgets(ThreadRow::Kind::card, cards_);
}

QCoro::Task<> ThreadPane::answerCard(Message message, CardChoice choice,
                                     std::optional<QString> answer, bool save,
                                     std::optional<QString> username) {
  QPointer self(this);
  auto thread = this->thread();
  auto resolve = [&] { return thread->resolveCard(message, choice, answer, save, username); };
  const auto [failure] = co_await settle(resolve);
  if (!failure || !self) co_return;
  const std::optional<MessageCard>& card = message.card;
  if (card && card->kind == CardKind::connect) {
    logAppError(AppAction::skipConnect, failure, card->toolkit);
    BrivoToast::error(this, appErrorMessage(failure, AppAction::skipConnect,
                                            connectCardAppName(&container_, *card)));
    co_return;
  }
  showError(this, failure);
}

QCoro::Task<> ThreadPane::handBack(Message message) {
  QPointer self(this);
  auto thread = this->thread();
  auto giveBack = [&] { return thread->handBack(message); };
  const auto [failure] = co_await settle(giveBack);
  if (failure && self) showError(this, failure);
}

std::optional<QString> ThreadPane::pageUrl() const {
  if (liveFrame_ && !liveFrame_->url.isEmpty()) return liveFrame_->url;
  if (snapshot_) {
    for (auto it = snapshot_->steps.crbegin(); it != snapshot_->steps.crend(); ++it)
      if (it->url && !it->url->isEmpty()) return it->url;
    if (snapshot_->task.finalUrl) return snapshot_->task.finalUrl;
  }
  return std::nullopt;
}

void ThreadPane::openBrowser() {
  const QString location =
      layout_ == ThreadLayout::group ? AppRoutes::intentBrowser(id_) : AppRoutes::browser(id_);
  if (Navigator* navigator = Navigator::of(this))
    navigator->push(location);
  else
    container_.read(navigatorProvider)->push(location);
}

void ThreadPane::leave() {
  BrivoToast::show(this, QString::fromUtf8(kConversationDeletedText), ToastKind::info);
  if (Navigator* navigator = Navigator::of(this))
    navigator->go(leaveTo());
  else
    container_.read(navigatorProvider)->go(leaveTo());
}

QString ThreadPane::leaveTo() const {
  return layout_ == ThreadLayout::group ? QStringLiteral("/intents") : QStringLiteral("/");
}

bool ThreadPane::onScreen() const {
  const Navigator* navigator = Navigator::of(this);
  if (!navigator) navigator = container_.read(navigatorProvider).get();
  const QString mine =
      layout_ == ThreadLayout::group ? AppRoutes::intent(id_) : AppRoutes::thread(id_);
  return RouteLocation::parse(navigator->location()).path == RouteLocation::parse(mine).path;
}

void ThreadPane::setAway(bool away) {
  if (away == away_) return;
  away_ = away;
  jump_->setVisible(away_ && shownBody_ == QLatin1String("list"));
  placeOverlays();
}

void ThreadPane::syncHint() {
  hint_->setState(stalled_, bannerShown_);
  placeOverlays();
}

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

bool ThreadPane::eventFilter(QObject* watched, QEvent* event) {
  if (watched == body_ && event->type() == QEvent::Resize) placeOverlays();
  return QWidget::eventFilter(watched, event);
}

ThreadScreen::ThreadScreen(ProviderContainer& container, std::optional<QString> conversationId,
                           ThreadLayout layout, bool atStart, QWidget* parent)
    : QWidget(parent), id_(std::move(conversationId)) {
  setObjectName(QStringLiteral("ThreadScreen"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  if (id_) {
    pane_ = new ThreadPane(container, *id_, layout, atStart);
    column->addWidget(pane_);
  } else {
    home_ = new NewChatView(container);
    column->addWidget(home_);
  }
  auto open = container.read(openConversationIdProvider);
  open_ = open;
  // Never during a build or a tear-down: a newer screen's id is written after this one's.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [weak = open_, id = id_] {
        if (auto open = weak.lock()) open->set(id);
      },
      Qt::QueuedConnection);
}

ThreadScreen::~ThreadScreen() {
  if (!id_) return;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [weak = open_, id = *id_] {
        if (auto open = weak.lock()) open->clearIf(id);
      },
      Qt::QueuedConnection);
}

void registerConversationScreens(ScreenRegistry& registry) {
  registry.add(ScreenId::thread,
               [](ProviderContainer& container, const ScreenArgs& args) -> QWidget* {
                 return new ThreadScreen(container, args.id, ThreadLayout::chat, args.startAtTop);
               });
  registry.add(ScreenId::conversations, [](ProviderContainer& container, const ScreenArgs&) {
    return static_cast<QWidget*>(new ConversationsScreen(container));
  });
  registerIntentScreens(registry);
}

/*
 * Lets a person start a conversation and shows that first message until its thread can open.
 * Provider state drives the screen: listeners call render(), which picks the call, home or message
 * page and then updates the composer, while the list of conversations separately drives the live
 * task layer inside the home page. Typed text, voice, suggestions, the announcement and a retry
 * all end in open(), which waits for the start and then goes to the thread or shows the error. The
 * busy check of the shared new chat provider keeps a second start from overlapping the first. Back
 * actions end call mode before anything else gets them.
 */
#include "features/conversations/home/new_chat_view.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "core/design/app_palette.h"
#include "core/design/brand.h"
#include "core/design/design_context.h"
#include "core/design/mascot_orb.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/design/text_style.h"
#include "core/errors/detach.h"
#include "core/errors/settle.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/navigator.h"
#include "core/widgets/brivo_toast.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/thin_scroll_bar.h"
#include "features/announcements/presentation/providers/announcement_provider.h"
#include "features/browser/presentation/providers/browser_frame_provider.h"
#include "features/browser/presentation/providers/browser_providers.h"
#include "features/browser/presentation/widgets/live_task_card.h"
#include "features/calls/domain/call_request.h"
#include "features/calls/parts/call_question.h"
#include "features/calls/presentation/providers/call_mode_provider.h"
#include "features/conversations/composer/chat_call_composer.h"
#include "features/conversations/composer/thread_composer.h"
#include "features/conversations/home/delivering_to.h"
#include "features/conversations/home/home_parts.h"
#include "features/conversations/home/home_suggestions.h"
#include "features/conversations/presentation/providers/conversations_providers.h"
#include "features/conversations/presentation/providers/home_providers.h"
#include "features/conversations/presentation/providers/new_chat_provider.h"
#include "features/conversations/presentation/providers/thread_provider.h"
#include "features/conversations/thread/thread_frame.h"
#include "features/conversations/thread/thread_list_model.h"
#include "features/conversations/thread/thread_view.h"
#include "features/for_you/presentation/providers/for_you_providers.h"
#include "features/settings/presentation/providers/settings_lists.h"
#include "features/settings/presentation/widgets/routine_form.h"
#include "features/tasks/presentation/providers/browser_task_provider.h"
#include "records/step_narration.h"

std::optional<QString> runningOf(const QList<Conversation>& conversations) {
  const Conversation* newest = nullptr;
  for (const Conversation& c : conversations) {
    if (c.kind != ConversationKind::chat || c.status == ConversationStatus::idle) continue;
    // The comparison is strict, so of two chats with the same update time the one earlier in the
    // list wins.
    if (!newest || c.updatedAt > newest->updatedAt) newest = &c;
  }
  return newest ? std::optional(newest->id) : std::nullopt;
}

NewChatView::NewChatView(ProviderContainer& container, QWidget* parent)
    : QWidget(parent),
      container_(container),
      topBar_(new HomeTopBar(container)),
      body_(home_parts::transparent(new QWidget)),
      bodies_(new QStackedLayout(body_)),
      callPage_(home_parts::transparent(new QWidget)),
      homePage_(home_parts::transparent(new QWidget)),
      homeLayers_(new QStackedLayout(homePage_)),
      idle_(new HomeIdleView(container)),
      messagePage_(home_parts::transparent(new QWidget)),
      messageQuestion_(new CallQuestion),
      model_(new ThreadListModel(this)),
      list_(new ThreadView),
      composerArea_(home_parts::transparent(new QWidget)) {
  setObjectName(QStringLiteral("new-chat"));
  setFocusPolicy(Qt::StrongFocus);
  connect(topBar_, &HomeTopBar::announcementTapped, this, &NewChatView::tapAnnouncement);
  connect(idle_, &HomeIdleView::connectTapped, this,
          [this] { home_parts::goTo(this, container_, QStringLiteral("/connectors"), false); });
  connect(idle_, &HomeIdleView::chatStarted, this, &NewChatView::startChat);

  auto* callColumn = new QVBoxLayout(callPage_);
  callColumn->setContentsMargins(home_parts::kSide, 0, home_parts::kSide, 12);
  callColumn->addStretch(1);
  // A question of its own, apart from messageQuestion_, because a widget can sit in just one page.
  // callQuestion() finds it by type, so this page should hold no other.
  callColumn->addWidget(new CallQuestion);

  homeLayers_->addWidget(idle_);

  auto* messageColumn = new QVBoxLayout(messagePage_);
  messageColumn->setContentsMargins(0, 0, 0, 0);
  messageColumn->setSpacing(0);
  auto* questionRow = new QVBoxLayout;
  questionRow->setContentsMargins(home_parts::kSide, 12, home_parts::kSide, 0);
  questionRow->addWidget(messageQuestion_);
  messageColumn->addLayout(questionRow);
  list_->setModel(model_);
  messageColumn->addWidget(list_, 1);
  // The row's key isn't needed: the list holds one message at most, and the provider knows which
  // one to retry.
  connect(list_, &ThreadView::retryRequested, this, [this](const QString&) { retry(); });

  bodies_->addWidget(callPage_);
  bodies_->addWidget(homePage_);
  bodies_->addWidget(messagePage_);

  auto* header = home_parts::transparent(new QWidget);
  auto* headerColumn = new QVBoxLayout(header);
  headerColumn->setContentsMargins(0, 0, 0, 0);
  headerColumn->setSpacing(0);
  headerColumn->addWidget(topBar_);
  headerColumn->addWidget(new DeliveringTo(container_));

  // The layout starts empty; rebuildComposer() fills it, so it has to exist before the first
  // render().
  new QVBoxLayout(composerArea_);
  composerArea_->layout()->setContentsMargins(0, 0, 0, 0);
  frame_ = new ThreadFrame(header, body_, composerArea_);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(frame_);

  // Takes a value of any type and ignores it, since render() reads the state it needs itself. One
  // lambda can thus serve providers of different types.
  const auto again = [this](const auto&) { render(); };
  subscriptions_.push_back(container_.listen(newChatProvider, again));
  subscriptions_.push_back(container_.listen(callModeProvider(std::nullopt), again));
  subscriptions_.push_back(container_.listen(hasConnectedAppProvider, again));
  subscriptions_.push_back(container_.listen(forYouProvider, again));
  subscriptions_.push_back(container_.listen(homeFreshStartProvider, again));
  // Conversations change on their own account, so they redraw just the live task and leave the
  // message rows and the composer untouched.
  subscriptions_.push_back(container_.listen(
      conversationsProvider, [this](const AsyncValue<ConversationList>&) { renderLiveTask(); }));
  renderLiveTask();
  render();
}

NewChatView::~NewChatView() = default;

bool NewChatView::callOn() const { return container_.readState(callModeProvider(std::nullopt)); }

// Gives the question on the page now in front, or null when there is none. Visibility is asked
// relative to the page, so the answer holds before the window is shown.
CallQuestion* NewChatView::callQuestion() const {
  if (bodies_->currentWidget() == callPage_) return callPage_->findChild<CallQuestion*>();
  if (bodies_->currentWidget() != messagePage_) return nullptr;
  return messageQuestion_->isVisibleTo(messagePage_) ? messageQuestion_ : nullptr;
}

QString NewChatView::shownBody() const {
  if (bodies_->currentWidget() == callPage_) return QStringLiteral("call");
  if (bodies_->currentWidget() == messagePage_) return QStringLiteral("message");
  return homeLayers_->currentWidget() == idle_ ? QStringLiteral("idle")
                                               : QStringLiteral("live-task");
}

// Derives the whole body from provider state, so it can run again at any time. Without a message
// it shows the call page or the home page; with one, the message page, whether or not call mode is
// on.
void NewChatView::render() {
  const NewChatState chat = container_.readState(newChatProvider);
  const bool call = callOn();
  if (!chat.message) {
    bodies_->setCurrentWidget(call ? callPage_ : homePage_);
    model_->setRows({});
    // A welcome only for a user known to have no app, and no channel card to show instead.
    bool firstRun = container_.readState(hasConnectedAppProvider) == false;
    if (firstRun) {
      const AsyncValue<ForYouDeck> forYou = container_.readState(forYouProvider);
      // Until the deck has a value the welcome stands. When a deck with a channel card arrives,
      // the listener renders again and the welcome gives way.
      if (const ForYouDeck* deck = forYou.valueOrNull())
        for (const ForYouCard& card : deck->cards)
          if (isForYouChannelCard(card)) firstRun = false;
    }
    idle_->setFirstRun(firstRun);
  } else {
    const Message& m = *chat.message;
    QList<ThreadRow> rows{{.kind = ThreadRow::Kind::message, .key = m.id, .message = m}};
    // A failed message stands alone, ready for a retry. Otherwise a thinking row follows it.
    if (m.delivery != Delivery::failed) {
      // The status row needs a conversation to describe, and none is at hand yet, so a working one
      // is made up with the message's own time.
      Conversation placeholder;
      placeholder.status = ConversationStatus::working;
      placeholder.createdAt = placeholder.updatedAt = m.createdAt;
      rows.push_back({.kind = ThreadRow::Kind::status,
                      .key = QString::fromLatin1(kThinkingKey),
                      .conversation = placeholder});
    }
    model_->setRows(rows);
    messageQuestion_->setVisible(call);
    bodies_->setCurrentWidget(messagePage_);
  }
  rebuildComposer();
}

// Keeps the run card in step with the chat that runergoes: the same id keeps the present card and
// its state, a different one replaces it, and none leaves the idle home.
void NewChatView::renderLiveTask() {
  const AsyncValue<ConversationList> list = container_.readState(conversationsProvider);
  const ConversationList* conversations = list.valueOrNull();
  const std::optional<QString> running =
      runningOf(conversations ? *conversations : ConversationList());
  if (runCard_ && running == runCard_->conversationId()) return;
  if (runCard_) {
    homeLayers_->removeWidget(runCard_);
    runCard_->deleteLater();
    runCard_ = nullptr;
  }
  // Brings the idle home forward before a new card is added, so it is what remains when nothing
  // runs.
  homeLayers_->setCurrentWidget(idle_);
  if (!running) return;
  runCard_ = new HomeRunCard(container_, *running);
  homeLayers_->addWidget(runCard_);
  const auto show = [this](bool active) {
    homeLayers_->setCurrentWidget(active ? static_cast<QWidget*>(runCard_) : idle_);
  };
  connect(runCard_, &HomeRunCard::activeChanged, this, show);
  // The signal tells of changes, so the card's present state is applied once by hand.
  show(runCard_->active());
}

// Runs after each render but replaces the composer only when the fresh start key changes.
// Otherwise the typed text survives, and just the hint and the enabled state follow the chat and
// call mode.
void NewChatView::rebuildComposer() {
  const int key = container_.readState(homeFreshStartProvider);
  const NewChatState chat = container_.readState(newChatProvider);
  // The composer is closed while a first message is on its way and opens again if delivery fails.
  const bool enabled = !chat.message || chat.message->delivery == Delivery::failed;
  const QString hint =
      callOn() ? QString::fromUtf8(ChatCallComposer::kCallHint) : QString::fromUtf8(kHomeHint);
  if (composer_ && key == composerKey_) {
    composer_->setHint(hint);
    composer_->setComposerEnabled(enabled);
    return;
  }
  // Each fresh start gives a new composer: an empty field and nothing attached.
  composerKey_ = key;
  // On the first call this is null and nothing happens. Later, the layout drops the destroyed
  // widget by itself.
  delete composer_;
  ComposerOptions options;
  options.hint = hint;
  options.enabled = enabled;
  options.takesPrefill = true;
  options.attachments = true;
  options.voiceMessages = true;
  options.callButton = true;
  composer_ = new ThreadComposer(container_, std::move(options));
  composerArea_->layout()->addWidget(composer_);
  connect(composer_, &ThreadComposer::sent, this, &NewChatView::send);
  // The signal carries the task behind a handle, and the move takes it out, so a second receiver
  // of this signal would find it spent.
  connect(composer_, &ThreadComposer::voiceSent, this,
          [this](const PendingTranscript& transcript) { sendVoice(std::move(*transcript)); });
  connect(composer_, &ThreadComposer::callToggled, this,
          [this] { container_.read(callModeProvider(std::nullopt))->toggle(); });
}

// Ignored while an earlier start is busy. In call mode the words are turned into a call request
// before they are sent as the first message.
void NewChatView::send(const QString& text, const QList<MediaRef>& media) {
  if (container_.read(newChatProvider)->busy()) return;
  QString words = text;
  if (callOn()) {
    container_.read(callModeProvider(std::nullopt))->requested(false);
    words = callRequest(words);
  }
  detach(open(container_.read(newChatProvider)->start(words, media)), "home send");
}

void NewChatView::sendVoice(QCoro::Task<std::optional<QString>> transcript) {
  auto chat = container_.read(newChatProvider);
  if (chat->busy()) return;
  // The words aren't known yet, so the call request is chained onto the transcript task instead of
  // being built here as in send().
  if (callOn())
    transcript =
        callRequestOf(std::move(transcript), container_.read(callModeProvider(std::nullopt)));
  detach(open(chat->startVoice(std::move(transcript))), "home voice message");
}

void NewChatView::startChat(const QString& text, std::optional<QString> pillId) {
  // A double tap on a chip or the announcement starts one conversation.
  auto chat = container_.read(newChatProvider);
  if (chat->busy()) return;
  detach(open(chat->start(text, {}, std::move(pillId))), "home start");
}

void NewChatView::tapAnnouncement() {
  // startChat() checks this too, but here it must come first: otherwise a tap during a busy start
  // would mark the announcement as tapped without starting its chat.
  if (container_.read(newChatProvider)->busy()) return;
  const AsyncValue<std::optional<Announcement>> value = container_.readState(announcementProvider);
  const std::optional<Announcement>* current = value.valueOrNull();
  if (!current || !current->has_value()) return;
  const QString message = (*current)->message;
  container_.read(announcementProvider)->tapped();
  startChat(message);
}

void NewChatView::retry() { detach(open(container_.read(newChatProvider)->retry()), "home retry"); }

// The common end of all starts. settle() hands back a failure as a value instead of throwing it,
// so the error can be shown here. The view may be destroyed during the wait, so the guarded
// pointer is checked before any member is touched.
QCoro::Task<> NewChatView::open(QCoro::Task<std::optional<QString>> started) {
  QPointer self(this);
  const auto [id, failure] = co_await settle(std::move(started));
  if (!self) co_return;
  if (failure) {
    showError(this, failure);
    co_return;
  }
  // The outer value is read only after the failure check. An empty inner one means there is no
  // thread to go to, and the screen stays as it is.
  if (*id) home_parts::goTo(this, container_, AppRoutes::thread(**id), false);
}

bool NewChatView::back() {
  if (!callOn()) return false;
  container_.read(callModeProvider(std::nullopt))->end();
  return true;
}

void NewChatView::keyPressEvent(QKeyEvent* event) {
  // The key is tested first because back() has an effect: it ends call mode. When call mode is off
  // it returns false, and the key goes on to the base class.
  if ((event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) && back()) {
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void NewChatView::mousePressEvent(QMouseEvent* event) {
  // The mouse's back button follows the same rule as the back key: used up when it ended call
  // mode, passed on otherwise.
  if (event->button() == Qt::BackButton && back()) {
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

// The body of the home screen: the running chat's live task, or the idle home.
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
#include "features/apps/presentation/providers/apps_gateway.h"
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
#include "features/conversations/home/new_chat_view.h"
#include "features/conversations/presentation/providers/conversations_providers.h"
#include "features/conversations/presentation/providers/home_providers.h"
#include "features/conversations/presentation/providers/new_chat_provider.h"
#include "features/conversations/presentation/providers/thread_provider.h"
#include "features/conversations/thread/thread_frame.h"
#include "features/conversations/thread/thread_list_model.h"
#include "features/conversations/thread/thread_view.h"
#include "features/for_you/deck/home_for_you_section.h"
#include "features/settings/presentation/providers/settings_lists.h"
#include "features/settings/presentation/widgets/routine_form.h"
#include "features/tasks/presentation/providers/browser_task_provider.h"
#include "records/step_narration.h"

// The card and its layout are built before the listeners, because Fire::now runs them, and with
// them derive(), inside this constructor. An activeChanged emitted here reaches nobody, as no one
// can be connected yet, so the creator has to read active() itself.
HomeRunCard::HomeRunCard(ProviderContainer& container, QString conversationId, QWidget* parent)
    : QWidget(parent),
      container_(container),
      id_(std::move(conversationId)),
      card_(new LiveTaskCard) {
  setObjectName(QStringLiteral("home-run-card"));
  home_parts::transparent(this);
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("home-live-task"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  styleThinScrollBar(scroll->verticalScrollBar());
  auto* content = home_parts::transparent(new QWidget);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(home_parts::kSide, 12, home_parts::kSide, 12);
  column->addWidget(card_);
  // Takes up the spare height, so a short card stays at the top.
  column->addStretch(1);
  scroll->setWidget(content);
  // The scroll area fills what it holds; the page's own colour shows through instead.
  content->setAutoFillBackground(false);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);
  // Starting actions, in place until renderCard sets new ones for an active run. Paying is left
  // out because no pending payment is known yet.
  card_->setActions(LiveTaskCardActions{
      .open = [this] { open(); },
      .stop = [this] { detach(stop(), "home task stop"); },
      .pay = {},
  });
  subscriptions_.push_back(container_.listen(
      threadLayoutProvider(id_),
      [this](const ThreadState& state) {
        // A thread whose conversation is not loaded counts as idle.
        const ConversationStatus status =
            state.conversation ? state.conversation->status : ConversationStatus::idle;
        // status_ is empty on the first call, so the status found at the start is not taken for a
        // change.
        if (status_ && status != *status_) {
          // The run has ended, so a stop that was under way is over too; the next run must not
          // start out as stopping.
          if (status == ConversationStatus::idle) stopping_ = false;
          // Fetches the task again because its state may have moved with the conversation. Before
          // ask() has run there was no sign of a task, and nothing is fetched.
          if (asked_) container_.read(browserTaskProvider(id_))->refreshSoon();
        }
        status_ = status;
        derive();
      },
      Fire::now));
  subscriptions_.push_back(container_.listen(
      browserFrameProvider(id_),
      [this](const std::optional<BrowserFrame>& frame) {
        // A frame that names a task shows there is one to fetch.
        if (frame && frame->taskId) ask();
        derive();
      },
      Fire::now));
  subscriptions_.push_back(container_.listen(
      browserTaskProvider(id_), [this](const std::optional<TaskSnapshot>&) { derive(); },
      Fire::now));
  // Covers a thread that mentions a task in its messages while no frame names one. It runs after
  // the listeners, which may already have asked.
  if (!asked_ && mentionsTask(container_.readState(threadLayoutProvider(id_)).messages)) ask();
}

// Stopping counts as active, so the card stays up until the stop has gone through. No run, or one
// in another state, is inactive.
bool HomeRunCard::active() const {
  return run_ && (run_->state == BrowseState::working || run_->state == BrowseState::waiting ||
                  run_->state == BrowseState::stopping);
}

// asked_ is never reset, so this asks once in the card's life; later refreshes come from status
// changes.
void HomeRunCard::ask() {
  if (asked_) return;
  asked_ = true;
  // Queued because ask() can run inside a provider's notification or the constructor; the refresh
  // then waits for the event loop. With `this` as context, the call is dropped if the card is
  // destroyed first.
  QMetaObject::invokeMethod(
      this, [this] { container_.read(browserTaskProvider(id_))->refreshSoon(); },
      Qt::QueuedConnection);
}

void HomeRunCard::derive() {
  // Reads every source afresh instead of taking the value that fired, so each listener can call
  // this and the result does not depend on which one changed.
  const ThreadState state = container_.readState(threadLayoutProvider(id_));
  const std::optional<BrowserFrame> frame = container_.readState(browserFrameProvider(id_));
  // Without a live frame the newest one is fetched once.
  if (!frame && !catchUp_.active())
    catchUp_ = container_.keep(latestFrameProvider(id_));
  else if (frame)
    catchUp_.close();
  // stopping_ goes in as well, so a tap on stop can show before the service reports anything.
  run_ = browseRunFor(state.conversation, frame, state.messages,
                      container_.readState(browserTaskProvider(id_)), false, stopping_);
  // Drawn before the signal goes out, so whoever reveals the card on activeChanged finds it up to
  // date.
  renderCard(state.messages);
  const bool now = active();
  // Only a change between active and inactive is announced: going from working to stopping emits
  // nothing. active_ is set first, so a slot that leads back here does not emit again.
  if (now != active_) {
    active_ = now;
    emit activeChanged(now);
  }
}

void HomeRunCard::renderCard(const MessageList& messages) {
  // An inactive card keeps its last content instead of being emptied.
  if (!active()) return;
  LiveTaskCardInputs inputs = LiveTaskCardInputs::fromRun(*run_);
  // Home shows neither when the run was asked for nor how it ended.
  inputs.requestedAt.reset();
  inputs.ending.reset();
  // A pending card makes the run payable even when it carries no payment details; in that case the
  // payment from the run's own inputs stays.
  const std::optional<Message> pending = pendingRunPaymentCard(messages);
  if (pending && pending->card && pending->card->payment) inputs.payment = pending->card->payment;
  inputs.payable = pending.has_value();
  // Set again on each pass, because whether paying is offered depends on the messages of the
  // moment.
  LiveTaskCardActions actions{
      .open = [this] { open(); },
      .stop = [this] { detach(stop(), "home task stop"); },
      // The payment is made in the thread.
      .pay = pending ? std::function<void()>([this] { open(); }) : std::function<void()>()};
  card_->setActions(std::move(actions));
  card_->setInputs(inputs);
}

// Marks the run as stopping at once, then asks both the browser task and the thread to stop. Only
// the thread's answer decides the outcome. On success stopping_ stays set until the conversation
// turns idle, which the layout listener sees.
QCoro::Task<> HomeRunCard::stop() {
  // A second tap while a stop is under way does nothing.
  if (stopping_) co_return;
  // The card may be destroyed while the thread's answer is awaited, so this is tested before any
  // member is used again.
  QPointer self(this);
  stopping_ = true;
  derive();
  // Not awaited: a slow cancel does not hold up the thread's stop, and its result does not change
  // what the user is told here.
  detach(container_.read(browserTaskProvider(id_))->cancel(), "home task stop");
  auto thread = container_.read(threadProvider(id_));
  const auto [stopped, failure] = co_await settle(thread->stop());
  if (!self) co_return;
  // The order matters: the answer is read only when there is no failure, since a failed call
  // leaves no value to read.
  if (failure || !*stopped) {
    // A stop the service refused leaves the run going: the user may try again.
    stopping_ = false;
    derive();
    if (failure)
      showError(this, failure);
    else
      BrivoToast::error(this, QString::fromUtf8(kStopRefusedText));
  }
}

void HomeRunCard::open() { home_parts::goTo(this, container_, AppRoutes::thread(id_), false); }

// ---------------------------------------------------------------------------------------------

HomeRoutinesRow::HomeRoutinesRow(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  home_parts::transparent(this);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(home_parts::kSide, 0, home_parts::kSide, 0);
  row->setSpacing(6);
  // The label stands on the pills' middle line, not at the top of the row.
  row->addWidget(new IconView(BrivoIcon::sync, 18), 0, Qt::AlignVCenter);
  row->addWidget(new StyledText(QStringLiteral("Routines"), TextStyle{.size = 15, .weight = 500}),
                 0, Qt::AlignVCenter);
  count_ = new StyledText({}, TextStyle{.size = 14}, [](const AppPalette& p) { return p.muted; });
  count_->setObjectName(QStringLiteral("home-routines-count"));
  row->addWidget(count_, 0, Qt::AlignVCenter);
  // Pushes the two pills to the right edge, with the label and the count on the left.
  row->addStretch(1);
  auto* add = new OutlinePill(
      QStringLiteral("New Routine"),
      [this] { detach(showNewRoutineSheet(this, container_), "new routine from home"); },
      PillOptions{.icon = BrivoIcon::add,
                  .expand = false,
                  .height = 32,
                  .fontSize = 13,
                  .padding = 12,
                  .key = QStringLiteral("home-routines-new")});
  row->addWidget(add);
  auto* all = new OutlinePill(
      QStringLiteral("See All"),
      [this] { home_parts::goTo(this, container_, QStringLiteral("/routines"), true); },
      PillOptions{.expand = false,
                  .height = 32,
                  .fontSize = 13,
                  .padding = 12,
                  .key = QStringLiteral("home-routines-see-all")});
  row->addWidget(all);
  sub_ = container_.listen(
      routinesProvider,
      [this](const AsyncValue<QList<Routine>>& routines) {
        // Without a list the count is hidden, so "0 active" appears only when a list was read and
        // none of it is enabled.
        const QList<Routine>* list = routines.valueOrNull();
        count_->setVisible(list != nullptr);
        if (!list) return;
        // Counts enabled routines, not all of them: two enabled out of five read "2 active".
        const auto on =
            std::count_if(list->begin(), list->end(), [](const Routine& r) { return r.enabled; });
        count_->setText(QString::number(on) + QStringLiteral(" active"));
      },
      Fire::now);
}

// ---------------------------------------------------------------------------------------------

HomeIdleView::HomeIdleView(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), pages_(new QStackedLayout(this)) {
  // Both pages are built here and stay in the stack, so switching between them later keeps their
  // widgets and state.
  setObjectName(QStringLiteral("home-idle"));
  home_parts::transparent(this);

  welcome_ = home_parts::transparent(new QWidget);
  auto* column = new QVBoxLayout(welcome_);
  column->setContentsMargins(24, 0, 24, 0);
  column->setSpacing(14);
  // Pairs with the stretch at the end of the column to centre the welcome content vertically.
  column->addStretch(1);
  auto* orb = new MascotOrb(MascotState::idle, 96);
  column->addWidget(orb, 0, Qt::AlignHCenter);
  auto* title = new StyledText(QStringLiteral("Hey, I'm Brivo."), displayStyle({}, 30));
  title->setAlignment(Qt::AlignHCenter);
  column->addWidget(title);
  // The texts hold characters outside ASCII, such as the long dash, so they are decoded with
  // fromUtf8 below.
  for (const char* text :
       {"Talk to me whenever you want something done — a table, a plan, a message to someone. "
        "I'll learn what you like, find the right options and get it done.",
        "To get started, connect your apps. This lets me read your mail and calendar and act for "
        "you — always asking first before anything is sent."}) {
    auto* line = new StyledText(QString::fromUtf8(text), TextStyle{.size = 15, .lineHeight = 1.4},
                                [](const AppPalette& p) { return p.muted; });
    line->setAlignment(Qt::AlignHCenter);
    column->addWidget(line);
  }
  // Only emits a signal; what connecting apps involves is left to the owner of this view.
  auto* connect = new InkPill(
      QStringLiteral("Connect your apps"), [this] { emit connectTapped(); },
      PillOptions{
          .icon = BrivoIcon::bolt, .expand = false, .key = QStringLiteral("home-connect-apps")});
  column->addWidget(connect, 0, Qt::AlignHCenter);
  column->addStretch(1);
  pages_->addWidget(welcome_);

  idle_ = home_parts::transparent(new QWidget);
  auto* idleColumn = new QVBoxLayout(idle_);
  idleColumn->setContentsMargins(0, 8, 0, 8);
  idleColumn->setSpacing(10);
  idleColumn->addWidget(new HomeRoutinesRow(container));
  // The stretch factor of 1 gives this section the spare height, while the other rows keep to
  // theirs.
  idleColumn->addWidget(new HomeForYouSection(container, QMargins(0, 20, 0, 16)), 1);
  suggestions_ = new HomeSuggestions(container);
  // Passes the signal on as this view's own. The call is qualified because the local variable
  // `connect` above hides the member function of that name.
  QObject::connect(suggestions_, &HomeSuggestions::chatStarted, this, &HomeIdleView::chatStarted);
  // The suggestions show the meeting invites, kept fresh while home shows.
  idleColumn->addWidget(new MeetingInvitesRefresher(container, suggestions_));
  pages_->addWidget(idle_);
  // Home starts as the idle page; the welcome page appears only after setFirstRun(true).
  pages_->setCurrentWidget(idle_);
}

void HomeIdleView::setFirstRun(bool firstRun) {
  firstRun_ = firstRun;
  pages_->setCurrentWidget(firstRun ? welcome_ : idle_);
}

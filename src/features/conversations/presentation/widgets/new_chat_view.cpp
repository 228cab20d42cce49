/*
 * Builds the home page where a new chat starts, from the top bar down to the composer. Typed text,
 * voice, suggestion chips and the announcement all become a start on the new chat notifier, and
 * its task goes through NewChatView::open, which moves to the thread once an id arrives. The
 * widgets subscribe to providers and mostly read the state afresh in one render or derive step, so
 * those steps can be rerun at any time. Beside that flow, the newest running chat gets a
 * HomeRunCard, which covers the idle view only while its run is active.
 */
#include "features/conversations/presentation/widgets/new_chat_view.h"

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
#include "features/calls/presentation/providers/call_mode_provider.h"
#include "features/calls/presentation/widgets/call_question.h"
#include "features/conversations/presentation/providers/conversations_providers.h"
#include "features/conversations/presentation/providers/home_providers.h"
#include "features/conversations/presentation/providers/new_chat_provider.h"
#include "features/conversations/presentation/providers/thread_provider.h"
#include "features/conversations/presentation/screens/thread_screen.h"
#include "features/conversations/presentation/widgets/chat_call_composer.h"
#include "features/conversations/presentation/widgets/delivering_to.h"
#include "features/conversations/presentation/widgets/home_suggestions.h"
#include "features/conversations/presentation/widgets/thread_composer.h"
#include "features/conversations/presentation/widgets/thread_frame.h"
#include "features/conversations/presentation/widgets/thread_list_model.h"
#include "features/conversations/presentation/widgets/thread_view.h"
#include "features/for_you/presentation/providers/for_you_home.h"
#include "features/settings/presentation/providers/settings_lists.h"
#include "features/settings/presentation/widgets/routine_form.h"
#include "features/tasks/domain/step_narration.h"
#include "features/tasks/presentation/providers/browser_task_provider.h"

namespace {

constexpr int kWordmarkHeight = 22;
constexpr int kEndGap = 8;
constexpr int kSide = 16;

// The widget's own navigator wins; the container's is the fallback. In that case the returned
// reference points into what `keep` holds, so the caller must keep that variable alive for as long
// as it uses the reference.
Navigator& navigatorFor(QWidget* widget, ProviderContainer& container,
                        std::shared_ptr<Navigator>& keep) {
  if (Navigator* navigator = Navigator::of(widget)) return *navigator;
  keep = container.read(navigatorProvider);
  return *keep;
}

void goTo(QWidget* widget, ProviderContainer& container, const QString& location, bool push) {
  std::shared_ptr<Navigator> keep;
  Navigator& navigator = navigatorFor(widget, container, keep);
  push ? navigator.push(location) : navigator.go(location);
}

// One match is enough: a card with a non-empty task id, or an activity message from which
// taskGoalOf can read a goal. HomeRunCard uses this to decide whether to ask for the task when no
// frame has named one.
bool mentionsTask(const MessageList& messages) {
  for (const Message& m : messages) {
    if (m.card && m.card->taskId && !m.card->taskId->isEmpty()) return true;
    if (m.role == MessageRole::activity && taskGoalOf(m.text, m.title)) return true;
  }
  return false;
}

// A call-mode voice message: once transcribed it is a call request.
QCoro::Task<std::optional<QString>> asCallRequest(QCoro::Task<std::optional<QString>> transcript,
                                                  std::shared_ptr<CallModeNotifier> callMode) {
  const std::optional<QString> words = co_await std::move(transcript);
  // With no transcript there is no request, so call mode is left as it was and the empty result
  // passes through to the chat start.
  if (!words) co_return std::nullopt;
  // Voice reports true here, while typed text in NewChatView::send reports false.
  callMode->requested(true);
  co_return callRequest(*words);
}

QWidget* transparent(QWidget* w) {
  w->setAttribute(Qt::WA_TranslucentBackground);
  return w;
}

}  // namespace

// Picks the chat with the latest updatedAt among those that are not idle; other kinds are skipped.
// The comparison is strict, so on a tie the earlier entry in the list stays. With chats updated at
// 10:00 (working), 10:05 (idle) and 09:50 (working), the first one is returned. An empty list, or
// one with only idle chats, gives nullopt.
std::optional<QString> runningOf(const QList<Conversation>& conversations) {
  const Conversation* newest = nullptr;
  for (const Conversation& c : conversations) {
    if (c.kind != ConversationKind::chat || c.status == ConversationStatus::idle) continue;
    if (!newest || c.updatedAt > newest->updatedAt) newest = &c;
  }
  return newest ? std::optional(newest->id) : std::nullopt;
}

// Centres the wordmark, then shifts it left by just as much as it would run into the end area. For
// a bar of 360 and a mark of 80, centred is 140 and the mark ends at 220; if the free room ends at
// 200, the overlap is 20 and x becomes 120. The shift stops at kLeftReserve, which takes
// precedence over the gap on a narrow bar. The gap counts only when there is something at the end.
int HomeTopBarLayout::wordmarkX(int barWidth, int wordmarkWidth, int endWidth) {
  const int centred = (barWidth - wordmarkWidth) / 2;
  const int freeEnd =
      endWidth > 0 ? barWidth - kEndPadding - endWidth - kGap : barWidth - kEndPadding;
  const int overlap = centred + wordmarkWidth - freeEnd;
  if (overlap <= 0) return centred;
  return std::max(kLeftReserve, centred - overlap);
}

// ---------------------------------------------------------------------------------------------

HomeTopCircle::HomeTopCircle(BrivoIcon icon, const QString& label, bool dot,
                             std::function<void()> onTap, QWidget* parent)
    : Tappable(parent), icon_(icon), dot_(dot) {
  setAccessibleName(label);
  setToolTip(label);
  setFixedSize(kSize, kSize);
  // The callback is moved into the connection, and an empty one is allowed: the click then does
  // nothing.
  connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
    if (onTap) onTap();
  });
}

void HomeTopCircle::setDot(bool dot) {
  dot_ = dot;
  update();
}

// The label is only spoken and shown as a tooltip, never painted, so unlike the dot and the image
// it needs no update().
void HomeTopCircle::setLabel(const QString& label) {
  setAccessibleName(label);
  setToolTip(label);
}

void HomeTopCircle::setImage(const QImage& image) {
  image_ = image;
  update();
}

// Paints from back to front: glass disc, outline, ink, then the picture or the icon, and the dot
// last so that nothing covers it.
void HomeTopCircle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppPalette pal = AppPalette::of(this);
  QPainterPath circle;
  // The half pixel inset keeps the 1 pixel outline inside the widget, where it would otherwise be
  // cut at the edges.
  circle.addEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  QColor glass = pal.card;
  glass.setAlphaF(0.85);
  p.fillPath(circle, glass);
  p.setPen(QPen(pal.hairline, 1));
  p.drawPath(circle);
  paintInk(p, circle, pal.ink);
  if (!image_.isNull()) {
    // The clip belongs to the picture alone. Without the restore below it would also cut the dot,
    // which sits in the top right corner and can reach past the circle.
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setClipPath(circle);
    // Cropped to the circle: the picture covers it, centred.
    const QSizeF cover =
        QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
    // In a 40 by 40 circle, a 100 by 50 picture scales to 80 by 40 and is drawn from x = -20, so
    // 20 pixels fall away on each side.
    p.drawImage(
        QRectF(QPointF((width() - cover.width()) / 2, (height() - cover.height()) / 2), cover),
        image_);
    p.restore();
  } else {
    paintIcon(p, QRectF(rect()), icon_, pal.ink, 18);
  }
  if (dot_) {
    p.setPen(Qt::NoPen);
    p.setBrush(pal.danger);
    p.drawEllipse(QRectF(width() - 10, 1, 9, 9));
  }
}

// ---------------------------------------------------------------------------------------------

HomeTopBar::HomeTopBar(ProviderContainer& container, std::function<void()> onAnnouncement,
                       QWidget* parent)
    : QWidget(parent),
      container_(container),
      wordmark_(new BrivoWordmark(kWordmarkHeight, this)),
      end_(new QWidget(this)),
      announcement_(new HomeTopCircle(BrivoIcon::sparkles, {}, false, std::move(onAnnouncement))) {
  setObjectName(QStringLiteral("home-top-bar"));
  transparent(this);
  transparent(end_);
  setFixedHeight(HomeTopBarLayout::kHeight + HomeTopBarLayout::kBelowInset);
  auto* row = new QHBoxLayout(end_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(kEndGap);
  // The connect shortcuts stand before the announcement once the apps feature serves them.
  announcement_->setObjectName(QStringLiteral("home-announcement"));
  // The circle was created without a parent; adding it to this row makes end_ its owner, which is
  // also what the visibility test in place() relies on.
  row->addWidget(announcement_);
  announcementSub_ = container_.listen(
      announcementProvider,
      [this](const AsyncValue<std::optional<Announcement>>&) { renderAnnouncement(); });
  // Sets the first state directly, since the listener above only serves later changes.
  renderAnnouncement();
}

void HomeTopBar::renderAnnouncement() {
  const AsyncValue<std::optional<Announcement>> value = container_.readState(announcementProvider);
  const std::optional<Announcement>* current = value.valueOrNull();
  // Two things can be missing: the provider may have no value, or its value may be an empty
  // optional. Both hide the circle.
  const bool shown = current && current->has_value();
  announcement_->setVisible(shown);
  if (shown) {
    const Announcement& a = **current;
    // The suffix says in words what the dot shows, so both must follow the same tapped flag.
    announcement_->setLabel(a.tapped ? a.label : a.label + QStringLiteral(", new"));
    announcement_->setDot(!a.tapped);
    // The sparkle stands in until the icon arrives, and for good when it cannot be had.
    if (a.iconUrl != iconAddress_) {
      // The address is stored before the fetch starts because fetchIcon compares against it when
      // the picture arrives. It is kept while the circle is hidden, so the same announcement
      // coming back does not load its icon again.
      iconAddress_ = a.iconUrl;
      announcement_->setImage({});
      detach(fetchIcon(a.iconUrl), "announcement icon");
    }
  }
  // Runs after the visibility is set, because the room left for the wordmark depends on whether
  // the circle is shown.
  place();
}

// The address is taken by value: the coroutine outlives the caller's announcement, and a reference
// would dangle after the first suspension.
QCoro::Task<> HomeTopBar::fetchIcon(QString address) {
  // The bar may be destroyed during the download, so this pointer has to be tested before any
  // member is read, iconAddress_ included.
  QPointer self(this);
  const std::shared_ptr<AnnouncementImage> image = container_.read(announcementImageProvider);
  const QImage icon = co_await (*image)(address);
  // A newer announcement asked for its own icon meanwhile.
  if (!self || address != iconAddress_) co_return;
  announcement_->setImage(icon);
}

QSize HomeTopBar::sizeHint() const {
  return {360, HomeTopBarLayout::kHeight + HomeTopBarLayout::kBelowInset};
}

void HomeTopBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

// Positions both children by hand, as the bar itself has no layout. It must run again whenever the
// width or the announcement's visibility changes; resizeEvent and renderAnnouncement see to that.
void HomeTopBar::place() {
  const int top = HomeTopBarLayout::kBelowInset + safeAreaInsets(this).top();
  const int h = HomeTopBarLayout::kHeight;
  const QSize endSize = end_->layout()->sizeHint();
  // isVisibleTo asks whether the circle would show along with end_, so the answer is already right
  // before the window appears. isVisible would be false then and the wordmark would be placed as
  // if the end were empty.
  const int endWidth = announcement_->isVisibleTo(end_) ? endSize.width() : 0;
  end_->setGeometry(HomeTopBarLayout::endX(width(), endWidth), top + (h - endSize.height()) / 2,
                    endWidth, endSize.height());
  const QSize mark = wordmark_->sizeHint();
  wordmark_->setGeometry(HomeTopBarLayout::wordmarkX(width(), mark.width(), endWidth),
                         top + (h - mark.height()) / 2, mark.width(), mark.height());
}

// ---------------------------------------------------------------------------------------------

HomeRunCard::HomeRunCard(ProviderContainer& container, QString conversationId, QWidget* parent)
    : QWidget(parent),
      container_(container),
      id_(std::move(conversationId)),
      card_(new LiveTaskCard) {
  setObjectName(QStringLiteral("home-run-card"));
  transparent(this);
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("home-live-task"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  styleThinScrollBar(scroll->verticalScrollBar());
  auto* content = transparent(new QWidget);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(kSide, 12, kSide, 12);
  column->addWidget(card_);
  // Takes up the spare height, so a short card stays at the top instead of being stretched.
  column->addStretch(1);
  scroll->setWidget(content);
  // The scroll area fills what it holds; the page's own colour shows through instead.
  content->setAutoFillBackground(false);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);
  // Starting actions without a payment. renderCard replaces them on each active render, since the
  // pay action depends on the messages.
  card_->setActions(LiveTaskCardActions{
      .open = [this] { open(); },
      .stop = [this] { detach(stop(), "home task stop"); },
      .pay = {},
  });
  // Fire::now runs these callbacks while the constructor is still at work, the first before the
  // other two subscriptions exist. That works because derive() reads each provider itself rather
  // than waiting for its listener.
  subscriptions_.push_back(container_.listen(
      threadLayoutProvider(id_),
      [this](const ThreadState& state) {
        const ConversationStatus status =
            state.conversation ? state.conversation->status : ConversationStatus::idle;
        // status_ is empty at the first report, so that one does not count as a change. Later,
        // reaching idle ends a pending stop, and any change refreshes the task if it has been
        // asked for.
        if (status_ && status != *status_) {
          if (status == ConversationStatus::idle) stopping_ = false;
          if (asked_) container_.read(browserTaskProvider(id_))->refreshSoon();
        }
        status_ = status;
        derive();
      },
      Fire::now));
  subscriptions_.push_back(container_.listen(
      browserFrameProvider(id_),
      [this](const std::optional<BrowserFrame>& frame) {
        // A frame that names a task is the live sign that there is one to load; ask() ignores the
        // repeats.
        if (frame && frame->taskId) ask();
        derive();
      },
      Fire::now));
  subscriptions_.push_back(container_.listen(
      browserTaskProvider(id_), [this](const std::optional<TaskSnapshot>&) { derive(); },
      Fire::now));
  // The thread may already speak of a task although no frame has named it. The subscriptions above
  // have run once by now, so asked_ tells whether this is still needed.
  if (!asked_ && mentionsTask(container_.readState(threadLayoutProvider(id_)).messages)) ask();
}

// Without a run there is nothing active. Code that has seen this return true may dereference run_,
// as renderCard does.
bool HomeRunCard::active() const {
  return run_ && (run_->state == BrowseState::working || run_->state == BrowseState::waiting ||
                  run_->state == BrowseState::stopping);
}

// Asks at most once in the card's life. The refresh is queued so that it does not run inside the
// listener or constructor that called this, and Qt drops it if the card is destroyed first. asked_
// also opens the way for the refresh on status changes.
void HomeRunCard::ask() {
  if (asked_) return;
  asked_ = true;
  QMetaObject::invokeMethod(
      this, [this] { container_.read(browserTaskProvider(id_))->refreshSoon(); },
      Qt::QueuedConnection);
}

void HomeRunCard::derive() {
  const ThreadState state = container_.readState(threadLayoutProvider(id_));
  const std::optional<BrowserFrame> frame = container_.readState(browserFrameProvider(id_));
  // Without a live frame the newest one is fetched once.
  if (!frame && !catchUp_.active())
    catchUp_ = container_.keep(latestFrameProvider(id_));
  else if (frame)
    catchUp_.close();
  // The run is worked out anew from the thread, the frame, the task and the local stopping_ flag,
  // so a tap on stop shows before any provider reports it.
  run_ = browseRunFor(state.conversation, frame, state.messages,
                      container_.readState(browserTaskProvider(id_)), false, stopping_);
  // The card is filled before the signal goes out, because NewChatView brings it to the front on
  // activeChanged.
  renderCard(state.messages);
  const bool now = active();
  // Emits on changes only. Those raised during construction reach nobody, so the owner must read
  // active() once after connecting.
  if (now != active_) {
    active_ = now;
    emit activeChanged(now);
  }
}

void HomeRunCard::renderCard(const MessageList& messages) {
  // An inactive run leaves the card's last content in place; the idle view is in front by then.
  if (!active()) return;
  LiveTaskCardInputs inputs = LiveTaskCardInputs::fromRun(*run_);
  // Home shows neither when the run was asked for nor how it ended.
  inputs.requestedAt.reset();
  inputs.ending.reset();
  const std::optional<Message> pending = pendingRunPaymentCard(messages);
  // The details are copied only if the pending message carries them, while payable depends on the
  // message alone.
  if (pending && pending->card && pending->card->payment) inputs.payment = pending->card->payment;
  inputs.payable = pending.has_value();
  LiveTaskCardActions actions{
      .open = [this] { open(); },
      .stop = [this] { detach(stop(), "home task stop"); },
      // The payment is made in the thread.
      .pay = pending ? std::function<void()>([this] { open(); }) : std::function<void()>()};
  card_->setActions(std::move(actions));
  card_->setInputs(inputs);
}

// Shows the stop at once, then asks both the browser task and the thread to stop. Only the
// thread's answer is awaited and decides the outcome. On success stopping_ stays true until the
// thread listener sees idle; on refusal or failure it is cleared and the user is told.
QCoro::Task<> HomeRunCard::stop() {
  // A second tap while a stop is under way does nothing.
  if (stopping_) co_return;
  QPointer self(this);
  stopping_ = true;
  derive();
  detach(container_.read(browserTaskProvider(id_))->cancel(), "home task stop");
  auto thread = container_.read(threadProvider(id_));
  const auto [stopped, failure] = co_await settle(thread->stop());
  // The card can be replaced while the answer is awaited, so no member may be touched before this
  // test.
  if (!self) co_return;
  // The failure is tested first because the result is only dereferenced when there was none.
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

void HomeRunCard::open() { goTo(this, container_, AppRoutes::thread(id_), false); }

// ---------------------------------------------------------------------------------------------

HomeRoutinesRow::HomeRoutinesRow(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  transparent(this);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kSide, 0, kSide, 0);
  row->setSpacing(6);
  row->addWidget(new IconView(BrivoIcon::sync, 18));
  row->addWidget(new StyledText(QStringLiteral("Routines"), TextStyle{.size = 15, .weight = 500}));
  count_ = new StyledText({}, TextStyle{.size = 14}, [](const AppPalette& p) { return p.muted; });
  count_->setObjectName(QStringLiteral("home-routines-count"));
  row->addWidget(count_);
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
      [this] { goTo(this, container_, QStringLiteral("/routines"), true); },
      PillOptions{.expand = false,
                  .height = 32,
                  .fontSize = 13,
                  .padding = 12,
                  .key = QStringLiteral("home-routines-see-all")});
  row->addWidget(all);
  sub_ = container_.listen(
      routinesProvider,
      [this](const AsyncValue<QList<Routine>>& routines) {
        // The count stays hidden until there is a list, so that missing data does not read as
        // zero.
        const QList<Routine>* list = routines.valueOrNull();
        count_->setVisible(list != nullptr);
        if (!list) return;
        // Counts enabled routines only: three routines with one switched off give "2 active".
        const auto on =
            std::count_if(list->begin(), list->end(), [](const Routine& r) { return r.enabled; });
        count_->setText(QString::number(on) + QStringLiteral(" active"));
      },
      Fire::now);
}

// ---------------------------------------------------------------------------------------------

HomeIdleView::HomeIdleView(ProviderContainer& container, std::function<void()> onConnect,
                           StartChat onStart, QWidget* parent)
    : QWidget(parent), pages_(new QStackedLayout(this)) {
  // Two pages are built up front, the welcome and the everyday idle page, and setFirstRun only
  // switches between them. The idle page is the default.
  setObjectName(QStringLiteral("home-idle"));
  transparent(this);

  welcome_ = transparent(new QWidget);
  auto* column = new QVBoxLayout(welcome_);
  column->setContentsMargins(24, 0, 24, 0);
  column->setSpacing(14);
  column->addStretch(1);
  auto* orb = new MascotOrb(MascotState::idle, 96);
  column->addWidget(orb, 0, Qt::AlignHCenter);
  auto* title = new StyledText(QStringLiteral("Hey, I'm Brivo."), displayStyle({}, 30));
  title->setAlignment(Qt::AlignHCenter);
  column->addWidget(title);
  for (const char* text :
       {"Talk to me whenever you want something done — a table, a plan, a message to someone. "
        "I'll learn what you like, find the right options and get it done.",
        "To get started, connect your apps. This lets me read your mail and calendar and act for "
        "you — always asking first before anything is sent."}) {
    // The texts contain long dashes outside ASCII, so they have to be decoded as UTF-8.
    auto* line = new StyledText(QString::fromUtf8(text), TextStyle{.size = 15, .lineHeight = 1.4},
                                [](const AppPalette& p) { return p.muted; });
    line->setAlignment(Qt::AlignHCenter);
    column->addWidget(line);
  }
  auto* connect = new InkPill(
      QStringLiteral("Connect your apps"), onConnect,
      PillOptions{
          .icon = BrivoIcon::bolt, .expand = false, .key = QStringLiteral("home-connect-apps")});
  column->addWidget(connect, 0, Qt::AlignHCenter);
  column->addStretch(1);
  pages_->addWidget(welcome_);

  idle_ = transparent(new QWidget);
  auto* idleColumn = new QVBoxLayout(idle_);
  idleColumn->setContentsMargins(0, 8, 0, 8);
  idleColumn->setSpacing(10);
  idleColumn->addWidget(new HomeRoutinesRow(container));
  // The For You carousel fills this room once it is drawn.
  idleColumn->addStretch(1);
  suggestions_ = new HomeSuggestions(container, std::move(onStart));
  idleColumn->addWidget(suggestions_);
  pages_->addWidget(idle_);
  pages_->setCurrentWidget(idle_);
}

void HomeIdleView::setFirstRun(bool firstRun) {
  firstRun_ = firstRun;
  pages_->setCurrentWidget(firstRun ? welcome_ : idle_);
}

// ---------------------------------------------------------------------------------------------

NewChatView::NewChatView(ProviderContainer& container, QWidget* parent)
    : QWidget(parent),
      container_(container),
      topBar_(new HomeTopBar(container, [this] { tapAnnouncement(); })),
      body_(transparent(new QWidget)),
      bodies_(new QStackedLayout(body_)),
      callPage_(transparent(new QWidget)),
      homePage_(transparent(new QWidget)),
      homeLayers_(new QStackedLayout(homePage_)),
      idle_(new HomeIdleView(
          container, [this] { goTo(this, container_, QStringLiteral("/connectors"), false); },
          [this](const QString& text, std::optional<QString> pillId) {
            startChat(text, std::move(pillId));
          })),
      messagePage_(transparent(new QWidget)),
      messageQuestion_(new CallQuestion),
      model_(new ThreadListModel(this)),
      list_(new ThreadView),
      composerArea_(transparent(new QWidget)) {
  setObjectName(QStringLiteral("new-chat"));
  // The page needs keyboard focus of its own for keyPressEvent to receive Escape and Back.
  setFocusPolicy(Qt::StrongFocus);

  auto* callColumn = new QVBoxLayout(callPage_);
  callColumn->setContentsMargins(kSide, 0, kSide, 12);
  callColumn->addStretch(1);
  // This question belongs to the empty call page. The message page has its own, messageQuestion_,
  // and callQuestion() picks the one that applies.
  callColumn->addWidget(new CallQuestion);

  // The idle view is the lasting layer; renderLiveTask adds and removes the run card beside it.
  homeLayers_->addWidget(idle_);

  auto* messageColumn = new QVBoxLayout(messagePage_);
  messageColumn->setContentsMargins(0, 0, 0, 0);
  messageColumn->setSpacing(0);
  auto* questionRow = new QVBoxLayout;
  questionRow->setContentsMargins(kSide, 12, kSide, 0);
  questionRow->addWidget(messageQuestion_);
  messageColumn->addLayout(questionRow);
  list_->setModel(model_);
  messageColumn->addWidget(list_, 1);
  // The key can be ignored, since this page holds just one message that could be retried.
  connect(list_, &ThreadView::retryRequested, this, [this](const QString&) { retry(); });

  bodies_->addWidget(callPage_);
  bodies_->addWidget(homePage_);
  bodies_->addWidget(messagePage_);

  auto* header = transparent(new QWidget);
  auto* headerColumn = new QVBoxLayout(header);
  headerColumn->setContentsMargins(0, 0, 0, 0);
  headerColumn->setSpacing(0);
  headerColumn->addWidget(topBar_);
  headerColumn->addWidget(new DeliveringTo(container_));

  // The composer area gets only its layout here; rebuildComposer, reached through render() below,
  // puts the composer in.
  new QVBoxLayout(composerArea_);
  composerArea_->layout()->setContentsMargins(0, 0, 0, 0);
  frame_ = new ThreadFrame(header, body_, composerArea_);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(frame_);

  // The parameter is generic so that one lambda fits providers of different types. Its value is
  // ignored because render() reads the current states itself.
  const auto again = [this](const auto&) { render(); };
  subscriptions_.push_back(container_.listen(newChatProvider, again));
  subscriptions_.push_back(container_.listen(callModeProvider(std::nullopt), again));
  subscriptions_.push_back(container_.listen(hasConnectedAppProvider, again));
  subscriptions_.push_back(container_.listen(forYouProvider, again));
  subscriptions_.push_back(container_.listen(homeFreshStartProvider, again));
  // The conversation list affects only the run card, so its changes do not go through render() and
  // leave the composer and the rows alone.
  subscriptions_.push_back(container_.listen(
      conversationsProvider, [this](const AsyncValue<ConversationList>&) { renderLiveTask(); }));
  renderLiveTask();
  render();
}

NewChatView::~NewChatView() = default;

bool NewChatView::callOn() const { return container_.readState(callModeProvider(std::nullopt)); }

// Gives the question on the page in front, or null on the home page and on a message page whose
// question is hidden.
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

// Chooses the body from two facts: whether a message has been sent and whether call mode is on.
// Without a message it is the call page or home; with one it is the message page, and call mode
// only decides whether the question stands above it.
void NewChatView::render() {
  const NewChatState chat = container_.readState(newChatProvider);
  const bool call = callOn();
  if (!chat.message) {
    bodies_->setCurrentWidget(call ? callPage_ : homePage_);
    model_->setRows({});
    // A welcome only for a user known to have no app, and no channel card to show instead.
    bool firstRun = container_.readState(hasConnectedAppProvider) == false;
    if (firstRun) {
      const ForYouHomeState forYou = container_.readState(forYouProvider);
      if (forYou.deck)
        for (const ForYouCard& card : forYou.deck->cards)
          if (isForYouChannelCard(card)) firstRun = false;
    }
    idle_->setFirstRun(firstRun);
  } else {
    const Message& m = *chat.message;
    QList<ThreadRow> rows{{.kind = ThreadRow::Kind::message, .key = m.id, .message = m}};
    // Until the thread opens, a thinking row follows the message. It needs a conversation, so a
    // working one is made up with the message's own time for both dates. A failed message gets no
    // such row, as nothing is being worked on.
    if (m.delivery != Delivery::failed) {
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

// Keeps at most one run card, for the chat that runningOf picks. While the list has no value it
// counts as empty, which takes the card down.
void NewChatView::renderLiveTask() {
  const AsyncValue<ConversationList> list = container_.readState(conversationsProvider);
  const ConversationList* conversations = list.valueOrNull();
  const std::optional<QString> running =
      runningOf(conversations ? *conversations : ConversationList());
  // The same conversation keeps its card, along with its subscriptions and any stop in progress.
  if (runCard_ && running == runCard_->conversationId()) return;
  if (runCard_) {
    homeLayers_->removeWidget(runCard_);
    // Deletion waits for the event loop, so code of the card that is still on the call stack can
    // finish.
    runCard_->deleteLater();
    runCard_ = nullptr;
  }
  homeLayers_->setCurrentWidget(idle_);
  if (!running) return;
  runCard_ = new HomeRunCard(container_, *running);
  homeLayers_->addWidget(runCard_);
  const auto show = [this](bool active) {
    homeLayers_->setCurrentWidget(active ? static_cast<QWidget*>(runCard_) : idle_);
  };
  connect(runCard_, &HomeRunCard::activeChanged, this, show);
  // The card may have become active inside its constructor, before the connection above existed,
  // so its state is applied once by hand.
  show(runCard_->active());
}

void NewChatView::rebuildComposer() {
  const int key = container_.readState(homeFreshStartProvider);
  const NewChatState chat = container_.readState(newChatProvider);
  // Sending is open before the first message and again after a failed one. In between the composer
  // is disabled, so one page starts one conversation.
  const bool enabled = !chat.message || chat.message->delivery == Delivery::failed;
  const QString hint =
      callOn() ? QString::fromUtf8(ChatCallComposer::kCallHint) : QString::fromUtf8(kHomeHint);
  // render() runs often, so the composer is kept while the fresh start key is unchanged. Only its
  // hint and enabled state are updated; building a new one would lose what the user has typed.
  if (composer_ && key == composerKey_) {
    composer_->setHint(hint);
    composer_->setComposerEnabled(enabled);
    return;
  }
  // Each fresh start gives a new composer: an empty field and nothing attached.
  composerKey_ = key;
  delete composer_;
  ComposerOptions options;
  options.onSend = [this](const QString& text) { send(text, {}); };
  options.onSendWithMedia = [this](const QString& text, const QList<MediaRef>& media) {
    send(text, media);
  };
  options.onVoice = [this](QCoro::Task<std::optional<QString>> transcript) {
    sendVoice(std::move(transcript));
  };
  options.hint = hint;
  options.enabled = enabled;
  options.takesPrefill = true;
  options.onCallToggle = [this] { container_.read(callModeProvider(std::nullopt))->toggle(); };
  composer_ = new ThreadComposer(container_, std::move(options));
  composerArea_->layout()->addWidget(composer_);
}

void NewChatView::send(const QString& text, const QList<MediaRef>& media) {
  // Tested before call mode is touched, so a send that is turned away does not report a call
  // request.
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
  // The pending transcript is wrapped rather than awaited, so the chat can start before the words
  // are known. Call mode is judged now: switching it afterwards does not change this message.
  if (callOn())
    transcript =
        asCallRequest(std::move(transcript), container_.read(callModeProvider(std::nullopt)));
  detach(open(chat->startVoice(std::move(transcript))), "home voice message");
}

void NewChatView::startChat(const QString& text, std::optional<QString> pillId) {
  // A double tap on a chip or the announcement starts one conversation.
  auto chat = container_.read(newChatProvider);
  if (chat->busy()) return;
  detach(open(chat->start(text, {}, std::move(pillId))), "home start");
}

void NewChatView::tapAnnouncement() {
  // startChat makes the same test, but by then the announcement would already be marked as tapped
  // without a chat having started.
  if (container_.read(newChatProvider)->busy()) return;
  const AsyncValue<std::optional<Announcement>> value = container_.readState(announcementProvider);
  const std::optional<Announcement>* current = value.valueOrNull();
  if (!current || !current->has_value()) return;
  const QString message = (*current)->message;
  container_.read(announcementProvider)->tapped();
  startChat(message);
}

void NewChatView::retry() { detach(open(container_.read(newChatProvider)->retry()), "home retry"); }

// The common end of each way to start a chat. A failure is shown here and the page stays; an empty
// id also stays, without an error; a real id leads to its thread. The page may be gone when the
// start settles, hence the guarded pointer.
QCoro::Task<> NewChatView::open(QCoro::Task<std::optional<QString>> started) {
  QPointer self(this);
  const auto [id, failure] = co_await settle(std::move(started));
  if (!self) co_return;
  if (failure) {
    showError(this, failure);
    co_return;
  }
  if (*id) goTo(this, container_, AppRoutes::thread(**id), false);
}

// The return value tells the caller whether the step back was used up. Only call mode is left this
// way; otherwise the event goes on to the base class.
bool NewChatView::back() {
  if (!callOn()) return false;
  container_.read(callModeProvider(std::nullopt))->end();
  return true;
}

void NewChatView::keyPressEvent(QKeyEvent* event) {
  // The key is tested first, so back(), which ends call mode, runs only for Escape and Back.
  if ((event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) && back()) {
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void NewChatView::mousePressEvent(QMouseEvent* event) {
  // The mouse's back button follows the same rule as the keys above.
  if (event->button() == Qt::BackButton && back()) {
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

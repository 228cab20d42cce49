/*
 * Shows a conversation's remote browser and passes the user's gestures to the remote input
 * service. Listeners on the thread, the conversation list, the frame and the task each store their
 * newest value and then call render(), which works out the whole display again from those stored
 * values. Which gestures are possible follows from the newest hand-over card. Requests run as
 * detached coroutines that hold only a weak pointer to their widget, because the screen or the bar
 * can be deleted while one is under way.
 */
#include "features/browser/presentation/screens/live_browser_screen.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "core/design/brand.h"
#include "core/design/design_utils.h"
#include "core/design/page_header.h"
#include "core/design/page_margin.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/design/surfaces.h"
#include "core/errors/app_exception.h"
#include "core/errors/detach.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/navigator.h"
#include "core/navigation/screen_registry.h"
#include "core/text/readable_text.h"
#include "core/widgets/brivo_toast.h"
#include "core/widgets/icon_action.h"
#include "core/widgets/page_layout.h"
#include "core/widgets/pulsing_dot.h"
#include "features/browser/presentation/providers/browser_frame_provider.h"
#include "features/browser/presentation/providers/browser_providers.h"
#include "features/browser/presentation/widgets/brivo_frame_image.h"
#include "features/browser/presentation/widgets/run_clock.h"
#include "features/browser/presentation/widgets/task_state_mark.h"
#include "features/browser/presentation/widgets/zoomable_page.h"
#include "features/conversations/presentation/providers/conversations_providers.h"
#include "features/conversations/presentation/providers/thread_provider.h"
#include "features/tasks/presentation/providers/browser_task_provider.h"
#include "features/tasks/presentation/providers/remote_browser_input.h"
#include "records/step_narration.h"

namespace {

// Contains a curly apostrophe, so failureText() reads it as UTF-8.
constexpr auto kNotReached = "That didn’t reach the page. Try again.";
constexpr int kSide = kPageMargin;

// The colours are functions of the palette rather than fixed values, so each text can take its
// colour from whichever palette it is given.
const auto kMuted = [](const AppPalette& p) { return p.muted; };
const auto kInk = [](const AppPalette& p) { return p.ink; };

// Returns a label without a parent; the layout it is added to gives it one, and with it an owner.
// A label that is never added to a layout would leak.
StyledText* text(const QString& s, qreal size, int weight, StyledText::ColorFn color, int lines) {
  auto* t = new StyledText(s, TextStyle{.size = size, .weight = weight, .lineHeight = 1.35},
                           std::move(color));
  t->setMaxLines(lines);
  return t;
}

// What a failed gesture tells the user: the service's own sentence, else that it did not arrive.
QString failureText(const std::exception_ptr& failure) {
  // Throwing the stored failure again is how its type is found out. The pointer must not be null,
  // and anything that is not a std::exception would leave this function; both callers catch only
  // std::exception, so neither case arises.
  try {
    std::rethrow_exception(failure);
  } catch (const AppException& e) {
    return describeError(e);
  } catch (const std::exception&) {
    return QString::fromUtf8(kNotReached);
  }
}

// The page area's frame: rounded, in the card colour, behind the picture.
class PageFrame final : public QWidget {
 public:
  PageFrame() { setAttribute(Qt::WA_TranslucentBackground); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppPalette palette = AppPalette::of(this);
    p.setPen(QPen(palette.hairline, 1));
    p.setBrush(palette.cardHigh);
    // A one pixel pen is centred on its path, so the half pixel inset keeps the line inside the
    // widget: at a width of 100 the path runs from 0.5 to 99.5 and the line covers 0 to 100. The
    // radius of 20 matches the corner radius render() gives the page picture.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
  }
};

}  // namespace

// Walks from the newest message back and stops at the first human-check or take-over card, so at
// most one of the two tasks is set. With a pending take-over followed by a finished human check,
// the result is empty: the older card no longer counts.
HandOver handOverOf(const MessageList& messages) {
  HandOver handOver;
  for (qsizetype i = messages.size() - 1; i >= 0; --i) {
    const Message& m = messages[i];
    if (!m.card || (m.card->kind != CardKind::humanCheck && m.card->kind != CardKind::takeover))
      continue;
    // A pending card without a task id gives nothing to act on, yet it still ends the search
    // below.
    if (m.card->status == CardStatus::pending && m.card->taskId && !m.card->taskId->isEmpty()) {
      if (m.card->kind == CardKind::humanCheck)
        handOver.humanCheckTask = m.card->taskId;
      else
        handOver.takeoverTask = m.card->taskId;
    }
    // Reached for a settled card too; going on would bring back a hand-over that a newer card has
    // replaced.
    break;
  }
  return handOver;
}

// --- the take-over bar --------------------------------------------------------------------------

TakeoverBar::TakeoverBar(ProviderContainer& container, QString taskId, QWidget* parent)
    : QWidget(parent), container_(container), taskId_(std::move(taskId)) {
  setObjectName(QStringLiteral("takeover-bar"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  column->addWidget(text(QStringLiteral("You have the browser. Tap the page, drag to scroll, type "
                                        "below. Hand it back when you’re done."),
                         13.5, 500, kInk, 3));

  auto* typing = new QHBoxLayout;
  typing->setSpacing(6);
  // The stadium of every other field, not a bare line edit.
  auto* field =
      new BrivoField(BrivoFieldOptions{.hint = QStringLiteral("Type here, then send"),
                                       .key = QStringLiteral("takeover-field"),
                                       .capitalization = TextCapitalization::none,
                                       .action = KeyboardAction::send,
                                       .onSubmit = [this](const QString&) { typeIt(true); }});
  // The inner line edit is kept because typeIt() reads and clears the text there.
  field_ = field->lineEdit();
  typing->addWidget(field, 1);
  send_ = new IconAction(BrivoIcon::send, QStringLiteral("Type it"), [this] { typeIt(false); });
  send_->setObjectName(QStringLiteral("takeover-type"));
  typing->addWidget(send_);
  column->addLayout(typing);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  using Action = QCoro::Task<> (RemoteBrowserInput::*)(QString);
  // Builds the press handler for one button from a method of the input service. The service is
  // looked up at the press, and the request captures it together with a copy of the task id, so it
  // needs nothing from the bar once it is running.
  const auto act = [this](Action action, const char* where) {
    return [this, action, where] {
      auto input = container_.read(remoteBrowserInputProvider);
      const QString task = taskId_;
      detach(runFor(QPointer(this), [input, action, task] { return (*input.*action)(task); }),
             where);
    };
  };
  back_ = new OutlinePill(
      QStringLiteral("Back"), act(&RemoteBrowserInput::back, "take-over input"),
      PillOptions{.height = 40, .fontSize = 14, .key = QStringLiteral("takeover-back")});
  enter_ = new OutlinePill(
      QStringLiteral("Enter"), act(&RemoteBrowserInput::pressEnter, "take-over input"),
      PillOptions{.height = 40, .fontSize = 14, .key = QStringLiteral("takeover-enter")});
  // Pressing this does not remove the bar itself. The bar goes when render() finds that the newest
  // card no longer hands over this task.
  handBack_ = new InkPill(
      QStringLiteral("Hand back"), act(&RemoteBrowserInput::handBack, "hand back"),
      PillOptions{.height = 40, .fontSize = 14, .key = QStringLiteral("takeover-handback")});
  buttons->addWidget(back_, 1);
  buttons->addWidget(enter_, 1);
  buttons->addWidget(handBack_, 2);
  column->addLayout(buttons);
}

// The text field is left out on purpose, so the user can go on writing while a request runs.
void TakeoverBar::setBusy(bool busy) {
  busy_ = busy;
  for (QWidget* w : std::initializer_list<QWidget*>{send_, back_, enter_, handBack_})
    w->setEnabled(!busy);
}

void TakeoverBar::typeIt(bool thenEnter) {
  const QString typed = field_->text();
  // Trimming serves only this test: text of nothing but blanks is not sent, while " ab " goes out
  // with its blanks.
  if (typed.trimmed().isEmpty()) return;
  // The send icon is held back during a request, but the keyboard's send passes, as the field
  // stays enabled.
  if (busy_ && !thenEnter) return;
  field_->clear();
  detach(typeThenEnter(typed, thenEnter), "take-over typing");
}

QCoro::Task<> TakeoverBar::typeThenEnter(QString typed, bool thenEnter) {
  // Everything needed after the first wait is copied into locals here, since the bar may be
  // deleted during that wait and its members with it.
  QPointer self(this);
  auto input = container_.read(remoteBrowserInputProvider);
  const QString task = taskId_;
  const std::function<QCoro::Task<>()> type = [input, task, typed] {
    return input->type(task, typed);
  };
  // Awaited to its end before Enter is sent, so the key press cannot overtake the text it belongs
  // to.
  co_await runFor(self, type);
  // A bar that went away during the typing sends no Enter: its task may no longer be in the user's
  // hands.
  if (!thenEnter || !self) co_return;
  const std::function<QCoro::Task<>()> enter = [input, task] { return input->pressEnter(task); };
  co_await runFor(self, enter);
}

// Static, with a weak pointer in place of this, because the bar can go while the request is
// awaited. The request function is taken by value, so what it captured lives in the coroutine
// until the answer comes.
QCoro::Task<> TakeoverBar::runFor(QPointer<TakeoverBar> self,
                                  std::function<QCoro::Task<>()> request) {
  if (self) self->setBusy(true);
  std::exception_ptr failure;
  try {
    co_await request();
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  // Without the bar there is neither a place for the message nor buttons to enable, so a failure
  // is dropped here.
  if (!self) co_return;
  if (failure) BrivoToast::error(self, failureText(failure));
  self->setBusy(false);
}

// --- the screen ---------------------------------------------------------------------------------

LiveBrowserScreen::LiveBrowserScreen(ProviderContainer& container, QString conversationId,
                                     QWidget* parent)
    : QWidget(parent), container_(container), id_(std::move(conversationId)) {
  setObjectName(QStringLiteral("live-browser"));
  // Lets the page itself hold the keyboard focus, which keyPressEvent() needs to see Escape.
  setFocusPolicy(Qt::StrongFocus);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kSide, 12, kSide, 16);
  column->setSpacing(12);

  // The header: close, what this is and the site, LIVE while the run works.
  auto* header = new QHBoxLayout;
  header->setSpacing(12);
  // A round frosted close button: the page is closed, not stepped back from.
  auto* closeButton = new IconAction(
      BrivoIcon::close, QStringLiteral("Close live browser"), [this] { close(); },
      IconActionStyle{.color = kInk, .iconSize = 20, .box = 40});
  closeButton->setObjectName(QStringLiteral("live-browser-close"));
  auto* closeGlass =
      new GlassBox(closeButton, 20, {}, 24, [](const AppPalette& p) { return p.shadowSmall; });
  closeGlass->setFixedSize(40, 40);
  header->addWidget(closeGlass, 0, Qt::AlignVCenter);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(0);
  titles->addWidget(text(QStringLiteral("LIVE BROWSER"), 11, 600, kMuted, 1));
  site_ = text({}, 17, 600, kInk, 1);
  site_->setObjectName(QStringLiteral("live-browser-site"));
  titles->addWidget(site_);
  header->addLayout(titles, 1);
  badge_ = new LiveBadge;
  header->addWidget(badge_, 0, Qt::AlignVCenter);
  column->addLayout(header);

  // The page area.
  auto* pageFrame = new PageFrame;
  // Holds the empty view from the start; render() adds the zoomable page with the first frame and
  // switches between the two.
  pageStack_ = new QStackedLayout(pageFrame);
  noFrame_ = new QWidget;
  auto* noFrameColumn = new QVBoxLayout(noFrame_);
  noFrameColumn->addStretch(1);
  mascot_ = new BrivoMascot(BrivoPose::browsing, 96, true);
  noFrameColumn->addWidget(mascot_, 0, Qt::AlignHCenter);
  noFrameText_ = text({}, 14, 400, kMuted, 2);
  noFrameText_->setAlignment(Qt::AlignHCenter);
  noFrameText_->setObjectName(QStringLiteral("live-browser-empty"));
  noFrameColumn->addWidget(noFrameText_);
  noFrameColumn->addStretch(1);
  pageStack_->addWidget(noFrame_);
  column->addWidget(pageFrame, 1);

  checkLine_ = text(QStringLiteral("Tap the check on the page yourself. Brivo carries on as soon "
                                   "as it’s done."),
                    13.5, 500, kInk, 3);
  checkLine_->setObjectName(QStringLiteral("human-check-line"));
  column->addWidget(checkLine_);
  // A lasting place between the check line and the status row. The bar comes and goes inside it,
  // so the order of the column never changes.
  barSlot_ = new QWidget;
  auto* barLayout = new QVBoxLayout(barSlot_);
  barLayout->setContentsMargins(0, 0, 0, 0);
  column->addWidget(barSlot_);

  // The status row.
  auto* status = new QHBoxLayout;
  status->setSpacing(6);
  mark_ = new TaskStateMark(BrowseState::working);
  status->addWidget(mark_);
  stateLabel_ = text({}, 12.5, 500, kMuted, 1);
  stateLabel_->setObjectName(QStringLiteral("live-browser-state"));
  status->addWidget(stateLabel_);
  // The separators are labels of their own so that each can be hidden along with the part it
  // precedes.
  clockDot_ = text(QStringLiteral("  ·  "), 12.5, 500, kMuted, 1);
  status->addWidget(clockDot_);
  // Like the bar's slot, this holds the position in the row while render() replaces the clock.
  clockSlot_ = new QWidget;
  auto* clockRow = new QHBoxLayout(clockSlot_);
  clockRow->setContentsMargins(0, 0, 0, 0);
  status->addWidget(clockSlot_);
  hostDot_ = text(QStringLiteral("  ·  "), 12.5, 500, kMuted, 1);
  status->addWidget(hostDot_);
  hostLabel_ = text({}, 12.5, 500, kMuted, 1);
  hostLabel_->setObjectName(QStringLiteral("live-browser-host"));
  status->addWidget(hostLabel_, 1);
  column->addLayout(status);
  narration_ = text({}, 13.5, 400, kInk, 3);
  narration_->setObjectName(QStringLiteral("live-browser-narration"));
  column->addWidget(narration_);

  // The thread is read only when it is already open: this screen never loads one by itself.
  threadKnown_ = container_.exists(threadProvider(id_));
  if (threadKnown_) {
    // The listeners are added only after the widgets exist, because with Fire::now a listener can
    // run during listen() and render() writes to those widgets.
    subscriptions_.push_back(container_.listen(
        threadProvider(id_),
        [this](const ThreadState& state) {
          // The same revision with an equal conversation brings nothing new, so the rebuild is
          // skipped. Messages are not compared: a change in them is noticed here through the
          // revision. The stored revision starts at -1.
          if (state.revision == threadRevision_ && state.conversation == conversation_) return;
          threadRevision_ = state.revision;
          conversation_ = state.conversation;
          messages_ = state.messages;
          render();
        },
        Fire::now));
  }
  subscriptions_.push_back(container_.listen(
      conversationsProvider,
      [this](const AsyncValue<ConversationList>& list) {
        // A list that has no value counts as empty, so the lookup in render() finds no
        // conversation instead of reading a missing value.
        list_ = list.hasValue() ? list.value() : ConversationList();
        render();
      },
      Fire::now));
  subscriptions_.push_back(container_.listen(
      browserFrameProvider(id_),
      [this](const std::optional<BrowserFrame>& frame) {
        liveFrame_ = frame;
        // The catch-up runs only while no frame is known.
        if (!frame && !catchUp_.active()) catchUp_ = container_.keep(latestFrameProvider(id_));
        // Closing ends this screen's watch on the catch-up. Should the frame become empty again,
        // the line above starts a new one.
        if (frame) catchUp_.close();
        render();
      },
      Fire::now));
  subscriptions_.push_back(container_.listen(
      browserTaskProvider(id_),
      [this](const std::optional<TaskSnapshot>& snapshot) {
        snapshot_ = snapshot;
        render();
      },
      Fire::now));
  render();
}

// The subscriptions are members, so they are destroyed before the QWidget base deletes the child
// widgets that their listeners write to.
LiveBrowserScreen::~LiveBrowserScreen() = default;

// Can run any number of times in any order of updates: it reads only stored values and brings the
// widgets in line with them. The page, the bar and the clock are made when first needed and reused
// while they still fit, so an update does not throw away what they hold.
void LiveBrowserScreen::render() {
  if (!mark_) return;
  std::optional<Conversation> conversation = conversation_;
  // The open thread's conversation wins; the entry in the list stands in when no thread is open or
  // it has no conversation yet. If neither is found, the rest of the method works without one.
  if (!threadKnown_ || !conversation) {
    for (const Conversation& c : list_)
      if (c.id == id_) {
        conversation = c;
        break;
      }
  }
  const std::optional<BrowseRun> run = browseRunFor(conversation, liveFrame_, messages_, snapshot_);
  // The run's own frame goes before the live one, so the picture, the site and the host all come
  // from the same frame.
  const std::optional<BrowserFrame> frame = run && run->frame ? run->frame : liveFrame_;
  // The run's state decides if there is a run; otherwise the conversation's status does. Done
  // remains when neither says working or waiting.
  BrowseState state = BrowseState::done;
  if (run)
    state = run->state;
  else if (conversation && conversation->status == ConversationStatus::working)
    state = BrowseState::working;
  else if (conversation && conversation->status == ConversationStatus::waiting)
    state = BrowseState::waiting;
  // Waiting does not count as live: the badge is hidden, the mascot sleeps and the clock is told
  // so.
  const bool live = state == BrowseState::working;
  // Messages are stored only by the thread listener, so a screen opened without an open thread
  // offers no tap, check line or take-over bar.
  handOver_ = handOverOf(messages_);
  host_ = frame ? hostOf(frame->url) : std::nullopt;
  // The run's narration comes first; the conversation's activity fills in when that is missing or
  // empty, and an activity of blanks alone is ignored. With neither, the line is hidden at the
  // end.
  QString narration = run && run->narration ? readableText(*run->narration) : QString();
  if (narration.isEmpty() && conversation && conversation->activity &&
      !conversation->activity->trimmed().isEmpty())
    narration = readableText(narrateStatus(*conversation->activity));

  site_->setText(host_ ? siteName(*host_) : QStringLiteral("Brivo’s browser"));
  badge_->setVisible(live);

  if (frame) {
    // Made with the first frame and then kept, even if the frame disappears: the stack merely
    // turns to the empty view, and the same page shows the next frame.
    if (!page_) {
      page_ = new ZoomablePage(*frame, FrameWidth::zoom);
      page_->image()->setCornerRadius(20);
      pageStack_->addWidget(page_);
    }
    page_->setFrame(*frame);
    const bool canTap = handOver_.humanCheckTask || handOver_.takeoverTask;
    // Renewed on each pass, since a hand-over can begin or end between two frames. An empty
    // handler switches the gesture off: a human check allows taps only, a take-over allows taps
    // and scrolling, and without a hand-over there is neither.
    page_->setHandlers(
        canTap ? ZoomablePage::TapHandler([this](double x, double y) { tap(x, y); })
               : ZoomablePage::TapHandler(),
        handOver_.takeoverTask
            ? ZoomablePage::ScrollHandler([this](double dx, double dy) { scroll(dx, dy); })
            : ZoomablePage::ScrollHandler());
    pageStack_->setCurrentWidget(page_);
  } else {
    mascot_->setPose(live ? BrivoPose::browsing : BrivoPose::sleeping);
    mascot_->setBob(live);
    noFrameText_->setText(live ? QStringLiteral("Opening the browser…")
                               : QStringLiteral("No browser activity yet"));
    pageStack_->setCurrentWidget(noFrame_);
  }

  // The human-check line and the take-over bar each follow their own hand-over.
  checkLine_->setVisible(handOver_.humanCheckTask.has_value());
  // An empty optional differs from every task id, so this removes the bar both when the take-over
  // ends and when it passes to another task. For the same task the bar stays, and with it any
  // half-written text.
  if (bar_ && bar_->taskId() != handOver_.takeoverTask) {
    // Requests of the old bar may still be running; they hold a weak pointer and find it empty.
    delete bar_;
    bar_ = nullptr;
  }
  if (handOver_.takeoverTask && !bar_) {
    // Created without a parent; adding it to the slot's layout makes the slot its owner.
    bar_ = new TakeoverBar(container_, *handOver_.takeoverTask);
    barSlot_->layout()->addWidget(bar_);
  }
  barSlot_->setVisible(bar_ != nullptr);

  mark_->setState(state);
  stateLabel_->setText(browseStateLabel(state));
  const bool timed = run && run->elapsed;
  const std::optional<QString> clockTask = run ? run->taskId : std::nullopt;
  // A clock belongs to one task. When the run moves from task A to task B, A's clock is deleted
  // and B gets a new one with its own elapsed time; if B has none yet, no clock is made.
  if (clock_ && clockTask_ != clockTask) {
    delete clock_;
    clock_ = nullptr;
  }
  if (timed) {
    if (!clock_) {
      clock_ = new RunClock(*run->elapsed, live, TextStyle{.size = 12.5, .weight = 500}, kMuted);
      clockTask_ = clockTask;
      clockSlot_->layout()->addWidget(clock_);
    } else {
      // The same task goes on, so the existing clock is only given the new elapsed time and told
      // whether to count as live.
      clock_->setInputs(*run->elapsed, live);
    }
  }
  clockDot_->setVisible(timed);
  clockSlot_->setVisible(timed);
  hostDot_->setVisible(host_.has_value());
  hostLabel_->setVisible(host_.has_value());
  hostLabel_->setText(host_.value_or(QString()));
  narration_->setText(narration);
  narration_->setVisible(!narration.isEmpty());
}

QString LiveBrowserScreen::siteText() const { return site_->text(); }

// Joins the parts as the row shows them: the state alone, or the state followed by the clock and
// the host where present.
QString LiveBrowserScreen::statusText() const {
  QString s = stateLabel_->text();
  // A clock can exist while its slot is hidden, so both are tested. isVisibleTo() asks whether the
  // slot would show if this screen did, which also gives the right answer before the screen is on
  // display.
  if (clock_ && clockSlot_->isVisibleTo(this)) s += QStringLiteral("  ·  ") + clock_->text();
  if (hostLabel_->isVisibleTo(this)) s += QStringLiteral("  ·  ") + hostLabel_->text();
  return s;
}

void LiveBrowserScreen::close() {
  // Declared out here so that a navigator taken from the container stays alive until the raw
  // pointer has been used at the end.
  std::shared_ptr<Navigator> held;
  Navigator* navigator = Navigator::of(this);
  if (!navigator) {
    held = container_.read(navigatorProvider);
    navigator = held.get();
  }
  // Opened from a link there may be nothing under this page: the conversation is.
  if (navigator->canPop())
    navigator->pop();
  else
    navigator->go(AppRoutes::thread(id_));
}

void LiveBrowserScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Esc closes the page: the keys come here unless a field of the page has them.
  if (!isAncestorOf(QApplication::focusWidget())) setFocus(Qt::OtherFocusReason);
}

// Only Escape is handled here; other keys go to the base class, which leaves them to the parent
// widgets.
void LiveBrowserScreen::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

// The hand-over is read at the moment of the tap, not when the handler was set. If it has ended by
// then, neither branch applies and the tap is dropped.
void LiveBrowserScreen::tap(double x, double y) {
  auto input = container_.read(remoteBrowserInputProvider);
  if (handOver_.takeoverTask)
    detach(send(QPointer(this), input->tap(*handOver_.takeoverTask, x, y)), "take-over tap");
  else if (handOver_.humanCheckTask)
    detach(send(QPointer(this), input->tapCheck(*handOver_.humanCheckTask, x, y)),
           "human check tap");
}

void LiveBrowserScreen::scroll(double dx, double dy) {
  // Only a take-over permits scrolling; during a human check the page takes taps alone.
  if (!handOver_.takeoverTask) return;
  auto input = container_.read(remoteBrowserInputProvider);
  detach(send(QPointer(this), input->scroll(*handOver_.takeoverTask, dx, dy)), "take-over scroll");
}

// Takes over the request and keeps it in its own coroutine until it ends. Unlike the bar's
// runFor() it has no busy phase, so several taps and scrolls can be under way at the same time.
QCoro::Task<> LiveBrowserScreen::send(QPointer<LiveBrowserScreen> self, QCoro::Task<> request) {
  try {
    co_await std::move(request);
  } catch (const std::exception&) {
    // Shown only while the screen stands; nothing is retried.
    if (self) BrivoToast::error(self, failureText(std::current_exception()));
  }
}

void registerBrowserScreens(ScreenRegistry& registry) {
  // The screen keeps the container by reference, so the container must outlive it. A route without
  // an id opens the screen with an empty conversation id.
  registry.add(ScreenId::liveBrowser, [](ProviderContainer& container, const ScreenArgs& args) {
    return new LiveBrowserScreen(container, args.id.value_or(QString()));
  });
}

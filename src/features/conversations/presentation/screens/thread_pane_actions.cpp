// What the user does on a thread pane: stop, end, edit, send, answer cards, open links.
#include <QPointer>

#include "core/analytics/analytics.h"
#include "core/analytics/product_events.h"
#include "core/di/core_providers.h"
#include "core/errors/detach.h"
#include "core/errors/settle.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/navigator.h"
#include "core/navigation/open_url.h"
#include "core/navigation/route_location.h"
#include "core/widgets/brivo_toast.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/widget_link_context.h"
#include "features/apps/domain/connected_apps.h"
#include "features/apps/presentation/widgets/bank_alerts_offer.h"
#include "features/calls/presentation/providers/call_mode_provider.h"
#include "features/conversations/cards/presentation/providers/connect_card_opener.h"
#include "features/conversations/cards/presentation/widgets/card_slot.h"
#include "features/conversations/composer/thread_composer.h"
#include "features/conversations/presentation/screens/thread_pane.h"
#include "features/conversations/thread/thread_view.h"
#include "features/tasks/presentation/providers/browser_task_provider.h"

// Asks both the browser task and the thread to stop, but waits for the thread's answer only. Gives
// true when the thread took the stop and false when it refused or another stop is still under way.
// A failure is rethrown after it was shown, so that end() can stay where it is without a message
// of its own.
QCoro::Task<bool> ThreadPane::stop() {
  // One stop at a time: a second tap on End while one is on its way sends nothing.
  if (inputs_.stopping) co_return false;
  // The pane can be destroyed while the coroutine waits, so self must be tested after the await
  // before a member is touched.
  QPointer self(this);
  inputs_.stopping = true;
  // Taken before the await: if a new run starts while the answer is on its way, its key differs
  // and threadPaneView does not draw it as stopped.
  inputs_.stoppedRun = runKey(inputs_.thread.messages);
  refresh(Source::pane);
  auto task = container_.read(browserTaskProvider(id_));
  detach(task->cancel(), "browser task stop");
  auto thread = this->thread();
  const auto [stopped, failure] = co_await settle(thread->stop());
  // With the pane gone there is nothing left to redraw or to show a toast on, but whoever awaits
  // still gets the result or the exception.
  if (!self) {
    if (failure) std::rethrow_exception(failure);
    co_return stopped.value_or(false);
  }
  // The answer ends the stop whatever it says: a conversation the service left waiting may never
  // turn idle, and End and Stop must not wait for it to work again. A stop that took keeps its
  // run shown as stopped.
  inputs_.stopping = false;
  // The failure is tested first because stopped may be dereferenced only when the call gave a
  // value.
  if (failure || !*stopped) inputs_.stoppedRun.reset();  // the work goes on
  refresh(Source::pane);
  if (failure) {
    showError(this, failure);
    std::rethrow_exception(failure);
  }
  if (!*stopped) {
    BrivoToast::error(this, QString::fromUtf8(kStopRefusedText));
    co_return false;
  }
  co_return true;
}

// Leaves for the home screen only when the stop took; a refused or failed stop keeps the user on
// the thread, where stop() has already said why.
QCoro::Task<> ThreadPane::end() {
  QPointer self(this);
  bool stopped = false;
  try {
    stopped = co_await stop();
  } catch (const std::exception&) {
    co_return;  // shown by stop
  }
  // The user may have moved on during the await, and going home then would pull them off another
  // screen. The test of self must precede onScreen(), which is a member call.
  if (!stopped || !self || !onScreen()) co_return;
  go(QStringLiteral("/"), false);
}

// A running call is ended because threadPaneView allows no call mode while editing; the focus then
// goes to the composer, where the change is typed.
void ThreadPane::edit() {
  setEditing(true);
  container_.read(callModeProvider(std::optional<QString>(id_)))->end();
  composerFocus_->request();
}

// send() and sendVoice() come through here each time, so an unchanged flag must not cost a
// refresh.
void ThreadPane::setEditing(bool editing) {
  if (editing == inputs_.editing) return;
  inputs_.editing = editing;
  refresh(Source::pane);
}

// Editing ends before the message is on its way, so the composer's hint changes back without
// waiting for the send.
void ThreadPane::send(const QString& text, const QList<MediaRef>& media) {
  setEditing(false);
  detach(thread()->send(text, media), "send a message");
}

// The transcript may still be in the making. A QCoro task cannot be copied, so it is moved on to
// the thread.
void ThreadPane::sendVoice(QCoro::Task<std::optional<QString>> transcript) {
  setEditing(false);
  detach(thread()->sendVoice(std::move(transcript)), "send a voice message");
}

// The message is looked up by id at the tap; an id the thread no longer holds does nothing.
void ThreadPane::retry(const QString& messageId) {
  auto thread = this->thread();
  if (const Message* message = thread->state().messageById(messageId))
    detach(thread->retry(*message), "retry a message");
}

// The context is shared because the opener runs detached and can outlast this call.
void ThreadPane::openLink(const QString& link) {
  const auto opener = container_.read(urlOpenerProvider);
  detach((*opener)(std::make_shared<WidgetLinkContext>(this, container_), link), "thread link");
}

// The pane as its cards reach it; nothing once the pane is gone.
class ThreadCardHost final : public CardHost {
 public:
  explicit ThreadCardHost(ThreadPane* pane) : pane_(pane) {}

  // A plain answer saves nothing and names no account; those two values travel through
  // signInAnswer.
  void choose(const Message& m, CardChoice choice, std::optional<QString> answer) override {
    if (pane_)
      detach(pane_->answerCard(m, choice, std::move(answer), false, std::nullopt), "answer a card");
  }
  void signInAnswer(const Message& m, QString text, bool save,
                    std::optional<QString> username) override {
    if (pane_)
      detach(pane_->answerCard(m, CardChoice::answer, std::move(text), save, std::move(username)),
             "answer a sign-in question");
  }
  void edit() override {
    if (pane_) pane_->edit();
  }
  void openBrowser() override {
    if (pane_) pane_->openBrowser();
  }
  bool canHandBack() const override { return true; }
  void handBack(const Message& m) override {
    if (pane_) detach(pane_->handBack(m), "hand the browser back");
  }
  void connect(const MessageCard& card, QString link) override {
    if (!pane_) return;
    // The lambda captures nothing and takes its values as parameters: parameters are kept in the
    // coroutine's frame, while captures would go with the lambda itself when this method returns.
    const auto connect = [](std::shared_ptr<LinkContext> context, MessageCard card,
                            QString link) -> QCoro::Task<> {
      if (co_await openConnectCard(context, std::move(card), std::move(link)))
        co_await offerBankAlerts(context);
    };
    detach(connect(std::make_shared<WidgetLinkContext>(pane_, pane_->container_), card,
                   std::move(link)),
           "connect card");
  }
  std::optional<QString> pageUrl() const override {
    return pane_ ? pane_->shown_.pageUrl : std::nullopt;
  }
  void track(const QString& event, const QList<std::pair<QString, int>>& properties) override {
    if (!pane_) return;
    Json json = Json::object();
    for (const auto& [key, value] : properties) json[key.toStdString()] = value;
    // The leading colons pick the free function, since a plain track would find this member.
    // Without analytics in the container the event is dropped.
    if (const auto analytics = pane_->container_.tryRead(analyticsProvider))
      ::track(*analytics, event, json);
  }

 private:
  // Turns null when the pane is destroyed, which is what the tests in the methods above rely on.
  QPointer<ThreadPane> pane_;
};

// One host and one factory serve the pane's card rows. view_ must exist by now, as the factory is
// handed to it.
void ThreadPane::installCards() {
  cards_ = std::make_shared<CardRowWidgets>(std::make_shared<ThreadCardHost>(this), container_);
  view_->setRowWidgets(ThreadRow::Kind::card, cards_);
}

// The message and the answer are taken by value because callers detach this coroutine: a reference
// to a row's message could dangle once it suspends.
QCoro::Task<> ThreadPane::answerCard(Message message, CardChoice choice,
                                     std::optional<QString> answer, bool save,
                                     std::optional<QString> username) {
  QPointer self(this);
  auto thread = this->thread();
  // The references point into this coroutine's own frame, which lives on until the await has its
  // answer.
  auto resolve = [&] { return thread->resolveCard(message, choice, answer, save, username); };
  const auto [failure] = co_await settle(resolve);
  if (!failure || !self) co_return;
  const std::optional<MessageCard>& card = message.card;
  // A connect card gets a message that names its app, and its failure is logged with the toolkit;
  // other cards share the general error text.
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

// Pushed, so that going back returns to the thread.
void ThreadPane::openBrowser() {
  go(inputs_.layout == ThreadLayout::group ? AppRoutes::intentBrowser(id_)
                                           : AppRoutes::browser(id_),
     true);
}

// The toast comes first, while the pane is still in place to show it.
void ThreadPane::leave() {
  BrivoToast::show(this, QString::fromUtf8(kConversationDeletedText), ToastKind::info);
  go(leaveTo(), false);
}

void ThreadPane::go(const QString& location, bool push) {
  Navigator* navigator = Navigator::of(this);
  // Holds the container's navigator for the length of the call when the pane has none around it.
  std::shared_ptr<Navigator> shared;
  if (!navigator) {
    shared = container_.read(navigatorProvider);
    navigator = shared.get();
  }
  if (push)
    navigator->push(location);
  else
    navigator->go(location);
}

QString ThreadPane::leaveTo() const {
  return inputs_.layout == ThreadLayout::group ? QStringLiteral("/intents") : QStringLiteral("/");
}

// Only the parsed paths are compared, so a query on the current location does not make the thread
// count as left.
bool ThreadPane::onScreen() const {
  const Navigator* navigator = Navigator::of(this);
  if (!navigator) navigator = container_.read(navigatorProvider).get();
  const QString mine =
      inputs_.layout == ThreadLayout::group ? AppRoutes::intent(id_) : AppRoutes::thread(id_);
  return RouteLocation::parse(navigator->location()).path == RouteLocation::parse(mine).path;
}

/*
 * Turns a tap on a For You card into a call on the deck and then into what the user sees.
 * runForYouAction reads the services it needs into a Run, hands a ready text to the composer or
 * goes through act to the deck, and follow picks the next step from the type of the outcome. When
 * an account is missing, answerConnect shows the sheet and calls runForYouAction again with a
 * higher sheet count, so the flow loops, but only a limited number of times. The tasks take the
 * Run and the card by value because a coroutine can outlive its caller's frame. The screen can go
 * during a wait, so code that touches it asks shown() first.
 */
#include "features/for_you/presentation/widgets/for_you_action_runner.h"

#include <QUrl>
#include <QVBoxLayout>

#include "core/analytics/analytics.h"
#include "core/analytics/product_events.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/di/core_providers.h"
#include "core/di/provider_container.h"
#include "core/errors/app_exception.h"
#include "core/errors/detach.h"
#include "core/errors/error_text.h"
#include "core/errors/settle.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/deep_links.h"
#include "core/navigation/navigator.h"
#include "core/navigation/open_url.h"
#include "core/utils/log.h"
#include "core/widgets/brivo_sheet.h"
#include "core/widgets/brivo_toast.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/text_action.h"
#include "features/apps/domain/connected_apps.h"
#include "features/apps/presentation/providers/accounts_providers.h"
#include "features/apps/presentation/providers/apps_providers.h"
#include "features/apps/presentation/widgets/bank_alerts_offer.h"
#include "features/apps/presentation/widgets/connect_result.h"
#include "features/for_you/presentation/providers/for_you_providers.h"
#include "features/sends/presentation/providers/send_countdown.h"

namespace {

constexpr auto kSnoozedText = "Snoozed. I'll bring it back later.";
constexpr auto kGoneText = "That one's already gone.";
constexpr auto kTooManyAccountsText = "You can connect up to 6 accounts.";

// What one tap needs besides the card and the action: the services are read once, at the tap,
// so a task can still open its thread after the screen is gone.
struct Run {
  std::shared_ptr<LinkContext> context;
  // Borrowed, not owned. The shared pointers below keep their own services alive through the
  // waits.
  ProviderContainer* container = nullptr;
  // The notifier as it was at the tap; followSend compares it with the container's current one to
  // learn whether the deck was replaced meanwhile.
  std::shared_ptr<ForYouNotifier> deck;
  std::shared_ptr<Navigator> navigator;
  std::shared_ptr<UrlOpener> opener;
  std::shared_ptr<Clock> clock;

  // Ask again after a co_await: the screen may have closed while the task was suspended, and an
  // earlier answer is then out of date.
  bool shown() const { return context && context->mounted(); }
  // Null when the screen is gone, but also when a mounted context has no widget, so a caller that
  // needs a parent must check the result and not only shown().
  QWidget* widget() const { return shown() ? context->widget() : nullptr; }
  void info(const QString& text) const {
    if (shown()) context->showMessage(text);
  }
  void error(const QString& text) const {
    if (!shown()) return;
    // A toast needs a widget to lie over; without one the text goes out as a plain message and
    // loses its error tone.
    if (QWidget* w = context->widget())
      BrivoToast::show(w, text, ToastKind::error);
    else
      context->showMessage(text);
  }
  void error(const std::exception_ptr& failure) const {
    if (!shown()) return;
    if (QWidget* w = context->widget())
      showError(w, failure);
    else
      context->showMessage(describeError(failure));
  }
};

// Gives nothing for a null context or one without a container, and the callers then stop before
// they track or run anything.
std::optional<Run> runOf(const std::shared_ptr<LinkContext>& context) {
  ProviderContainer* container = context ? context->container() : nullptr;
  if (!container) return std::nullopt;
  return Run{context,
             container,
             container->read(forYouProvider),
             container->read(navigatorProvider),
             container->read(urlOpenerProvider),
             container->read(clockProvider)};
}

// The link rule: an in-app location of the app's own scheme stays in the app (a For You card is
// focused again even when its screen shows it); anything else goes to the outside-link opener,
// which lets out only what may leave the application.
QCoro::Task<> openLink(Run run, QString text) {
  // Strict parsing does not repair malformed text. Such text counts as invalid here and goes to
  // the opener below exactly as it was given, untrimmed.
  const QUrl uri(text.trimmed(), QUrl::StrictMode);
  if (uri.isValid() && !uri.scheme().isEmpty())
    if (const std::optional<QString> location = deepLinkLocation(uri)) {
      // The added time makes the location differ from that of an earlier tap, so going there
      // counts as a new request: at 1700000000123 ms it ends in &at=1700000000123000. The question
      // mark in the tested prefix proves that a query is already there, which is why the joiner
      // can be an ampersand.
      if (location->startsWith(QStringLiteral("/feed?"))) {
        const qint64 micros = run.clock->now().toMSecsSinceEpoch() * 1000;
        run.navigator->go(*location + QStringLiteral("&at=") + QString::number(micros));
        co_return;
      }
      co_await run.navigator->pushAndWait(*location);
      co_return;
    }
  // The in-app routes above work without the screen; the opener is handed the context, so it is
  // skipped once the screen is gone.
  if (!run.shown()) co_return;
  const UrlOpener open = *run.opener;
  co_await open(run.context, text);
}

// The general name stands in when there is no apps notifier, when its list has no value yet and
// when the slug is not in the list. The lookup never waits for a load.
QString appNameOf(ProviderContainer& container, const QString& slug) {
  if (const AppsNotifier* apps = container.existing(appsProvider))
    if (const QList<ConnectedApp>* list = apps->state().valueOrNull())
      for (const ConnectedApp& app : *list)
        if (app.slug == slug) return app.name;
  return QStringLiteral("The app");
}

// Needs open.app to be set, as it is dereferenced below; follow checks it before coming here.
QCoro::Task<> openConsentFor(Run run, QString actionId, ForYouOpen open) {
  auto apps = run.container->read(appsProvider);
  const ConnectResult result =
      co_await apps->openConsent(open.url, open.app, AppEntry::forYou, std::nullopt);
  // Comes before the shown() check because the deck lives beyond this screen: an action whose
  // consent is done must leave the cards even when the user has moved on.
  if (result == ConnectResult::connected) run.deck->dropAction(actionId);
  if (!run.shown()) co_return;
  if (QWidget* w = run.widget()) showConnectResult(w, appNameOf(*run.container, *open.app), result);
  if (*open.app == QLatin1String("gmail") && result == ConnectResult::connected)
    co_await offerBankAlerts(run.context);
}

// Follows a message the service will send for the card: the card's buttons give way to its
// countdown until the send is over, then the deck loads again.
QCoro::Task<> followSend(Run run, QString cardId, PendingSend send) {
  auto sends = run.container->read(cardSendsProvider);
  auto countdowns = run.container->read(sendCountdownsProvider);
  // Must be in place before the wait begins, since the card shows its countdown from this entry.
  sends->put(cardId, send);
  const std::shared_ptr<LinkContext> context = run.context;
  // Captures just the context and tests it at each call: a toast can arrive late in the countdown,
  // when the screen is already gone.
  const auto toast = [context](const SendToast& t) {
    if (!context || !context->mounted()) return;
    QWidget* w = context->widget();
    if (!w) {
      context->showMessage(t.text);
      return;
    }
    BrivoToast::show(w, t.text,
                     t.tone == SendToastTone::success ? ToastKind::success
                     : t.tone == SendToastTone::error ? ToastKind::error
                                                      : ToastKind::info);
  };
  const auto follow = [&] { return countdowns->follow(send, toast); };
  const auto [last, failure] = co_await settle(follow);
  if (failure) logLine(QStringLiteral("[foryou] following a send failed: ") + errorText(failure));
  // Reached after a failure too, because settle hands the exception back as a value. If it were
  // thrown past this line, the card would keep the countdown in place of its buttons.
  sends->remove(cardId);
  // A deck that was replaced meanwhile (the user signed out, or another signed in) is nobody's
  // any more: asking for it again would be wasted.
  if (run.container->existing(forYouProvider) != run.deck.get()) co_return;
  co_await run.deck->refresh();
}

// True tells answerConnect to run the action again at once. A sign-in opened in the browser gives
// false, because it is not finished yet and there is no new account to run with.
QCoro::Task<bool> connectAnother(Run run, ForYouConnect need) {
  const QString name = need.appName.isEmpty() ? QStringLiteral("the app") : need.appName;
  auto accounts = run.container->read(accountsProvider);
  const auto add = [&] { return accounts->addAnother(need.app, AppEntry::forYou); };
  const auto [added, failure] = co_await settle(add);
  if (failure) {
    logAppError(AppAction::connect, failure, need.app);
    // Only an ApiException with this code gets the text about the limit; for another exception
    // type the cast is null and the general message is used.
    const bool tooMany = readError<bool>(
        failure,
        [](const std::exception& e) {
          const auto* api = dynamic_cast<const ApiException*>(&e);
          return api && api->code() == QLatin1String("too_many_accounts");
        },
        false);
    run.error(tooMany ? QString::fromUtf8(kTooManyAccountsText)
                      : appErrorMessage(failure, AppAction::connect, name));
    co_return false;
  }
  // Past the failure branch, so added holds a result. With the screen gone even an added account
  // gives false, and the action is not run again unseen.
  if (!run.shown()) co_return false;
  switch (added->outcome) {
    case AddAccountOutcome::added:
    // An account that was already connected serves the action as well as a new one.
    case AddAccountOutcome::alreadyConnected:
      co_return true;
    case AddAccountOutcome::openedOutside:
      run.info(QStringLiteral("Finish signing in to ") + name +
               QStringLiteral(" in your browser, then come back."));
      co_return false;
    case AddAccountOutcome::failed:
      run.error(QStringLiteral("Couldn't open the sign-in page for ") + name + u'.');
      co_return false;
    case AddAccountOutcome::notAdded:
      co_return false;
  }
  co_return false;
}

QCoro::Task<> answerConnect(Run run, ForYouCard card, ForYouAction action, ForYouConnect need,
                            int sheets) {
  if (!run.shown()) co_return;
  // Ends the loop when the service keeps asking for an account. The tap runs with sheets 0 and
  // shows the first sheet, its rerun with 1 may show a second, and a rerun with 2 stops here with
  // just the title as a message.
  if (sheets >= 2) {
    run.info(need.title);
    co_return;
  }
  QWidget* over = run.widget();
  if (!over) co_return;
  const std::optional<ConnectChoice> choice = co_await showConnectSheet(over, need);
  // A sheet closed without a choice runs nothing, unlike notNow, which runs the action without the
  // account.
  if (!choice || !run.shown()) co_return;
  switch (choice->pick) {
    case ConnectPick::notNow:
      // The result of the inner run is not needed: it has already shown its own error, so the
      // outer run ends as handled.
      co_await runForYouAction(run.context, card, action, sheets + 1, true);
      co_return;
    case ConnectPick::use: {
      if (!choice->useAccountId) co_return;
      auto accounts = run.container->read(accountsProvider);
      // Awaited before the rerun, which relies on the chosen account. If it throws, the rerun is
      // skipped and the exception travels up to the settle in runForYouAction, which shows it.
      co_await accounts->useFallback(need.accountId, need.app, *choice->useAccountId);
      if (run.shown()) co_await runForYouAction(run.context, card, action, sheets + 1, false);
      co_return;
    }
    case ConnectPick::connect:
      // The left side is awaited first, so shown() is asked after the connect flow has ended and
      // not before it.
      if (co_await connectAnother(run, need) && run.shown())
        co_await runForYouAction(run.context, card, action, sheets + 1, false);
      co_return;
  }
}

// What the user sees after the service answered.
QCoro::Task<> follow(Run run, ForYouCard card, ForYouAction action,
                     std::optional<ForYouOutcome> outcome, int sheets) {
  if (outcome)
    if (const auto* task = std::get_if<ForYouTask>(&*outcome)) {
      // The thread opens even when the calling screen has gone.
      co_await run.navigator->pushAndWait(AppRoutes::thread(task->conversationId, task->atStart));
      co_return;
    }
  if (!run.shown()) co_return;
  // Without an outcome the action's own link is all that is left to follow; without a link nothing
  // happens.
  if (!outcome) {
    if (action.url && !action.url->isEmpty()) co_await openLink(run, *action.url);
    co_return;
  }
  if (const auto* need = std::get_if<ForYouConnect>(&*outcome)) {
    co_await answerConnect(run, card, action, *need, sheets);
  } else if (const auto* open = std::get_if<ForYouOpen>(&*outcome)) {
    // An app marks the address as a consent page whose result has to be waited for; without one it
    // is an ordinary link.
    if (open->app)
      co_await openConsentFor(run, action.id, *open);
    else
      co_await openLink(run, open->url);
  } else if (const auto* sending = std::get_if<ForYouSending>(&*outcome)) {
    // Detached because the countdown goes on after the tap has been handled, and awaiting it would
    // hold up runForYouAction until the send is over. The arguments are taken by value and so live
    // in the task's own frame.
    detach(followSend(run, card.id, sending->send), "follow a For You send");
  } else if (std::holds_alternative<ForYouSnoozed>(*outcome)) {
    run.info(QString::fromUtf8(kSnoozedText));
  } else if (const auto* gone = std::get_if<ForYouGone>(&*outcome)) {
    run.info(gone->message.isEmpty() ? QString::fromUtf8(kGoneText) : gone->message);
  } else if (const auto* dismissed = std::get_if<ForYouDismissed>(&*outcome)) {
    if (dismissed->said && !dismissed->said->isEmpty()) run.info(*dismissed->said);
  } else if (const auto* answered = std::get_if<ForYouAnswered>(&*outcome)) {
    if (answered->said && !answered->said->isEmpty()) run.info(*answered->said);
  } else if (const auto* said = std::get_if<ForYouSaid>(&*outcome)) {
    // ForYouDropped, the answer for a deck state that is no longer current, has no branch in this
    // chain and ends silently.
    run.info(said->said);
  }
}

// Card and action are copied into the deck call because follow still needs them; only then are
// they moved. Exceptions from either step reach the one settle in runForYouAction.
QCoro::Task<> act(Run run, ForYouCard card, ForYouAction action, int sheets, bool without) {
  std::optional<ForYouOutcome> outcome = co_await run.deck->act(card, action, without);
  co_await follow(run, std::move(card), std::move(action), std::move(outcome), sheets);
}

// The connect sheet's content.
QWidget* connectSheetContent(BrivoSheet& sheet, const ForYouConnect& need) {
  // Built without a parent; the layout makes the column the parent of what is added to it.
  auto* column = new QWidget;
  column->setObjectName(QStringLiteral("for-you-connect-sheet"));
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* title = new StyledText(need.title, TextStyle{.size = 20, .weight = 600, .lineHeight = 1.3},
                               [](const AppPalette& p) { return p.ink; });
  layout->addWidget(title);
  if (!need.body.isEmpty()) {
    layout->addSpacing(8);
    layout->addWidget(new StyledText(need.body, TextStyle{.size = 15, .lineHeight = 1.45},
                                     [](const AppPalette& p) { return p.muted; }));
  }
  layout->addSpacing(20);
  // Becomes null when the sheet is destroyed, so a callback that runs late does nothing.
  QPointer<BrivoSheet> owner(&sheet);
  const auto close = [owner](ConnectChoice choice) {
    if (owner) owner->popWith(choice);
  };
  PillOptions options{
      .expand = true, .fitLabel = true, .height = 48, .fontSize = 15, .padding = 22};
  options.key = QStringLiteral("for-you-connect");
  layout->addWidget(new InkPill(
      need.connectLabel,
      [close] {
        close({ConnectPick::connect, std::nullopt});
      },
      options));
  for (const ForYouConnectUse& use : need.use) {
    layout->addSpacing(10);
    // The same options serve each pill in turn; only the key changes, so that every account's
    // button has its own name.
    options.key = QStringLiteral("for-you-connect-use-") + use.accountId;
    layout->addWidget(new OutlinePill(
        QStringLiteral("Use ") + use.address,
        [close, id = use.accountId] {
          close({ConnectPick::use, id});
        },
        options));
  }
  layout->addSpacing(6);
  auto* notNow = new TextAction(
      need.notNowLabel,
      [close] {
        close({ConnectPick::notNow, std::nullopt});
      },
      TextActionStyle{.color = [](const AppPalette& p) { return p.muted; }});
  notNow->setObjectName(QStringLiteral("for-you-connect-not-now"));
  notNow->setMinimumHeight(44);
  layout->addWidget(notNow);
  return column;
}

}  // namespace

QCoro::Task<std::optional<ConnectChoice>> showConnectSheet(QWidget* context, ForYouConnect need) {
  // The builder holds its own copy of need and does not depend on this function's parameter.
  const BrivoSheet::Builder builder = [need](BrivoSheet& sheet) {
    return connectSheetContent(sheet, need);
  };
  co_return co_await showBrivoSheet<ConnectChoice>(context, builder);
}

QCoro::Task<bool> runForYouAction(std::shared_ptr<LinkContext> context, ForYouCard card,
                                  ForYouAction action, int sheets, bool without) {
  const std::optional<Run> started = runOf(context);
  if (!started) co_return false;
  const Run run = *started;
  auto analytics = run.container->read(analyticsProvider);
  // Counts the tap once: reruns from the connect sheet arrive with sheets at 1 or more.
  if (sheets == 0)
    track(*analytics, QStringLiteral("for_you_action_tapped"), forYouEventProperties(card, action));

  // A ready text never reaches the deck. The hook is filled before the navigation because the
  // composer opened next takes the text; with an empty hook the text is dropped, yet the user
  // still lands on home and the action counts as handled.
  if (action.compose) {
    const auto hook = run.container->read(forYouComposeHookProvider);
    if (hook->prefill) hook->prefill(*run.container, *action.compose);
    run.navigator->go(QStringLiteral("/"));
    co_return true;
  }

  // The references stay valid because this coroutine's frame holds the parameters until settle has
  // finished.
  const auto steps = [&] { return act(run, card, action, sheets, without); };
  const auto [failure] = co_await settle(steps);
  if (!failure) co_return true;
  // Unlike the tap event, this one has no check on sheets, so a failed rerun is recorded too.
  Json properties = forYouEventProperties(card, action);
  properties["error"] = toStd(errorKind(failure));
  track(*analytics, QStringLiteral("for_you_action_failed"), properties);
  run.error(failure);
  co_return false;
}

QCoro::Task<> dismissForYouCard(std::shared_ptr<LinkContext> context, ForYouCard card) {
  const std::optional<Run> started = runOf(context);
  if (!started) co_return;
  const Run run = *started;
  // Tracked before the call, so the event counts the tap whatever the service answers.
  track(*run.container->read(analyticsProvider), QStringLiteral("for_you_card_dismissed"),
        forYouEventProperties(card));
  // The deck removes the card and puts it back by itself; what is left to do here is to show the
  // failure.
  const auto dismiss = [&] { return run.deck->dismiss(card); };
  const auto [failure] = co_await settle(dismiss);
  if (failure) run.error(failure);
}

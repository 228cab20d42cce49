/*
 * Shows one app's page and rebuilds everything below its header when the app list, the
 * multi-account flag or the busy flag changes. render picks the body from the list's state: the
 * app's details, an error with a retry, a loader, or a note that the app isn't available.
 * connectApp and disconnectApp each build a step and hand it to guarded, which marks the page
 * busy, runs the step, reports a failure and clears the mark. Whether the app is connected is read
 * only from the app list, so neither of them sets it on the page.
 */
#include "features/apps/screens/app_detail_screen.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "core/design/bits.h"
#include "core/design/brand.h"
#include "core/design/brivo_icons.h"
#include "core/design/page_header.h"
#include "core/design/pills.h"
#include "core/design/surfaces.h"
#include "core/errors/detach.h"
#include "core/errors/settle.h"
#include "core/navigation/navigator.h"
#include "core/platform/app_lifecycle.h"
#include "core/widgets/brivo_loader.h"
#include "core/widgets/brivo_toast.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/dotted_list.h"
#include "core/widgets/page_layout.h"
#include "core/widgets/state_views.h"
#include "core/widgets/text_action.h"
#include "core/widgets/widget_link_context.h"
#include "features/apps/presentation/providers/apps_providers.h"
#include "features/apps/presentation/widgets/accounts_section.h"
#include "features/apps/presentation/widgets/app_logo_badge.h"
#include "features/apps/presentation/widgets/bank_alerts_offer.h"
#include "features/apps/presentation/widgets/connect_result.h"
#include "features/apps/presentation/widgets/inbox_controls_section.h"
#include "features/settings/presentation/providers/me_provider.h"

const Provider<bool> multiAccountOnProvider([](Ref& ref) {
  const AsyncValue<AppUser> me = ref.watchState(meProvider);
  const AppUser* user = me.valueOrNull();
  // The error is tested apart from the null check because a state may carry an earlier value along
  // with an error; the flag is then false.
  return user && !me.hasError() && user->multiAccount;
});

AppDetailScreen::AppDetailScreen(ProviderContainer& container, QString slug, QWidget* parent)
    : QWidget(parent), container_(container), slug_(std::move(slug)) {
  setObjectName(QStringLiteral("AppDetailScreen"));
  column_ = fillWithPageColumn(this);
  auto* header =
      new PageHeader(PageHeaderVariant::back, {}, {.onBack = [this] {
                       // Uses the navigator this page sits in, and the one from the container when
                       // it sits in none.
                       if (Navigator* navigator = Navigator::of(this))
                         navigator->back(QStringLiteral("/connectors"));
                       else
                         container_.read(navigatorProvider)->back(QStringLiteral("/connectors"));
                     }});
  header->backButton()->setObjectName(QStringLiteral("app-back"));
  column_->addWidget(header);
  // The header stays for the life of the page. render puts the body at index 1, between the header
  // and this stretch, so the order of these two calls matters.
  column_->addStretch(1);

  // The subscriptions are kept as a member so that they end with the page; their callbacks capture
  // this and must not outlive it.
  subs_.push_back(container_.listen(appsProvider,
                                    [this](const AsyncValue<QList<ConnectedApp>>&) { render(); }));
  subs_.push_back(container_.listen(multiAccountOnProvider,
                                    [this](const std::shared_ptr<bool>&) { render(); }));
  connect(container_.read(appLifecycleProvider).get(), &AppLifecycle::stateChanged, this,
          [this](AppLifecycleState state) {
            if (state == AppLifecycleState::resumed)
              detach(container_.read(appsProvider)->refresh(), "app page: refresh on resume");
          });
  render();
}

AppDetailScreen::~AppDetailScreen() = default;

// The order of the tests matters. A listed app is shown even if the latest refresh failed, the
// error view needs a failure with no list to fall back on, and the unavailable note is reached
// only once a list has loaded without the slug.
void AppDetailScreen::render() {
  const AsyncValue<QList<ConnectedApp>> apps = container_.readState(appsProvider);
  std::optional<ConnectedApp> found;
  if (const QList<ConnectedApp>* list = apps.valueOrNull())
    for (const ConnectedApp& app : *list)
      if (app.slug == slug_) {
        found = app;
        break;
      }
  QWidget* body = nullptr;
  if (found) {
    body = detail(*found);
  } else if (!apps.hasValue() && apps.hasError()) {
    body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 40, 0, 0);
    column->addWidget(new ErrorView(
        std::make_exception_ptr(friendlyAppError(apps.error())),
        [this] { detach(container_.read(appsProvider)->refresh(), "app page: retry"); }));
  } else if (!apps.hasValue()) {
    body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 64, 0, 0);
    column->addWidget(new LoadingView);
  } else {
    auto* empty = new EmptyView(QString::fromUtf8(kUnavailable), std::nullopt, BrivoPose::confused);
    empty->setObjectName(QStringLiteral("app-unavailable"));
    body = empty;
  }
  // The old body is hidden at once but deleted later, because render can run inside a click on one
  // of its own widgets: tapping Connect leads through guarded to setBusy and back here before the
  // pill's handler has returned.
  if (body_) {
    column_->removeWidget(body_);
    body_->hide();
    body_->deleteLater();
  }
  body_ = body;
  column_->insertWidget(1, body_);
}

QWidget* AppDetailScreen::oneAccount(const ConnectedApp& app) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(new SectionCaps(QStringLiteral("Connected account"), QMargins(4, 0, 0, 0)));
  auto* row = new QWidget;
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(14, 12, 14, 12);
  line->setSpacing(12);
  line->addWidget(new SoftCircle(
      new IconView(app.connected ? BrivoIcon::person : BrivoIcon::linkOff, 18, &muted), 36));
  // A missing account and an empty one are treated alike: a connected app then reads "Connected"
  // instead of showing a blank line.
  const QString account = app.account.value_or(QString());
  auto* text =
      app.connected
          ? new StyledText(account.isEmpty() ? QStringLiteral("Connected") : account,
                           TextStyle{.size = 14.5, .weight = 500}, &ink)
          : new StyledText(QStringLiteral("Not connected"), TextStyle{.size = 14.5}, &muted);
  text->setMaxLines(1);
  text->setObjectName(QStringLiteral("app-one-account"));
  line->addWidget(text, 1);
  column->addWidget(new RowCard({row}, 20));
  return box;
}

// The widgets take the busy and multi-account flags as they stand now and aren't updated
// afterwards; a change to either rebuilds the whole body.
QWidget* AppDetailScreen::detail(const ConnectedApp& app) {
  const AppCapabilities capabilities = AppCapabilities::of(app.slug, app.name);
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 18, 0, 0);
  column->setSpacing(0);

  auto* header = new QHBoxLayout;
  header->setContentsMargins(0, 0, 0, 0);
  header->setSpacing(14);
  header->addWidget(new AppLogoCircle(app, 52), 0, Qt::AlignVCenter);
  auto* titleColumn = new QVBoxLayout;
  titleColumn->setSpacing(2);
  auto* name = new StyledText(app.name, pageTitleStyle(26), &ink);
  name->setObjectName(QStringLiteral("app-name"));
  titleColumn->addWidget(name);
  auto* state = new QHBoxLayout;
  state->setSpacing(4);
  if (app.connected) state->addWidget(new IconView(BrivoIcon::check, 16, &ink));
  auto* stateText =
      new StyledText(app.connected ? QStringLiteral("Connected") : QStringLiteral("Not connected"),
                     TextStyle{.size = 13.5}, &muted);
  stateText->setObjectName(QStringLiteral("app-state"));
  state->addWidget(stateText);
  state->addStretch(1);
  titleColumn->addLayout(state);
  header->addLayout(titleColumn, 1);
  column->addLayout(header);
  column->addWidget(pageGap(24));

  // The flag alone isn't enough, as the app must also qualify through applies. The one-account
  // card is built either way; in the first case it is handed to the section.
  const bool multi = *container_.read(multiAccountOnProvider);
  if (multi && AccountsSection::applies(app))
    column->addWidget(new AccountsSection(container_, app, oneAccount(app)));
  else
    column->addWidget(oneAccount(app));
  column->addWidget(pageGap(18));
  auto* summary =
      new StyledText(capabilities.summary, TextStyle{.size = 14, .lineHeight = 1.35}, &muted);
  summary->setObjectName(QStringLiteral("app-summary"));
  column->addWidget(summary);
  if (app.slug == QLatin1String("gmail") && app.connected) {
    column->addWidget(pageGap(18));
    column->addWidget(new InboxControlsSection(container_));
  }
  column->addWidget(pageGap(22));
  column->addWidget(new SectionCaps(QStringLiteral("What Brivo can use"), QMargins(4, 0, 0, 8)));
  column->addWidget(new DottedList(capabilities.bullets));
  column->addWidget(pageGap(26));

  if (app.connected) {
    // Busy covers a connect too: if the list reports the app as connected before that step has
    // ended, the loader stands here until it does.
    if (busy_) {
      column->addWidget(new BrivoLoader(28), 0, Qt::AlignHCenter);
    } else {
      auto* disconnect = new TextAction(
          QStringLiteral("Disconnect ") + app.name,
          [this] { detach(disconnectApp(), "app page: disconnect"); },
          TextActionStyle{.color = &muted});
      disconnect->setObjectName(QStringLiteral("app-disconnect"));
      column->addWidget(disconnect, 0, Qt::AlignHCenter);
    }
  } else {
    // While busy the pill gets an empty callback, so another tap has nothing to run.
    auto* connectPill = new InkPill(
        busy_ ? QStringLiteral("Opening…") : QStringLiteral("Connect ") + app.name,
        busy_ ? std::function<void()>() : [this] { detach(connectApp(), "app page: connect"); },
        PillOptions{.key = QStringLiteral("app-connect")});
    column->addWidget(connectPill);
  }
  return box;
}

// No listener watches busy_, so the redraw has to be asked for here.
void AppDetailScreen::setBusy(bool busy) {
  busy_ = busy;
  render();
}

// settle turns an exception into a value, so the busy mark is cleared after a failure as well as
// after a success. A step's captures live in its closure, not in the coroutine it starts, so the
// closure must last until that coroutine ends; taking step by value keeps it in this frame across
// the await.
QCoro::Task<> AppDetailScreen::guarded(AppAction action, QString name,
                                       std::function<QCoro::Task<>()> step) {
  // Becomes null if the page is deleted during the await; the toast and the final setBusy depend
  // on it.
  QPointer<AppDetailScreen> self(this);
  setBusy(true);
  const auto [failure] = co_await settle(step);
  if (failure) {
    logAppError(action, failure, slug_);
    if (self) BrivoToast::show(self, appErrorMessage(failure, action, name), ToastKind::error);
  }
  if (self) setBusy(false);
}

namespace {

// Returns nothing both when no list has loaded and when the list lacks the slug; the callers then
// use the slug as the name.
std::optional<QString> appNameOf(ProviderContainer& container, const QString& slug) {
  const AsyncValue<QList<ConnectedApp>> apps = container.readState(appsProvider);
  if (const QList<ConnectedApp>* list = apps.valueOrNull())
    for (const ConnectedApp& app : *list)
      if (app.slug == slug) return app.name;
  return std::nullopt;
}

}  // namespace

QCoro::Task<> AppDetailScreen::connectApp() {
  // A QCoro coroutine runs at once up to its first suspension, and guarded sets busy_ within that
  // stretch, so a second call made during a connect returns here.
  if (busy_) co_return;
  const QString name = appNameOf(container_, slug_).value_or(slug_);
  QPointer<AppDetailScreen> self(this);
  // The step gets its own pointer to the container and its own copy of the slug, so it needn't
  // reach either through the page after a suspension.
  ProviderContainer* container = &container_;
  const QString slug = slug_;
  auto step = [self, container, slug, name]() -> QCoro::Task<> {
    auto apps = container->read(appsProvider);
    const ConnectResult result = co_await apps->connectInApp(slug, AppEntry::appPage);
    // If the page has gone by the time the sign-in ends, no result is shown and no bank alerts are
    // offered.
    if (!self) co_return;
    showConnectResult(self, name, result);
    if (slug == QLatin1String("gmail") && result == ConnectResult::connected) {
      std::shared_ptr<LinkContext> context = std::make_shared<WidgetLinkContext>(self, *container);
      // The offer is part of the step, so the page stays busy until it has been answered or has
      // ended.
      co_await offerBankAlerts(std::move(context));
    }
  };
  co_await guarded(AppAction::connect, name, step);
}

QCoro::Task<> AppDetailScreen::disconnectApp() {
  if (busy_) co_return;
  const QString name = appNameOf(container_, slug_).value_or(slug_);
  QPointer<AppDetailScreen> self(this);
  QString label = QStringLiteral("Disconnect");
  QString title = QStringLiteral("Disconnect ") + name + QStringLiteral("?");
  QString message = QStringLiteral("Brivo will no longer be able to use it for you.");
  const bool confirmed =
      co_await confirm(this, std::move(label), std::move(title), std::move(message), true);
  // The page may be deleted while the question is open, so self is tested along with the answer
  // before a member is used. Busy is set only after a yes.
  if (!self || !confirmed) co_return;
  ProviderContainer* container = &container_;
  const QString slug = slug_;
  // This step touches no widget, so unlike the connect step it carries no pointer to the page.
  auto step = [container, slug]() -> QCoro::Task<> {
    auto apps = container->read(appsProvider);
    co_await apps->disconnect(slug);
  };
  co_await guarded(AppAction::disconnect, name, step);
}

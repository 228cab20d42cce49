/*
 * Lists the apps that can be connected, grouped by section and filtered by a search, followed by
 * connected apps outside the catalog. render swaps in a loader, an error or listBody, which
 * combines the app list, the waitlist, the saved sessions and the sign-in steps into rows; a
 * change in any of these redraws. steps_ keeps the last step seen for each browser app so that
 * only a real change is acted on. openSignIns_ holds the apps whose sheet this screen has open, so
 * a step change neither opens a second one nor raises a toast beside it.
 */
#include "features/apps/screens/apps_screen.h"

#include <QVBoxLayout>

#include "core/design/bits.h"
#include "core/design/page_header.h"
#include "core/design/pills.h"
#include "core/design/surfaces.h"
#include "core/errors/detach.h"
#include "core/errors/settle.h"
#include "core/navigation/navigator.h"
#include "core/platform/app_lifecycle.h"
#include "core/widgets/brivo_toast.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/page_layout.h"
#include "core/widgets/refresh_button.h"
#include "core/widgets/state_views.h"
#include "features/apps/presentation/providers/apps_providers.h"
#include "features/apps/screens/connector_rows.h"
#include "features/apps/sign_in/browser_app_manage.h"
#include "features/apps/sign_in/browser_sign_in_sheet.h"
#include "features/settings/presentation/providers/settings_lists.h"

namespace {

QVBoxLayout* bareColumn(QWidget* owner) {
  auto* column = new QVBoxLayout(owner);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  return column;
}

QList<SavedSignIn> signInsOf(const QList<SavedSession>& sessions) {
  QList<SavedSignIn> signIns;
  for (const SavedSession& session : sessions) signIns.append(SavedSignIn{session.site});
  return signIns;
}

// sessionIn decides which session belongs to the app, but it works on values that hold only a
// site, so the sessions are reduced to that form and the hit is mapped back by its site. Of
// several sessions with the same site, the first is returned.
std::optional<SavedSession> savedSessionOf(const BrowserApp& app,
                                           const QList<SavedSession>& sessions) {
  const auto signIn = sessionIn(app, signInsOf(sessions));
  if (!signIn) return std::nullopt;
  for (const SavedSession& session : sessions)
    if (session.site == signIn->site) return session;
  return std::nullopt;
}

// The section's value name, which keys its card ("apps-section-communication").
QString sectionName(ConnectorSection section) {
  // Without a default case the compiler can warn when a section is added but not named here. Such
  // a value would end in the empty string and give the key "apps-section-".
  switch (section) {
    case ConnectorSection::communication:
      return QStringLiteral("communication");
    case ConnectorSection::productivity:
      return QStringLiteral("productivity");
    case ConnectorSection::utilities:
      return QStringLiteral("utilities");
    case ConnectorSection::rides:
      return QStringLiteral("rides");
    case ConnectorSection::food:
      return QStringLiteral("food");
    case ConnectorSection::shopping:
      return QStringLiteral("shopping");
    case ConnectorSection::travel:
      return QStringLiteral("travel");
    case ConnectorSection::entertainment:
      return QStringLiteral("entertainment");
    case ConnectorSection::social:
      return QStringLiteral("social");
    case ConnectorSection::music:
      return QStringLiteral("music");
    case ConnectorSection::health:
      return QStringLiteral("health");
  }
  return {};
}

// Waiting for the user counts as busy too; start, done and failed don't.
bool isBusy(SignInStep step) {
  return step == SignInStep::working || step == SignInStep::needsCode ||
         step == SignInStep::needsYou;
}

}  // namespace

AppsScreen::AppsScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("AppsScreen"));
  QVBoxLayout* column = fillWithPageColumn(this);

  auto* refreshButton = new RefreshButton([this] { detach(refresh(), "apps: refresh"); });
  refreshButton->setObjectName(QStringLiteral("apps-refresh"));
  column->addWidget(new PageHeader(
      PageHeaderVariant::back, QStringLiteral("Connected Apps"),
      PageHeaderOptions{.trailing = refreshButton, .backLinkLabel = QStringLiteral("Back")}));
  column->addWidget(pageGap(8));
  auto* intro = new StyledText(
      QStringLiteral("Connect your favorite services once, so Brivo can get things done without "
                     "interruptions."),
      TextStyle{.size = 14, .lineHeight = 1.35}, &muted);
  intro->setObjectName(QStringLiteral("apps-intro"));
  column->addWidget(intro);
  column->addWidget(pageGap(16));
  // The search pill sits outside the body that render replaces, so a redraw on each typed
  // character doesn't cost the field its focus or cursor.
  search_ = new SearchPill(
      QStringLiteral("Search apps"), [this](const QString& text) { setSearch(text); },
      QStringLiteral("apps-search"));
  column->addWidget(search_);
  bodyLayout_ = new QVBoxLayout;
  bodyLayout_->setContentsMargins(0, 0, 0, 0);
  bodyLayout_->setSpacing(0);
  column->addLayout(bodyLayout_);
  column->addWidget(pageGap(20));
  auto* footer = new QuietNote(QString::fromUtf8(kFooter), Qt::AlignHCenter);
  footer->setObjectName(QStringLiteral("apps-footer"));
  column->addWidget(footer);
  column->addStretch(1);

  addRefreshShortcut(this, [this] { detach(refresh(), "apps: refresh"); });
  // Generic because the three providers pass different state types. The argument is ignored, as
  // render reads the states itself.
  const auto redraw = [this](const auto&) { render(); };
  subs_.push_back(container_.listen(appsProvider, redraw));
  subs_.push_back(container_.listen(appWaitlistProvider, redraw));
  subs_.push_back(container_.listen(savedSessionsProvider, redraw));
  for (const BrowserApp& app : browserAppTable()) {
    // The current step is stored before listening, so a sign-in already under way when the screen
    // opens isn't mistaken for a change.
    steps_.insert(app.id, container_.readState(browserSignInProvider(app.id)).step);
    subs_.push_back(
        container_.listen(browserSignInProvider(app.id), [this, app](const BrowserSignIn& signIn) {
          // Other parts of a sign-in can change while its step stays the same, and those must not
          // repeat a toast. The new step is stored before render, because listBody reads the busy
          // state from steps_.
          if (steps_.value(app.id) == signIn.step) return;
          steps_.insert(app.id, signIn.step);
          render();
          onSignInStep(app, signIn.step);
        }));
  }
  connect(container_.read(appLifecycleProvider).get(), &AppLifecycle::stateChanged, this,
          [this](AppLifecycleState state) {
            // Only the app list and the saved sign-ins are reloaded on resume; the waitlist keeps
            // what it has.
            if (state != AppLifecycleState::resumed) return;
            detach(container_.read(appsProvider)->refresh(), "apps: refresh on resume");
            refreshSavedSignIns();
          });
  render();
}

AppsScreen::~AppsScreen() = default;

// query_ is set before the field, so if setText reports back through the search callback, that
// nested call finds the text unchanged and returns. Comparing with the field's own text leaves the
// field alone when the change was typed there.
void AppsScreen::setSearch(const QString& text) {
  if (text == query_) return;
  query_ = text;
  if (search_->text() != text) search_->setText(text);
  render();
}

void AppsScreen::refreshSavedSignIns() {
  detach(container_.read(savedSessionsProvider)->refresh(), "apps: refresh the saved sign-ins");
}

// A QCoro task starts when it is called, not when it is awaited, so the saved sign-ins are already
// loading while the app list is awaited. Loads of 2 and 5 seconds take about 5 together, not 7.
QCoro::Task<> AppsScreen::refresh() {
  auto apps = container_.read(appsProvider);
  auto sessions = container_.read(savedSessionsProvider);
  // Both together; the refresh ends when both have.
  auto saved = sessions->refresh();
  co_await apps->refresh();
  co_await std::move(saved);
}

// The value is tested before the error, so a failed refresh leaves an already loaded list on
// screen. Without a list the search is hidden as well, having nothing to filter.
void AppsScreen::render() {
  const AsyncValue<QList<ConnectedApp>> apps = container_.readState(appsProvider);
  QWidget* body = nullptr;
  if (!apps.hasValue()) {
    search_->hide();
    body = new QWidget;
    auto* column = bareColumn(body);
    if (apps.hasError()) {
      column->addWidget(pageGap(40));
      auto* error = new ErrorView(std::make_exception_ptr(friendlyAppError(apps.error())), [this] {
        detach(container_.read(appsProvider)->refresh(), "apps: retry");
      });
      error->setObjectName(QStringLiteral("apps-error"));
      column->addWidget(error);
    } else {
      column->addWidget(pageGap(64));
      column->addWidget(new LoadingView);
    }
  } else {
    search_->show();
    body = listBody();
  }
  // Deleting later lets a callback from inside the old body, such as the retry, finish even if it
  // leads to a redraw; hiding keeps the old body from showing in the meantime.
  if (body_) {
    bodyLayout_->removeWidget(body_);
    body_->hide();
    body_->deleteLater();
  }
  body_ = body;
  bodyLayout_->addWidget(body_);
}

// Call this only once the app list has a value, as render does. The waitlist and the sessions may
// still be loading or have failed; they then count as empty, and a later result redraws the rows.
QWidget* AppsScreen::listBody() {
  const QList<ConnectedApp> apps = container_.readState(appsProvider).value();
  const AsyncValue<QSet<QString>> waitlistState = container_.readState(appWaitlistProvider);
  const QSet<QString> waitlisted =
      waitlistState.hasValue() ? waitlistState.value() : QSet<QString>();
  const AsyncValue<QList<SavedSession>> sessionState = container_.readState(savedSessionsProvider);
  const QList<SavedSession> sessions =
      sessionState.hasValue() ? sessionState.value() : QList<SavedSession>();

  auto* box = new QWidget;
  auto* column = bareColumn(box);
  const QList<ConnectorGroup> groups = connectorGroups(query_);
  for (const ConnectorGroup& group : groups) {
    column->addWidget(pageGap(22));
    column->addWidget(new SectionCaps(labelOf(group.section), QMargins(4, 0, 0, 8)));
    QList<QWidget*> rows;
    for (const CatalogApp& app : group.apps) {
      std::optional<ConnectedApp> match;
      // An app without a toolkit has no slug to look up, so its match stays empty, just as when
      // the service doesn't list the slug.
      if (app.toolkit)
        for (const ConnectedApp& listed : apps)
          if (listed.slug == *app.toolkit) {
            match = listed;
            break;
          }
      const QString toolkit = app.toolkit.value_or(QString());
      // The callbacks hold copies of the toolkit and the app because they run after these loop
      // variables are gone.
      rows << new CatalogRow(
          app, match, waitlisted.contains(app.id),
          [this, toolkit] { openAppPage(container_, toolkit, AppEntry::appsList); },
          [this, app] { detach(joinWaitlist(app), "apps: join a waitlist"); });
    }
    for (const BrowserApp& app : group.browserApps) {
      rows << new BrowserAppRow(
          app, savedSessionOf(app, sessions), isBusy(steps_.value(app.id, SignInStep::start)),
          [this, app] {
            reportAppOpened(container_, app.id, AppEntry::appsList);
            detach(connectBrowserApp(app), "apps: connect a browser app");
          },
          [this, app](const SavedSession& session) {
            detach(manage(app, session), "apps: manage a browser app");
          });
    }
    auto* card = new RowCard(rows, 20);
    card->setObjectName(QStringLiteral("apps-section-") + sectionName(group.section));
    column->addWidget(card);
  }

  QList<QWidget*> others;
  for (const ConnectedApp& app : apps) {
    // An app the catalog knows is left out even when the search hides its catalog row, so it can't
    // appear in both places.
    if (!app.connected || catalogToolkits().contains(app.slug) ||
        !matchesConnectorSearch(app.name, query_))
      continue;
    const QString slug = app.slug;
    others << new AppRow(app, [this, slug] { openAppPage(container_, slug, AppEntry::appsList); });
  }
  if (!others.isEmpty()) {
    column->addWidget(pageGap(22));
    column->addWidget(new SectionCaps(QStringLiteral("Also connected"), QMargins(4, 0, 0, 8)));
    auto* card = new RowCard(others, 20);
    card->setObjectName(QStringLiteral("apps-also-connected"));
    column->addWidget(card);
  }
  // Both lists must be empty: a search can leave no catalog group and still match an app under
  // "Also connected". The query is trimmed for display, so " zoom " is quoted as “zoom”.
  if (groups.isEmpty() && others.isEmpty()) {
    column->addWidget(pageGap(40));
    auto* none =
        new QuietNote(QStringLiteral("No apps match “") + query_.trimmed() + QStringLiteral("”."),
                      Qt::AlignHCenter);
    none->setObjectName(QStringLiteral("apps-no-match"));
    column->addWidget(none);
  }
  return box;
}

// Taking app by value keeps it in the coroutine, usable after a redraw has deleted the row and its
// callback. A failure is logged even when the screen has gone; only the toasts need the screen.
QCoro::Task<> AppsScreen::joinWaitlist(CatalogApp app) {
  QPointer<AppsScreen> self(this);
  auto waitlist = container_.read(appWaitlistProvider);
  const auto [failure] = co_await settle(waitlist->join(app.id));
  if (failure) {
    logAppError(AppAction::waitlist, failure, app.id);
    if (self)
      BrivoToast::show(self, appErrorMessage(failure, AppAction::waitlist, app.name),
                       ToastKind::error);
    co_return;
  }
  if (self)
    BrivoToast::show(self,
                     QStringLiteral("You're on the list. We'll tell you when ") + app.name +
                         QStringLiteral(" is ready."),
                     ToastKind::success);
}

QCoro::Task<> AppsScreen::connectBrowserApp(BrowserApp app) {
  // The id is added before the first suspension, so a second tap, or a step change reaching
  // onSignInStep while the sheet is open, finds it and does nothing.
  if (openSignIns_.contains(app.id)) co_return;
  openSignIns_.insert(app.id);
  QPointer<AppsScreen> self(this);
  const auto [done, failure] = co_await settle(showBrowserSignIn(this, container_, app));
  if (!self) {
    if (failure) std::rethrow_exception(failure);
    co_return;
  }
  // settle holds the exception back so that the id is removed before it is thrown on. Otherwise
  // the id would stay in the set and this screen could not open the app's sheet again.
  openSignIns_.remove(app.id);
  if (failure) std::rethrow_exception(failure);
  // done can be read here because a failure has already left the function.
  if (*done) refreshSavedSignIns();
}

QCoro::Task<> AppsScreen::manage(BrowserApp app, SavedSession session) {
  QPointer<AppsScreen> self(this);
  const std::optional<ManageChoice> choice =
      co_await showBrowserAppManage(this, container_, app, session);
  // No choice ends the call with nothing done. A reconnect goes through connectBrowserApp and so
  // obeys the same one-sheet rule as a tap on the row.
  if (!self || !choice) co_return;
  if (*choice == ManageChoice::reconnect)
    co_await connectBrowserApp(app);
  else
    showMessage(this, app.name + QStringLiteral(" disconnected."));
}

bool AppsScreen::onTop() const {
  const Navigator* navigator = Navigator::of(this);
  const QString location =
      navigator ? navigator->location() : container_.read(navigatorProvider)->location();
  // "/apps?q=1" is cut to "/apps" and matches, while a page beneath it such as "/apps/gmail"
  // doesn't.
  const QString path = location.section(QLatin1Char('?'), 0, 0);
  return path == QLatin1String("/apps") || path == QLatin1String("/connectors");
}

// Runs only when a step changes, and leaves the matter to the sheet when this screen has one open
// for the app.
void AppsScreen::onSignInStep(const BrowserApp& app, SignInStep step) {
  if (openSignIns_.contains(app.id)) return;
  switch (step) {
    case SignInStep::needsCode:
    case SignInStep::needsYou:
      // When another page is on top nothing opens, and coming back doesn't open it either, since
      // only a further step change leads here again.
      if (onTop()) detach(connectBrowserApp(app), "apps: open a sign-in that needs the user");
      return;
    case SignInStep::done:
      refreshSavedSignIns();
      BrivoToast::show(this, app.name + QStringLiteral(" is connected."), ToastKind::success);
      return;
    case SignInStep::failed: {
      // Only the step is passed in, so the error text is read from the provider. A missing text
      // and an empty one both lead to the general message.
      const BrowserSignIn signIn = container_.readState(browserSignInProvider(app.id));
      const QString error = signIn.error.value_or(QString());
      BrivoToast::show(this,
                       error.isEmpty()
                           ? QStringLiteral("Couldn't connect ") + app.name + QStringLiteral(".")
                           : error,
                       ToastKind::error);
      return;
    }
    case SignInStep::start:
    case SignInStep::working:
      return;
  }
}

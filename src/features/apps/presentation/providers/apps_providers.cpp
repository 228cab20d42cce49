/*
 * Holds the state of the connected apps and the app waitlist, runs the consent flow that connects
 * an app, and fetches app logos. A connect asks the service for an address, opens it through the
 * consent page, reloads the list and judges the result from it, with analytics events for the
 * start and the end. Methods that wait take lifetime() first and check it before using the
 * notifier again. Logos are separate: one map shared by all calls of a source keeps each result
 * and lets simultaneous requests for an address share one fetch.
 */
#include "features/apps/presentation/providers/apps_providers.h"

#include <QObject>
#include <QUrl>
#include <map>
#include <string>

#include "core/analytics/analytics.h"
#include "core/analytics/connect_timing.h"
#include "core/analytics/product_events.h"
#include "core/di/core_providers.h"
#include "core/errors/detach.h"
#include "core/errors/settle.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/navigator.h"
#include "core/navigation/open_url.h"
#include "core/network/capped_download.h"
#include "core/platform/url_launcher.h"
#include "core/utils/one_shot.h"
#include "features/apps/data/apps_api.h"
#include "features/auth/presentation/providers/auth_providers.h"

namespace {

// A stalled image host must not hold a logo view.
constexpr Clock::Duration kAppLogoTimeout = std::chrono::seconds(15);
// How much of a logo is decoded to look for SVG markup; an "<svg" that first appears after these
// bytes is not found.
constexpr qsizetype kSniffBytes = 256;

// Adds the entries of `more` to `properties`, in their order.
void merge(Json& properties, const Json& more) {
  // A key present in both takes the value from `more`.
  for (const auto& [key, value] : more.items()) properties[key] = value;
}

}  // namespace

// ---- consent

QCoro::Task<ConsentOutcome> ConsentSheet::open(QString url) {
  const std::optional<QUrl> link = externalUri(url);
  if (!link) co_return ConsentOutcome::failed;
  // Mail and phone links may be launched elsewhere, but a consent page is a web page.
  const QString scheme = link->scheme().toLower();
  if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
    co_return ConsentOutcome::failed;
  // The local copy keeps the launcher alive during the wait, even if this sheet is released.
  auto launcher = launcher_;
  const bool launched = co_await launcher->launch(*link, LaunchMode::externalApplication);
  // A launch tells only that the page was opened, not how the consent ended, so success is
  // reported as openedOutside.
  co_return launched ? ConsentOutcome::openedOutside : ConsentOutcome::failed;
}

const Provider<ConsentPage> consentPageProvider([](Ref& ref) {
  return std::make_shared<ConsentSheet>(ref.watch(urlLauncherProvider));
});

// ---- the apps

AppsNotifier::AppsNotifier(Ref& ref) : ref_(ref) {
  (void)ref.watchState(currentUidProvider);
  auto api = ref.watch(appsApiProvider);
  const auto list = [api]() -> QCoro::Task<QList<ConnectedApp>> {
    const auto read = [&api] { return api->list(); };
    // settle hands the failure over as a value, so it can be logged here before it is rethrown to
    // load.
    auto [apps, failure] = co_await settle(read);
    if (failure) {
      logAppError(AppAction::load, failure);
      std::rethrow_exception(failure);
    }
    QList<ConnectedApp> loaded = std::move(*apps);
    co_return loaded;
  };
  detach(load(list), "load the apps");
}

const NotifierProvider<AppsNotifier> appsProvider([](Ref& ref) {
  return std::make_shared<AppsNotifier>(ref);
});

// None means the list is not known, an empty list means no app is connected. With a connected and
// b not, the result is just a.
std::optional<QStringList> AppsNotifier::linked() const {
  const QList<ConnectedApp>* apps = state().valueOrNull();
  if (!apps) return std::nullopt;
  QStringList slugs;
  for (const ConnectedApp& app : *apps)
    if (app.connected) slugs << app.slug;
  return slugs;
}

// Asks go through the gate, so fetchList does not overlap with itself.
QCoro::Task<> AppsNotifier::refresh() {
  return refreshes_.run([this] { return fetchList(); });
}

QCoro::Task<> AppsNotifier::fetchList() {
  const auto alive = lifetime();
  auto api = ref_.read(appsApiProvider);
  const auto read = [&api] { return api->list(); };
  auto [apps, failure] = co_await settle(read);
  // The notifier may have gone during the request; nothing of it may be used before this check.
  if (!alive) co_return;
  if (failure) {
    logAppError(AppAction::load, failure);
    // A failed reload leaves the held list in place; only without one does the failure become the
    // state.
    if (state().hasValue()) co_return;
    setState(AsyncValue<QList<ConnectedApp>>::error(failure));
    co_return;
  }
  setData(std::move(*apps));
}

void AppsNotifier::upsert(const ConnectedApp& app) {
  const QList<ConnectedApp>* current = state().valueOrNull();
  // Publishing one record with no list loaded would make it pass for the whole list.
  if (!current) return;
  QList<ConnectedApp> next = *current;
  // A known slug is replaced where it stands, so the order is kept; a new one goes to the end.
  const auto found = std::find_if(next.begin(), next.end(),
                                  [&app](const ConnectedApp& a) { return a.slug == app.slug; });
  if (found != next.end())
    *found = app;
  else
    next.append(app);
  setData(std::move(next));
}

// Returns the consent address, or none when there is nothing to open. An alreadyConnected reply
// wins even if it carries an address, and the list is then reloaded to show the connection.
QCoro::Task<std::optional<QString>> AppsNotifier::connect(QString slug) {
  const auto alive = lifetime();
  auto api = ref_.read(appsApiProvider);
  const ConnectReply reply = co_await api->connect(slug);
  if (!reply.alreadyConnected && !reply.url.isEmpty()) co_return reply.url;
  if (alive) co_await refresh();
  co_return std::nullopt;
}

void AppsNotifier::recordResult(const std::optional<QString>& slug,
                                const std::optional<QStringList>& before, AppEntry entry,
                                ConnectResult result, const QDateTime& startedAt,
                                const std::exception_ptr& error) {
  // linked() is read at this moment, so the event can hold the apps connected before and after.
  // Both it and ref_ need the notifier, so callers check that it is alive first.
  Json properties = connectEventProperties(slug, before, entry, linked(), wireName(result));
  if (error) properties["error"] = toStd(errorKind(error));
  merge(properties, connectTiming(result == ConnectResult::connected,
                                  ref_.read(clockProvider)->now(), startedAt));
  track(*ref_.read(analyticsProvider), QStringLiteral("app_connect_result"), properties);
}

// Requests the address, then either ends here or passes on to openConsent. Each way out with a
// live notifier sends one start event: here for a failed request or an app already connected,
// otherwise from openConsent.
QCoro::Task<ConnectResult> AppsNotifier::connectInApp(QString slug, AppEntry entry) {
  const auto alive = lifetime();
  const QDateTime startedAt = ref_.read(clockProvider)->now();
  // Must be read before the request, because connect may reload the list and the new app would
  // then count as connected before.
  const std::optional<QStringList> before = linked();
  auto analytics = ref_.read(analyticsProvider);
  const auto request = [this, &slug] { return connect(slug); };
  const auto [url, failure] = co_await settle(request);
  // Without the notifier no event is sent; the caller still gets the failure, or notConnected.
  if (!alive) {
    if (failure) std::rethrow_exception(failure);
    co_return ConnectResult::notConnected;
  }
  // Not called when there is an address, as openConsent sends this event itself and it would be
  // counted twice.
  const auto started = [&] {
    track(*analytics, QStringLiteral("app_connect_started"),
          connectEventProperties(slug, before, entry));
  };
  if (failure) {
    started();
    recordResult(slug, before, entry, ConnectResult::failed, startedAt, failure);
    std::rethrow_exception(failure);
  }
  if (!*url) {
    started();
    recordResult(slug, before, entry, ConnectResult::alreadyConnected, startedAt);
    co_return ConnectResult::alreadyConnected;
  }
  // Passes the original start time, so the measured duration includes the request for the address.
  ConnectResult result = co_await openConsent(**url, slug, entry, startedAt);
  co_return result;
}

// Shows the consent page at once and settles the list of apps connected before alongside it. Also
// serves a consent without a known slug or start time; the time then begins now.
QCoro::Task<ConnectResult> AppsNotifier::openConsent(QString url, std::optional<QString> slug,
                                                     AppEntry entry,
                                                     std::optional<QDateTime> startedAt) {
  const auto alive = lifetime();
  const QDateTime started = startedAt.value_or(ref_.read(clockProvider)->now());
  auto analytics = ref_.read(analyticsProvider);
  auto page = ref_.read(consentPageProvider);

  // The apps connected before, for analytics, without holding the consent up: now when the list
  // is there, else after the load under way, unless the consent is over first.
  struct Before {
    bool settled = false;
    std::optional<QStringList> slugs;
  };
  // Shared by this coroutine and the signal handler below, whichever settles it first.
  auto before = std::make_shared<Before>();
  const auto settleBefore = [before, analytics, slug, entry](std::optional<QStringList> slugs) {
    // The start event goes out once: later calls change nothing, so the first list of slugs stands
    // for the result event as well.
    if (before->settled) return;
    before->settled = true;
    before->slugs = std::move(slugs);
    track(*analytics, QStringLiteral("app_connect_started"),
          connectEventProperties(slug, before->slugs, entry));
  };
  QMetaObject::Connection waiting;
  if (state().hasValue() || !state().isLoading()) {
    settleBefore(linked());
  } else {
    // With this as the context object, Qt drops the connection if the notifier is destroyed while
    // the page is open.
    waiting = QObject::connect(this, &NotifierBase::changed, this, [this, settleBefore] {
      if (!state().isLoading()) settleBefore(linked());
    });
  }

  const auto show = [&page, &url] { return page->open(url); };
  const auto [outcome, failure] = co_await settle(show);
  if (!alive) {
    if (failure) std::rethrow_exception(failure);
    co_return ConnectResult::notConnected;
  }
  // Stops the handler before the reload in resultOf can trigger it. When nothing was connected the
  // handle is empty and this does nothing.
  QObject::disconnect(waiting);
  // If the consent ended while the list was still loading, the start event goes out now with the
  // earlier apps unknown; otherwise this has no effect.
  settleBefore(std::nullopt);
  // Comes after the start event, so a page that failed to open still counts as a started connect.
  if (failure) std::rethrow_exception(failure);

  const ConnectResult result = co_await resultOf(*outcome, slug);
  if (alive) recordResult(slug, before->slugs, entry, result, started);
  co_return result;
}

// Turns how the page ended into a result. The reload comes first because for a known app the fresh
// list, not the page, tells whether it is connected.
QCoro::Task<ConnectResult> AppsNotifier::resultOf(ConsentOutcome outcome,
                                                  std::optional<QString> slug) {
  const auto alive = lifetime();
  co_await refresh();
  switch (outcome) {
    case ConsentOutcome::failed:
      co_return ConnectResult::failed;
    case ConsentOutcome::alreadyConnected:
      co_return ConnectResult::alreadyConnected;
    case ConsentOutcome::openedOutside:
      co_return ConnectResult::openedOutside;
    case ConsentOutcome::returned:
    case ConsentOutcome::closed:
      break;
  }
  // The list overrules the page: an app shown as connected counts even if the page was just
  // closed, and a page that returned without it gives notConnected.
  if (slug) {
    if (alive)
      if (const QList<ConnectedApp>* apps = state().valueOrNull())
        for (const ConnectedApp& app : *apps)
          if (app.slug == *slug && app.connected) co_return ConnectResult::connected;
    co_return ConnectResult::notConnected;
  }
  // With no slug there is no entry to look for, so the way the page ended is all there is to go
  // by.
  co_return outcome == ConsentOutcome::returned ? ConnectResult::connected
                                                : ConnectResult::notConnected;
}

QCoro::Task<> AppsNotifier::disconnect(QString slug) {
  const auto alive = lifetime();
  auto api = ref_.read(appsApiProvider);
  auto analytics = ref_.read(analyticsProvider);
  co_await api->disconnect(slug);
  // Reached only once the service has accepted; a refusal throws from the line above, leaving the
  // list and analytics untouched.
  track(*analytics, QStringLiteral("app_disconnected"), Json{{"app", toStd(slug)}});
  if (alive) co_await refresh();
}

// ---- the waitlist

AppWaitlistNotifier::AppWaitlistNotifier(Ref& ref) : ref_(ref) {
  (void)ref.watchState(currentUidProvider);
  auto api = ref.watch(appsApiProvider);
  const auto waitlisted = [api] { return api->waitlisted(); };
  detach(load(waitlisted), "load the app waitlist");
}

const NotifierProvider<AppWaitlistNotifier> appWaitlistProvider([](Ref& ref) {
  return std::make_shared<AppWaitlistNotifier>(ref);
});

QCoro::Task<> AppWaitlistNotifier::join(QString slug) {
  const auto alive = lifetime();
  auto api = ref_.read(appsApiProvider);
  auto analytics = ref_.read(analyticsProvider);
  co_await api->joinWaitlist(slug);
  // Sent even if the notifier is gone by now, through the analytics object taken before the wait.
  track(*analytics, QStringLiteral("app_waitlist_joined"), Json{{"app", toStd(slug)}});
  if (!alive) co_return;
  // Works on a copy and adds the slug without a reload; as a set, it holds an app joined twice
  // just once.
  QSet<QString> joined = state().hasValue() ? state().value() : QSet<QString>();
  joined.insert(slug);
  setData(std::move(joined));
}

// ---- opening an app

void reportAppOpened(ProviderContainer& container, const QString& slug, AppEntry entry) {
  // Stays none when the apps list does not exist or has not loaded, so the event can tell unknown
  // from none connected. Reporting an opened app does not start a load.
  std::optional<QStringList> connected;
  if (auto* apps = container.existing(appsProvider)) connected = apps->linked();
  track(*container.read(analyticsProvider), QStringLiteral("app_opened"),
        appOpenedProperties(slug, connected, entry));
}

void openAppPage(ProviderContainer& container, const QString& slug, AppEntry entry,
                 Navigator* navigator) {
  reportAppOpened(container, slug, entry);
  const QString location = AppRoutes::app(slug);
  // A navigator given by the caller takes precedence over the container's.
  if (navigator)
    navigator->push(location);
  else
    container.read(navigatorProvider)->push(location);
}

// ---- logos

bool looksLikeSvg(const std::optional<QString>& contentType, const QByteArray& bytes) {
  // A declared type such as image/svg+xml settles it; any other type is not trusted to rule SVG
  // out, so the bytes are examined too.
  if (contentType && contentType->contains(QLatin1String("svg"))) return true;
  const QString head = QString::fromUtf8(bytes.left(kSniffBytes));
  qsizetype start = 0;
  while (start < head.size() && head.at(start).isSpace()) ++start;
  // Leading white space and letter case are ignored, so "  <SVG" matches.
  const QString text = head.mid(start).toLower();
  if (text.startsWith(QLatin1String("<svg"))) return true;
  // An XML declaration alone is not enough: "<?xml ...?><svg" matches, "<?xml ...?><html" does
  // not.
  return text.startsWith(QLatin1String("<?xml")) && text.contains(QLatin1String("<svg"));
}

namespace {

// The logos of this run by address: what came, or why nothing did, or the fetch on its way.
struct KeptLogo {
  // An entry moves from arriving to either logo or failure, and stays there while the map lives.
  std::optional<AppLogoFile> logo;
  std::exception_ptr failure;
  // While the address is being fetched: views that ask meanwhile wait for that one reply.
  std::shared_ptr<OneShot> arriving;
};
using KeptLogos = std::map<QString, KeptLogo>;

// Answers from the map when it can, else fetches. If two views ask for one address together, the
// first marks it as arriving and fetches; the second waits, looks again and finds the logo or the
// failure.
QCoro::Task<AppLogoFile> fetchAppLogo(std::shared_ptr<CappedFetch> fetch,
                                      std::shared_ptr<KeptLogos> kept, QString url) {
  // The entry is looked up afresh after each wait, since its content has changed by then.
  for (auto found = kept->find(url); found != kept->end(); found = kept->find(url)) {
    if (found->second.failure) std::rethrow_exception(found->second.failure);
    if (found->second.logo) {
      AppLogoFile logo = *found->second.logo;  // a copy: the kept one stays
      co_return logo;
    }
    if (!found->second.arriving) break;
    // Held here too: the fetch lets go of it when its reply is in.
    const std::shared_ptr<OneShot> arriving = found->second.arriving;
    co_await arriving->wait();
  }
  // Checked before an entry is made, so a refused address leaves nothing in the map.
  const QUrl link(url);
  // Logos come only from https hosts; the capped fetch refuses local addresses too.
  if (link.scheme() != QLatin1String("https") || link.host().isEmpty())
    throw AppLogoUnavailable("logo address not https");
  // Entered in the map before the first wait of the fetch; a request coming in between would
  // otherwise start a second one.
  const auto arriving = std::make_shared<OneShot>();
  (*kept)[url].arriving = arriving;
  try {
    CappedReply reply = co_await (*fetch)(link, kAppLogoMaxBytes, kAppLogoTimeout);
    if (reply.status != 200) throw AppLogoUnavailable("logo " + std::to_string(reply.status));
    AppLogoFile logo{std::move(reply.body), false};
    logo.isSvg = looksLikeSvg(reply.contentType, logo.bytes);
    // The result is stored and arriving cleared before complete() wakes the waiting views, so they
    // find the logo when they look again.
    KeptLogo& entry = (*kept)[url];
    entry.logo = logo;
    entry.arriving.reset();
    arriving->complete();
    co_return logo;
  } catch (const std::exception&) {
    // Kept failed for the run, as a logo that came is kept; rethrown whole.
    KeptLogo& entry = (*kept)[url];
    // Waiting views and later requests get this same exception without another fetch.
    entry.failure = std::current_exception();
    entry.arriving.reset();
    arriving->complete();
    throw;
  }
}

}  // namespace

// The map is created with the source and held by its function, so all calls share it and the kept
// logos last as long as that function does.
const Provider<AppLogoSource> appLogoProvider([](Ref& ref) {
  const std::shared_ptr<CappedFetch> fetch = ref.watch(cappedFetchProvider);
  auto kept = std::make_shared<KeptLogos>();
  return std::make_shared<AppLogoSource>(
      [fetch, kept](QString url) { return fetchAppLogo(fetch, kept, std::move(url)); });
});

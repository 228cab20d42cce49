/*
 * Carries out a press on a connect card's button and tells how it ended. A card that opens in the
 * app only pushes a known location; any other link runs the consent flow, may be checked against
 * the refreshed accounts, and ends in a toast. The screen can close during each wait, so
 * `mounted()` is asked again before anything is shown.
 */
#include "features/conversations/cards/presentation/providers/connect_card_opener.h"

#include <QUrl>

#include "core/di/provider_container.h"
#include "core/errors/settle.h"
#include "core/navigation/deep_links.h"
#include "core/navigation/open_url.h"
#include "core/navigation/route_location.h"
#include "core/utils/log.h"
#include "core/widgets/brivo_toast.h"
#include "features/apps/presentation/providers/accounts_providers.h"
#include "features/apps/presentation/providers/apps_providers.h"

namespace {

// A toast in the tone of what happened, over the screen's widget; a screen without one gets the
// plain message.
void tell(const std::shared_ptr<LinkContext>& context, const QString& text, ToastKind kind) {
  if (QWidget* over = context->widget())
    BrivoToast::show(over, text, kind);
  else
    context->showMessage(text);
}

ToastKind kindOf(ConnectToastTone tone) {
  switch (tone) {
    case ConnectToastTone::success:
      return ToastKind::success;
    case ConnectToastTone::error:
      return ToastKind::error;
    case ConnectToastTone::info:
      break;
  }
  return ToastKind::info;
}

}  // namespace

std::optional<QString> connectCardLocation(const QString& link) {
  const QString trimmed = link.trimmed();
  // Only a path with a single leading slash passes. After the scheme and colon, "//name/page"
  // would be parsed as a host called "name" instead of a path.
  if (!trimmed.startsWith(u'/') || trimmed.startsWith(QStringLiteral("//"))) return std::nullopt;
  const QUrl asLink(QString::fromUtf8(kBrivoScheme) + u':' + trimmed, QUrl::StrictMode);
  return knownDeepLinkLocation(asLink);
}

std::optional<QString> connectCardAppName(ProviderContainer* container, const MessageCard& card) {
  const QString toolkit = card.toolkit.value_or(QString());
  // The list as it stands; a card is no reason to load it.
  const AppsNotifier* apps = container ? container->existing(appsProvider) : nullptr;
  // The slug must match exactly, and an empty tool-kit matches no app. A list that is not loaded
  // falls through to the title.
  if (const QList<ConnectedApp>* list = apps ? apps->state().valueOrNull() : nullptr)
    for (const ConnectedApp& app : *list)
      if (!toolkit.isEmpty() && app.slug == toolkit) return app.name;
  const QString title = card.title.trimmed();
  // "Connect " is 8 characters, so "Connect Gmail" gives "Gmail". The title is already trimmed, so
  // a bare "Connect" fails the test and no empty name comes back.
  if (title.startsWith(QStringLiteral("Connect "))) return title.mid(8).trimmed();
  return std::nullopt;
}

// The parameters are taken by value because the coroutine goes on after the caller's own variables
// may be gone.
QCoro::Task<bool> openConnectCard(std::shared_ptr<LinkContext> context, MessageCard card,
                                  QString link) {
  if (card.opensInApp()) {
    if (const auto location = connectCardLocation(link)) {
      if (context && context->mounted()) context->push(*location);
    } else {
      logLine(
          QStringLiteral("[apps] a connect card's in-app link names no known page; not opened"));
    }
    co_return false;
  }

  ProviderContainer* container = context ? context->container() : nullptr;
  const QString toolkit = card.toolkit.value_or(QString());
  const std::optional<AccountChoice> account =
      card.accounts ? card.accounts->account : std::nullopt;
  const std::optional<QString> appName = connectCardAppName(container, card);
  const std::optional<QString> slug = toolkit.isEmpty() ? std::nullopt : std::optional(toolkit);

  // The lambda captures by reference and is itself a coroutine, so it is kept as a local that
  // outlives the wait on `settle`. Without a container the link opens outside the app, and nothing
  // can confirm a connection.
  const auto consent = [&]() -> QCoro::Task<ConnectResult> {
    if (!container) {
      co_await openExternalUrl(context, link);
      co_return ConnectResult::notConnected;
    }
    const ConnectResult result =
        co_await container->read(appsProvider)->openConsent(link, slug, AppEntry::chat);
    co_return result;
  };
  const auto [opened, failure] = co_await settle(consent);
  // The failure is logged even when the screen has closed; only the toast needs it. `opened` is
  // read only past this point.
  if (failure) {
    logAppError(AppAction::connect, failure, toolkit);
    if (context && context->mounted())
      tell(context, appErrorMessage(failure, AppAction::connect, appName), ToastKind::error);
    co_return false;
  }
  ConnectResult result = *opened;

  // When the card names an account, the refreshed list has the last word and can turn the result
  // either way. A list without a value counts as not connected. Results other than these two are
  // left as they are.
  if (container && account && !toolkit.isEmpty() &&
      (result == ConnectResult::connected || result == ConnectResult::notConnected)) {
    auto accounts = container->read(accountsProvider);
    co_await accounts->refresh();
    const AsyncValue<QList<Account>> loaded = accounts->state();
    const QList<Account>* list = loaded.valueOrNull();
    result = list && connectLanded(toolkit, account->id, *list) ? ConnectResult::connected
                                                                : ConnectResult::notConnected;
  }

  // A closed screen gives false even after Gmail connected, as no one is there to take the
  // follow-up offer.
  if (!context || !context->mounted()) co_return false;
  if (const auto toast = connectResultToast(appName.value_or(QStringLiteral("The app")), result))
    tell(context, toast->text, kindOf(toast->tone));
  co_return toolkit == QStringLiteral("gmail") && result == ConnectResult::connected;
}

#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>

#include "core/errors/app_exception.h"
#include "core/utils/json_types.h"

// Which side of the user's life a linked account belongs to.
enum class AccountGroup { personal, work };
QString wireName(AccountGroup group);
QString labelOf(AccountGroup group);
// Exactly "work" is work; anything else, none included, is personal.
AccountGroup accountGroupFromWire(const std::optional<QString>& wire);

// A linked account that serves an app.
struct AccountRef {
  QString id;
  QString address;
  AccountGroup group = AccountGroup::personal;

  Json toJson() const;
  bool operator==(const AccountRef&) const = default;
};

// An app or connector of the user, as the service lists it.
struct ConnectedApp {
  QString slug;  // the service's toolkit id, the app's key everywhere
  QString name;
  QString logo;  // the address of its logo picture; empty without one
  bool connected = false;
  std::optional<QString> accountId;
  std::optional<QString> account;  // the address of that account
  QList<AccountRef> accounts;

  // Never fails on missing or mistyped keys (callers check that the reply is an object).
  static ConnectedApp fromJson(const Json& object);
  // "accountId" always (null when absent); "account" and "accounts" only when present.
  Json toJson() const;
  // "Connected", or the number of accounts when there are several ("3 accounts").
  QString connectedStatus() const;
  bool operator==(const ConnectedApp&) const = default;
};
size_t qHash(const ConnectedApp& app, size_t seed = 0);

// The sections of the connector catalogue, in display order.
enum class ConnectorSection {
  communication,
  productivity,
  utilities,
  rides,
  food,
  shopping,
  travel,
  entertainment,
  social,
  music,
  health,
};
// "Communication", "Productivity", "Everyday utilities", ...
QString labelOf(ConnectorSection section);

// How a consent page ended.
enum class ConsentOutcome { returned, alreadyConnected, closed, openedOutside, failed };
// How a connect attempt ended; callers decide their feedback from it.
enum class ConnectResult { connected, alreadyConnected, notConnected, openedOutside, failed };
QString wireName(ConnectResult result);
// The app action that failed.
enum class AppAction { connect, skipConnect, disconnect, load, waitlist };
// Where an app action started.
enum class AppEntry { appsList, homeShortcut, inputs, mail, appPage, forYou, chat, wallet };
// The analytics "source" of an entry ("apps_list", "home_shortcut", ...).
QString sourceOf(AppEntry entry);

QString wireName(AppAction action);

enum class ConnectToastTone { success, info, error };
struct ConnectToast {
  ConnectToastTone tone = ConnectToastTone::info;
  QString text;
  bool operator==(const ConnectToast&) const = default;
};
// The toast a connect result shows; none for notConnected.
std::optional<ConnectToast> connectResultToast(const QString& appName, ConnectResult result);

// "[apps] connect gmail failed: …" in the debug log: an ApiException's status, code and message,
// any other error's text.
void logAppError(AppAction action, const std::exception_ptr& error,
                 const std::optional<QString>& app = std::nullopt);
// The sentence a failed app action shows: a transport failure's own message, else the action's
// sentence (the service's own message is not shown).
QString appErrorMessage(const std::exception_ptr& error, AppAction action,
                        const std::optional<QString>& appName = std::nullopt);

// An app action's failure as the apps screens show it.
class AppError : public AppException {
 public:
  using AppException::AppException;
};
// The error the apps list and an app page show: a transport failure's message, else the load
// sentence.
AppError friendlyAppError(const std::exception_ptr& error);

// The properties of "app_opened": the app and where it was opened from, and once the apps have
// loaded whether it is connected and how many are.
Json appOpenedProperties(const QString& slug, const std::optional<QStringList>& connected,
                         AppEntry entry);
// The properties of a connect attempt's events, in this order: the app, the source, the result,
// the apps connected before (sorted, counted, whether none was), after, and the newly connected.
Json connectEventProperties(const std::optional<QString>& app,
                            const std::optional<QStringList>& before, AppEntry entry,
                            const std::optional<QStringList>& after = std::nullopt,
                            const std::optional<QString>& result = std::nullopt);

// 10 digits, after dropping a leading "91" from 12 digits or a leading "0" from 11; else none.
std::optional<QString> mobileDigits(const QString& text);

// The ways a site can be signed in to, in this order.
enum class SignInMethod { phone, email, google, apple, password };
// The value's name, as the service reads it.
QString wireName(SignInMethod method);
// "Phone + code", "Email + password", "Google", "Apple", "Password · Brivo Vault".
QString signInMethodLabel(SignInMethod method);

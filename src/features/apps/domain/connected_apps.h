#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>

// An app or connector of the user.
struct ConnectedApp {
  QString slug;
  QString name;
  QString logoUrl;
  bool connected = false;
  QStringList accounts;
  bool operator==(const ConnectedApp&) const = default;
};

// A linked account and the tool-kits it serves.
struct Account {
  QString id;
  QStringList apps;
  bool operator==(const Account&) const = default;
};

enum class ConnectResult { connected, alreadyConnected, notConnected, openedOutside, failed };
enum class AppAction { connect, skipConnect, disconnect, load, waitlist };
// Where an app action started.
enum class AppEntry { chat, homeShortcut };

QString wireName(AppAction action);

// Whether the account with that id lists the tool-kit among its apps.
bool connectLanded(const QString& toolkit, const QString& accountId,
                   const QList<Account>& accounts);

enum class ConnectToastTone { success, info, error };
struct ConnectToast {
  ConnectToastTone tone = ConnectToastTone::info;
  QString text;
  bool operator==(const ConnectToast&) const = default;
};
// The toast a connect result shows; none for notConnected.
std::optional<ConnectToast> connectResultToast(const QString& appName, ConnectResult result);

// "[apps] connect gmail failed: …" in the debug log.
void logAppError(AppAction action, const std::exception_ptr& error,
                 const std::optional<QString>& app = std::nullopt);
// The sentence a failed app action shows.
QString appErrorMessage(const std::exception_ptr& error, AppAction action,
                        const std::optional<QString>& appName);

// 10 digits, after dropping a leading "91" from 12 digits or a leading "0" from 11; else none.
std::optional<QString> mobileDigits(const QString& text);

// The ways a site can be signed in to, in this order.
enum class SignInMethod { phone, email, google, apple, password };
// The value's name, as the service reads it.
QString wireName(SignInMethod method);
// "Phone + code", "Email + password", "Google", "Apple", "Password · Brivo Vault".
QString signInMethodLabel(SignInMethod method);

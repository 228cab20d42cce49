#include "features/apps/domain/connected_apps.h"

#include "core/errors/app_exception.h"
#include "core/errors/error_text.h"
#include "core/utils/log.h"

QString wireName(AppAction action) {
  switch (action) {
    case AppAction::connect:
      return QStringLiteral("connect");
    case AppAction::skipConnect:
      return QStringLiteral("skipConnect");
    case AppAction::disconnect:
      return QStringLiteral("disconnect");
    case AppAction::load:
      return QStringLiteral("load");
    case AppAction::waitlist:
      return QStringLiteral("waitlist");
  }
  return QStringLiteral("connect");
}

bool connectLanded(const QString& toolkit, const QString& accountId,
                   const QList<Account>& accounts) {
  for (const Account& account : accounts)
    if (account.id == accountId) return account.apps.contains(toolkit);
  return false;
}

std::optional<ConnectToast> connectResultToast(const QString& appName, ConnectResult result) {
  switch (result) {
    case ConnectResult::connected:
      return ConnectToast{ConnectToastTone::success, appName + QStringLiteral(" is connected.")};
    case ConnectResult::alreadyConnected:
      return ConnectToast{ConnectToastTone::info,
                          appName + QStringLiteral(" is already connected.")};
    case ConnectResult::notConnected:
      return std::nullopt;
    case ConnectResult::openedOutside:
      return ConnectToast{ConnectToastTone::info,
                          QStringLiteral("Finish signing in to ") + appName +
                              QStringLiteral(" in your browser, then come back.")};
    case ConnectResult::failed:
      return ConnectToast{ConnectToastTone::error,
                          QStringLiteral("Couldn't open the sign-in page for ") + appName + '.'};
  }
  return std::nullopt;
}

void logAppError(AppAction action, const std::exception_ptr& error,
                 const std::optional<QString>& app) {
  QString line = QStringLiteral("[apps] ") + wireName(action);
  if (app) line += ' ' + *app;
  line += QStringLiteral(" failed: ");
  try {
    std::rethrow_exception(error);
  } catch (const ApiException& e) {
    line += QString::number(e.status()) + ' ' + e.code().value_or(QString()) + ' ' + e.message();
  } catch (const std::exception&) {
    line += errorText(error);
  }
  logLine(line);
}

QString appErrorMessage(const std::exception_ptr& error, AppAction action,
                        const std::optional<QString>& appName) {
  try {
    std::rethrow_exception(error);
  } catch (const NetworkException& e) {
    return e.message();
  } catch (const std::exception&) {
  }
  const QString name = appName && !appName->isEmpty() ? *appName : QStringLiteral("that app");
  QString lead;
  switch (action) {
    case AppAction::skipConnect:
      lead = QStringLiteral("Couldn't skip connecting ");
      break;
    case AppAction::disconnect:
      lead = QStringLiteral("Couldn't disconnect ");
      break;
    default:
      lead = QStringLiteral("Couldn't connect ");
  }
  return lead + name + QStringLiteral(" right now. Please try again in a bit.");
}

std::optional<QString> mobileDigits(const QString& text) {
  QString digits;
  for (const QChar c : text)
    if (c >= u'0' && c <= u'9') digits += c;
  if (digits.size() == 12 && digits.startsWith(QStringLiteral("91"))) digits = digits.mid(2);
  if (digits.size() == 11 && digits.startsWith(u'0')) digits = digits.mid(1);
  if (digits.size() == 10) return digits;
  return std::nullopt;
}

QString wireName(SignInMethod method) {
  switch (method) {
    case SignInMethod::phone:
      return QStringLiteral("phone");
    case SignInMethod::email:
      return QStringLiteral("email");
    case SignInMethod::google:
      return QStringLiteral("google");
    case SignInMethod::apple:
      return QStringLiteral("apple");
    case SignInMethod::password:
      return QStringLiteral("password");
  }
  return QStringLiteral("phone");
}

QString signInMethodLabel(SignInMethod method) {
  switch (method) {
    case SignInMethod::phone:
      return QStringLiteral("Phone + code");
    case SignInMethod::email:
      return QStringLiteral("Email + password");
    case SignInMethod::google:
      return QStringLiteral("Google");
    case SignInMethod::apple:
      return QStringLiteral("Apple");
    case SignInMethod::password:
      return QStringLiteral("Password · Brivo Vault");
  }
  return {};
}

/*
 * Turns connected apps to and from JSON and gives the names, labels, messages and analytics
 * properties the apps feature uses. Enum values pass through small switch functions, which the
 * error, toast and analytics builders call for their text. Errors take two routes: logAppError
 * writes the technical detail to the log, while appErrorMessage and friendlyAppError give people a
 * transport failure's own message or a fixed sentence. No state is kept between calls.
 */
#include "features/apps/domain/connected_apps.h"

#include <algorithm>

#include "core/errors/app_exception.h"
#include "core/errors/error_text.h"
#include "core/utils/json.h"
#include "core/utils/log.h"

namespace {

// Starts with a space because it is appended straight after the app's name.
constexpr auto kTryLater = " right now. Please try again in a bit.";
constexpr auto kLoadFailedText = "Couldn't load your apps right now. Please try again in a bit.";

Json textList(const QStringList& texts) {
  Json list = Json::array();
  for (const QString& text : texts) list.push_back(toStd(text));
  return list;
}

// A transport failure's own message; none for any other error.
std::optional<QString> networkMessage(const std::exception_ptr& error) {
  // The last argument is what readError gives back when the callback has no exception to inspect;
  // here it means the same as an error of another kind.
  return readError<std::optional<QString>>(
      error,
      [](const std::exception& e) -> std::optional<QString> {
        if (const auto* network = dynamic_cast<const NetworkException*>(&e))
          return network->message();
        return std::nullopt;
      },
      std::nullopt);
}

// Sorts its own by-value copy, so the caller's list keeps its order.
QStringList sortedCopy(QStringList texts) {
  std::sort(texts.begin(), texts.end());
  return texts;
}

}  // namespace

QString wireName(AccountGroup group) {
  return group == AccountGroup::work ? QStringLiteral("work") : QStringLiteral("personal");
}

QString labelOf(AccountGroup group) {
  return group == AccountGroup::work ? QStringLiteral("Work") : QStringLiteral("Personal");
}

// Anything but the exact text "work" counts as personal, a missing group or an unknown one
// included, so reading an account cannot fail on this field.
AccountGroup accountGroupFromWire(const std::optional<QString>& wire) {
  return wire == QLatin1String("work") ? AccountGroup::work : AccountGroup::personal;
}

Json AccountRef::toJson() const {
  return {{"id", toStd(id)}, {"address", toStd(address)}, {"group", toStd(wireName(group))}};
}

ConnectedApp ConnectedApp::fromJson(const Json& object) {
  ConnectedApp app;
  app.slug = readString(object, "slug");
  app.name = readString(object, "name");
  app.logo = readString(object, "logo");
  app.connected = readBool(object, "connected");
  app.accountId = readStringOrNull(object, "accountId");
  app.account = readStringOrNull(object, "account");
  // Both object checks guard the lookup: data that is not an object, or has no "accounts" entry,
  // leaves the list empty. Accounts are added in the order they arrive, without dropping
  // duplicates.
  const auto accounts = object.is_object() ? object.find("accounts") : object.end();
  if (object.is_object() && accounts != object.end())
    for (const Json& item : asJsonList(*accounts))
      app.accounts.append({readString(item, "id"), readString(item, "address"),
                           accountGroupFromWire(readStringOrNull(item, "group"))});
  return app;
}

Json ConnectedApp::toJson() const {
  Json json = {{"slug", toStd(slug)},
               {"name", toStd(name)},
               {"logo", toStd(logo)},
               {"connected", connected},
               {"accountId", accountId ? Json(toStd(*accountId)) : Json(nullptr)}};
  if (account) json["account"] = toStd(*account);
  if (!accounts.isEmpty()) {
    Json list = Json::array();
    for (const AccountRef& ref : accounts) list.push_back(ref.toJson());
    json["accounts"] = std::move(list);
  }
  return json;
}

// Goes by the number of accounts alone and does not look at the connected flag, so it suits only
// an app already known to be connected. None or one gives "Connected", three give "3 accounts".
QString ConnectedApp::connectedStatus() const {
  if (accounts.size() <= 1) return QStringLiteral("Connected");
  return QString::number(accounts.size()) + QStringLiteral(" accounts");
}

size_t qHash(const ConnectedApp& app, size_t seed) {
  // The account fields are left out of the hash. Apps that differ only there share a hash value,
  // which costs a comparison but breaks no lookup; what must hold is that equal apps hash alike,
  // so a field may be added here only if equality compares it too.
  return qHashMulti(seed, app.slug, app.name, app.logo, app.connected);
}

QString labelOf(ConnectorSection section) {
  switch (section) {
    case ConnectorSection::communication:
      return QStringLiteral("Communication");
    case ConnectorSection::productivity:
      return QStringLiteral("Productivity");
    case ConnectorSection::utilities:
      return QStringLiteral("Everyday utilities");
    case ConnectorSection::rides:
      return QStringLiteral("Rides & Transport");
    case ConnectorSection::food:
      return QStringLiteral("Food & Grocery");
    case ConnectorSection::shopping:
      return QStringLiteral("Shopping");
    case ConnectorSection::travel:
      return QStringLiteral("Travel");
    case ConnectorSection::entertainment:
      return QStringLiteral("Entertainment");
    case ConnectorSection::social:
      return QStringLiteral("Social");
    case ConnectorSection::music:
      return QStringLiteral("Music");
    case ConnectorSection::health:
      return QStringLiteral("Health");
  }
  return QString();
}

// The switch has no default, so a compiler that warns about unhandled enum values can point out a
// new one. The return after it serves values outside the enum.
QString wireName(ConnectResult result) {
  switch (result) {
    case ConnectResult::connected:
      return QStringLiteral("connected");
    case ConnectResult::alreadyConnected:
      return QStringLiteral("alreadyConnected");
    case ConnectResult::notConnected:
      return QStringLiteral("notConnected");
    case ConnectResult::openedOutside:
      return QStringLiteral("openedOutside");
    case ConnectResult::failed:
      return QStringLiteral("failed");
  }
  return QStringLiteral("failed");
}

// These are analytics values in snake case, unlike the camel case of the wireName functions.
// Changing one splits its events between the old and the new name.
QString sourceOf(AppEntry entry) {
  switch (entry) {
    case AppEntry::appsList:
      return QStringLiteral("apps_list");
    case AppEntry::homeShortcut:
      return QStringLiteral("home_shortcut");
    case AppEntry::inputs:
      return QStringLiteral("inputs");
    case AppEntry::mail:
      return QStringLiteral("mail");
    case AppEntry::appPage:
      return QStringLiteral("app_page");
    case AppEntry::forYou:
      return QStringLiteral("for_you");
    case AppEntry::chat:
      return QStringLiteral("chat");
    case AppEntry::wallet:
      return QStringLiteral("wallet");
  }
  return QStringLiteral("chat");
}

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

std::optional<ConnectToast> connectResultToast(const QString& appName, ConnectResult result) {
  switch (result) {
    case ConnectResult::connected:
      return ConnectToast{ConnectToastTone::success, appName + QStringLiteral(" is connected.")};
    case ConnectResult::alreadyConnected:
      return ConnectToast{ConnectToastTone::success,
                          appName + QStringLiteral(" is already connected.")};
    // A sign-in that ended without a connection is not announced, so callers must be ready for no
    // toast.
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

// Builds one line, such as "[apps] connect mail failed: 404 not_found No such app" for an
// ApiException with status 404. The app's name is left out when there is none, and other
// exceptions are written with errorText.
void logAppError(AppAction action, const std::exception_ptr& error,
                 const std::optional<QString>& app) {
  QString line = QStringLiteral("[apps] ") + wireName(action);
  if (app) line += ' ' + *app;
  line += QStringLiteral(" failed: ");
  line += readError<QString>(
      error,
      [&error](const std::exception& e) {
        if (const auto* api = dynamic_cast<const ApiException*>(&e))
          return QString::number(api->status()) + ' ' + api->code().value_or(QString()) + ' ' +
                 api->message();
        return errorText(error);
      },
      errorText(error));
  logLine(line);
}

QString appErrorMessage(const std::exception_ptr& error, AppAction action,
                        const std::optional<QString>& appName) {
  // A transport failure comes first because its own message says more than the action would; it
  // replaces the sentence for every action, and the app's name then plays no part.
  const std::optional<QString> transport = networkMessage(error);
  if (transport) return *transport;
  // A name of blanks only is treated as missing, so the sentence reads "Couldn't connect that app
  // right now." rather than leaving a gap.
  const std::optional<QString> name =
      appName && !appName->trimmed().isEmpty() ? std::optional(appName->trimmed()) : std::nullopt;
  const QString which = name.value_or(QStringLiteral("that app"));
  switch (action) {
    case AppAction::connect:
      return QStringLiteral("Couldn't connect ") + which + QLatin1String(kTryLater);
    case AppAction::skipConnect:
      return QStringLiteral("Couldn't skip connecting ") + which + QLatin1String(kTryLater);
    case AppAction::disconnect:
      return QStringLiteral("Couldn't disconnect ") + which + QLatin1String(kTryLater);
    case AppAction::load:
      return QString::fromLatin1(kLoadFailedText);
    case AppAction::waitlist:
      return QStringLiteral("Couldn't add you to the ") + (name ? *name + u' ' : QString()) +
             QStringLiteral("waitlist right now. Please try again in a bit.");
  }
  return QString::fromLatin1(kFallbackErrorText);
}

// Has no action to go by, so any error that is not a transport failure gets the sentence for a
// failed load.
AppError friendlyAppError(const std::exception_ptr& error) {
  const std::optional<QString> transport = networkMessage(error);
  return AppError(transport.value_or(QString::fromLatin1(kLoadFailedText)));
}

Json appOpenedProperties(const QString& slug, const std::optional<QStringList>& connected,
                         AppEntry entry) {
  Json properties = {{"app", toStd(slug)}, {"source", toStd(sourceOf(entry))}};
  // A list that is not known leaves both properties out, whereas a known empty list reports false
  // and 0. Reports can thus tell "not loaded" from "nothing connected".
  if (connected) {
    properties["app_connected"] = connected->contains(slug);
    properties["connected_apps_count"] = connected->size();
  }
  return properties;
}

// Each part is added only when its input is known, apart from the source, which is always there.
// With b connected before and c, b after, the lists are sent as [b] and [b, c], the counts as 1
// and 2, first_app as false and newly_connected as [c].
Json connectEventProperties(const std::optional<QString>& app,
                            const std::optional<QStringList>& before, AppEntry entry,
                            const std::optional<QStringList>& after,
                            const std::optional<QString>& result) {
  Json properties = Json::object();
  if (app) properties["app"] = toStd(*app);
  properties["source"] = toStd(sourceOf(entry));
  if (result) properties["result"] = toStd(*result);
  if (before) {
    properties["connected_apps_before"] = textList(sortedCopy(*before));
    properties["connected_apps_count_before"] = before->size();
    // Says only that nothing was connected beforehand; it is true even if the attempt then failed.
    properties["first_app"] = before->isEmpty();
  }
  if (after) {
    properties["connected_apps_after"] = textList(sortedCopy(*after));
    properties["connected_apps_count_after"] = after->size();
  }
  // The difference needs both lists. It runs one way, so an app present before and gone after is
  // not reported here.
  if (before && after) {
    QStringList fresh;
    for (const QString& slug : sortedCopy(*after))
      if (!before->contains(slug)) fresh << slug;
    properties["newly_connected"] = textList(fresh);
  }
  return properties;
}

// Reduces typed text to a ten-digit number by dropping everything but the digits 0 to 9, then one
// prefix. "+91 98765 43210" has 12 digits and loses the 91, "098765 43210" has 11 and loses the 0,
// and both give "9876543210".
std::optional<QString> mobileDigits(const QString& text) {
  QString digits;
  for (const QChar c : text)
    if (c >= u'0' && c <= u'9') digits += c;
  // The length is tested along with the prefix, so a ten-digit number that itself begins with 91,
  // such as "9198765432", is kept whole.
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
  // Gives empty text for a value outside the enum, where wireName above falls back to "phone".
  return {};
}

#include "features/apps/domain/browser_app.h"

#include <QUrl>
#include <algorithm>

QList<SignInMethod> BrowserApp::otherMethods() const {
  if (methods.isEmpty()) return {SignInMethod::google, SignInMethod::apple};
  QList<SignInMethod> out;
  for (SignInMethod m : methods)
    if (m == SignInMethod::google || m == SignInMethod::apple) out.append(m);
  return out;
}

bool BrowserApp::phoneOnly() const {
  return !methods.isEmpty() && std::all_of(methods.cbegin(), methods.cend(),
                                           [](SignInMethod m) { return m == SignInMethod::phone; });
}

bool BrowserApp::isOn(const QString& host) const {
  const QString h = host.toLower();
  if (h.isEmpty()) return false;
  for (const QString& site : sites) {
    const QString s = site.toLower();
    if (h == s || h.endsWith(QLatin1Char('.') + s) || s.endsWith(QLatin1Char('.') + h)) return true;
  }
  return false;
}

const QList<BrowserApp>& browserAppTable() {
  using M = SignInMethod;
  using S = ConnectorSection;
  static const QString ride =
      QStringLiteral("So Brivo can book your ride without stopping to ask.");
  static const QString order =
      QStringLiteral("So Brivo can place your order without stopping to ask.");
  static const QString groceries =
      QStringLiteral("So Brivo can order your groceries without stopping to ask.");
  static const QString shop = QStringLiteral("So Brivo can shop for you without stopping to ask.");
  static const QString tickets =
      QStringLiteral("So Brivo can book your tickets without stopping to ask.");
  static const QString trips =
      QStringLiteral("So Brivo can book your trips without stopping to ask.");
  static const QList<BrowserApp> table{
      {"google",
       "Google",
       {"google.com"},
       {M::email},
       false,
       "So Brivo can continue with Google on your apps without asking.",
       S::utilities},
      {"uber", "Uber", {"uber.com"}, {M::phone, M::google, M::apple}, true, ride, S::rides},
      {"ola", "Ola", {"olacabs.com"}, {}, true, ride, S::rides},
      {"swiggy", "Swiggy", {"swiggy.com"}, {M::phone}, true, order, S::food},
      {"zomato", "Zomato", {"zomato.com"}, {}, true, order, S::food},
      {"blinkit", "Blinkit", {"blinkit.com"}, {M::phone}, true, groceries, S::food},
      {"zepto", "Zepto", {"zeptonow.com", "zepto.com"}, {M::phone}, true, groceries, S::food},
      {"amazon", "Amazon", {"amazon.in"}, {M::phone}, true, shop, S::shopping},
      {"flipkart", "Flipkart", {"flipkart.com"}, {M::phone}, true, shop, S::shopping},
      {"myntra", "Myntra", {"myntra.com"}, {M::phone}, true, shop, S::shopping},
      {"district", "District", {"district.in"}, {}, true, tickets, S::entertainment},
      {"bookmyshow",
       "BookMyShow",
       {"bookmyshow.com"},
       {M::phone, M::google, M::apple},
       false,
       tickets,
       S::entertainment},
      {"air_india",
       "Air India",
       {"airindia.com"},
       {},
       false,
       "So Brivo can book and check you in without stopping to ask.",
       S::travel},
      {"makemytrip", "MakeMyTrip", {"makemytrip.com"}, {}, false, trips, S::travel},
      {"cleartrip", "Cleartrip", {"cleartrip.com"}, {}, false, trips, S::travel},
  };
  return table;
}

std::optional<BrowserApp> browserAppAt(const QList<BrowserApp>& apps,
                                       const std::optional<QString>& link) {
  if (!link || link->isEmpty()) return std::nullopt;
  const QString host = QUrl(*link).host().toLower();
  if (host.isEmpty()) return std::nullopt;
  for (const BrowserApp& app : apps)
    if (app.isOn(host)) return app;
  return std::nullopt;
}

std::optional<SavedSignIn> sessionIn(const BrowserApp& app, const QList<SavedSignIn>& saved) {
  for (const SavedSignIn& s : saved) {
    const QString host = QUrl::fromUserInput(s.site).host().toLower();
    if (app.isOn(host.isEmpty() ? s.site.toLower() : host)) return s;
  }
  return std::nullopt;
}

SignInWait signInWait(const BrowserApp& app, std::optional<SignInMethod> requested,
                      const std::optional<QString>& knownEnding, bool opening, bool codeAsked) {
  if (requested && *requested != SignInMethod::phone) return SignInWait::method;
  if (requested == SignInMethod::phone || codeAsked) return SignInWait::code;
  if (opening) return SignInWait::opening;
  if (knownEnding && app.phoneOnly()) return SignInWait::usingKnown;
  return SignInWait::ask;
}

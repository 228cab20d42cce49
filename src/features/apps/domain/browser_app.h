#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "features/apps/domain/connected_apps.h"

// A site the assistant signs in to in its remote browser, so that later tasks there go on without
// stopping to ask. It counts as connected while the service keeps a saved sign-in for one of its
// sites.
struct BrowserApp {
  QString id;  // the key of its sign-in state, its logo's name and its analytics "app"
  QString name;
  QString initial;  // one or two characters, drawn on its badge when the logo is missing
  ConnectorSection section = ConnectorSection::utilities;  // where the catalogue lists it
  std::optional<QString> ownBlurb;
  QString host;                 // the service's main web domain, lower case
  QStringList extraSites;       // further domains of the same service, lower case
  QString startUrl;             // the https page the sign-in task starts on
  QString reason;               // why the assistant needs it, under the sheet's header
  QList<SignInMethod> methods;  // empty: any of the five
  bool connectFirst = false;    // a chat task heading there first offers to connect it

  // The host, then the extra sites.
  QStringList sites() const;
  // "assets/connectors/" + id + ".png".
  QString logoAsset() const;
  // Its own blurb, else the line of its section.
  QString blurb() const;
  // E-mail is among its methods (an app that takes any method does not count).
  bool takesEmail() const;
  // Every method it has is the phone (an app that takes any method does not count).
  bool phoneOnly() const;
  // Google and Apple among its methods, in its order (both when it takes any method).
  QList<SignInMethod> otherMethods() const;
  // Whether a host belongs to the app: one of its sites, under one, or above one. A host of one
  // label or a public suffix ("com", "co.in") belongs to no app: it lies above every site.
  bool isOn(const QString& host) const;
  bool operator==(const BrowserApp&) const = default;
};

// A sign-in the service keeps for a site, as far as the apps need to know it.
struct SavedSignIn {
  QString site;
  bool operator==(const SavedSignIn&) const = default;
};

// The fifteen sites the assistant signs in to, in the order every lookup walks.
const QList<BrowserApp>& browserAppTable();
// The table's entry with that id.
std::optional<BrowserApp> browserAppById(const QString& id);

// The first app whose sites match the link's lower-cased host, else none (no link, no host).
std::optional<BrowserApp> browserAppAt(const QList<BrowserApp>& apps,
                                       const std::optional<QString>& link);
std::optional<BrowserApp> browserAppAt(const std::optional<QString>& link);
// The first saved sign-in whose site belongs to the app.
std::optional<SavedSignIn> sessionIn(const BrowserApp& app, const QList<SavedSignIn>& saved);

// The trimmed text when the whole of it looks like an e-mail address, else none.
std::optional<QString> emailAddress(const QString& text);

// The goal of the task that signs in to the app with that method.
QString signInGoal(const BrowserApp& app, SignInMethod method);
// The sentence a sign-in task that ended badly shows: by its status, then its outcome, then the
// task's own error when it reads as a sentence for people, else a general one.
QString signInFailure(const BrowserApp& app, const std::optional<QString>& error,
                      const std::optional<QString>& outcome, const QString& status);

// A saved site as the vault lists it reduced to its host: trimmed, lower case, without a
// scheme, "www." or anything from the first "/", ":", "?" or "#".
QString vaultSiteHost(const QString& site);
// The first saved login (anything with a `site`) on one of the app's sites.
template <class Login>
std::optional<Login> vaultLoginFor(const BrowserApp& app, const QList<Login>& saved) {
  for (const Login& login : saved)
    if (app.isOn(vaultSiteHost(login.site))) return login;
  return std::nullopt;
}
// An account with most of it hidden: "r•••@mail.com", "•••• 3210", "ra•••", "•••".
QString maskedAccount(const QString& account);

// What an in-chat sign-in waits for, in this order.
enum class SignInWait { ask, opening, usingKnown, code, method };
SignInWait signInWait(const BrowserApp& app, std::optional<SignInMethod> requested,
                      const std::optional<QString>& knownEnding, bool opening, bool codeAsked);

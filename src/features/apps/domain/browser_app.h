#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "features/apps/domain/connected_apps.h"

// A site the assistant signs in to in its remote browser.
struct BrowserApp {
  QString id;
  QString name;
  QStringList sites;            // host names, lower case
  QList<SignInMethod> methods;  // none: every method
  bool signInFirst = false;     // the site must be signed in to before a task goes on
  QString reason;               // why the assistant needs it, for the sheet's header
  ConnectorSection section = ConnectorSection::utilities;  // where the catalogue lists it

  // Google and Apple among its methods, in its order (both when it takes any method).
  QList<SignInMethod> otherMethods() const;
  // Every method it has is the phone.
  bool phoneOnly() const;
  // Whether a host belongs to the app: one of its sites, under one, or above one.
  bool isOn(const QString& host) const;
  bool operator==(const BrowserApp&) const = default;
};

// A sign-in the user keeps in the vault, by its site.
struct SavedSignIn {
  QString site;
  bool operator==(const SavedSignIn&) const = default;
};

// The sites the assistant signs in to in its remote browser, in the order every lookup walks.
const QList<BrowserApp>& browserAppTable();

// The browser app whose sites match the link's lower-cased host, else none.
std::optional<BrowserApp> browserAppAt(const QList<BrowserApp>& apps,
                                       const std::optional<QString>& link);
// The saved sign-in whose site belongs to the app.
std::optional<SavedSignIn> sessionIn(const BrowserApp& app, const QList<SavedSignIn>& saved);

// What an in-chat sign-in waits for, in this order.
enum class SignInWait { ask, opening, usingKnown, code, method };
SignInWait signInWait(const BrowserApp& app, std::optional<SignInMethod> requested,
                      const std::optional<QString>& knownEnding, bool opening, bool codeAsked);

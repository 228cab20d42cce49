#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "features/apps/domain/browser_app.h"
#include "features/apps/domain/connected_apps.h"

// How a catalogue app is connected.
enum class CatalogKind {
  composio,    // through the service's consent in the browser (a server toolkit)
  selfLinked,  // by its own flow in the client (WhatsApp)
  builtIn,     // the assistant's own: always on, never connected
  comingSoon,  // not yet: the user can join its waitlist
};

// One app the client knows by itself, whether or not the service can connect it yet.
struct CatalogApp {
  QString id;
  QString name;
  QString glyph;  // drawn when no logo can be shown
  std::optional<QString> logoKey;
  QString blurb;
  CatalogKind kind = CatalogKind::composio;
  ConnectorSection section = ConnectorSection::utilities;
  std::optional<QString> toolkit;  // the slug of the matching ConnectedApp

  // The logo shipped with the application ("assets/connectors/" + key + ".png"), when it has one.
  std::optional<QString> logoAsset() const;
  bool operator==(const CatalogApp&) const = default;
};

// The asset path of the logo shipped for a connector or site key ("assets/connectors/" + key +
// ".png").
QString connectorLogoAsset(const QString& key);

// The application's resource path of a shipped connector logo ("assets/connectors/gmail.png"
// reads ":/assets/connectors/gmail.png").
QString connectorLogoResource(const QString& asset);

// The catalogue in display order within each section; lookups take the first match.
const QList<CatalogApp>& connectorCatalog();
// The row of the service toolkit, matched exactly (no case folding).
std::optional<CatalogApp> catalogEntryForToolkit(const QString& toolkit);
// Every toolkit the catalogue names.
const QSet<QString>& catalogToolkits();

// One section prepared for display: its catalogue rows and its browser apps.
struct ConnectorGroup {
  ConnectorSection section = ConnectorSection::utilities;
  QList<CatalogApp> apps;
  QList<BrowserApp> browserApps;
  bool operator==(const ConnectorGroup&) const = default;
};

// The sections, in order, holding the rows and browser apps whose names match the query; sections
// left empty are left out.
QList<ConnectorGroup> connectorGroups(const QString& query);
// Whether the name, or one of its words (split at blanks and "&"), begins with the trimmed query,
// without regard to case. An empty query matches every name.
bool matchesConnectorSearch(const QString& name, const QString& query);

// What the assistant can do with an app.
struct AppCapabilities {
  QString summary;
  QStringList bullets;

  // The table's entry for the toolkit (lower-cased), else a general one naming the app.
  static AppCapabilities of(const QString& toolkit, const QString& appName);
  bool operator==(const AppCapabilities&) const = default;
};

// The line under an app's name in lists.
QString appTagline(const QString& toolkit, const QString& appName);

// The order connectors are offered in when the service gives none: catalogue ids, browser apps
// and the trusted-people and call-assistant shortcuts.
const QStringList& defaultConnectorOrder();

#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

#include "core/utils/json_types.h"
#include "features/apps/domain/browser_app.h"
#include "features/apps/domain/connected_apps.h"

// One connect shortcut of the home bar: an app of the catalogue, a browser app to sign in to,
// the trusted people or the call assistant.
struct ShortcutApp {
  static constexpr auto kTrustedPeople = "trusted_people";
  static constexpr auto kCallAssistant = "call_assistant";

  QString id;
  QString title;
  std::optional<QString> asset;  // the shipped logo's path
  std::optional<BrowserApp> browserApp;

  // The two special ids, then a catalogue entry with a logo, then a browser app; else none.
  static std::optional<ShortcutApp> byId(const QString& id);
  // The server toolkit of the catalogue entry with this id, none outside the catalogue.
  std::optional<QString> toolkit() const;
  bool operator==(const ShortcutApp&) const = default;
};

// The shortcuts the home bar shows, and since when the pair stands (set whenever apps is not
// empty).
struct HomeShortcuts {
  QList<ShortcutApp> apps;
  std::optional<QDateTime> since;
  bool operator==(const HomeShortcuts&) const = default;
};

// The pair of one period as the device keeps it.
struct ShortcutRotation {
  QStringList shown;
  QDateTime since;

  // {"shown": [...], "since": UTC ISO-8601}; a missing or unreadable since reads as the epoch,
  // so such a pair counts as expired.
  static ShortcutRotation fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const ShortcutRotation&) const = default;
};

// At most two shortcuts; the same two stay for one period.
inline constexpr int kShortcutCount = 2;
inline constexpr std::chrono::seconds kShortcutPeriod{172800};

// What decides whether an option is linked yet. A value that has not loaded is none.
struct ShortcutInputs {
  std::optional<QList<ConnectedApp>> apps;
  std::optional<bool> callAssistantSetUp;  // the forwarding set-up has a phone
  std::optional<bool> hasTrustedPeople;
  QStringList order;
  std::optional<QList<SavedSignIn>> signIns;  // none while unknown or switched off
};

// The ids of the order, in order, known not to be linked yet: the trusted people and the call
// assistant only once known to be missing; a catalogue toolkit only when the apps list holds it
// unconnected; a browser app only when the saved sign-ins are known and hold none of its sites.
QStringList unlinkedConnectors(const ShortcutInputs& inputs);

// The pair for now: a period's pair stays while its shortcuts stay unlinked; a linked one gives
// way to the next option after the last one shown; after a period the next two come, wrapping to
// the start, and the pair just shown comes back only when nothing else is left. The stored pair
// itself comes back when nothing changed.
ShortcutRotation rotateShortcuts(const std::optional<ShortcutRotation>& stored,
                                 const QDateTime& now, const QStringList& order,
                                 const QStringList& candidates);

// The shortcuts of a pair: its ids that resolve, with its since.
HomeShortcuts shortcutsOf(const std::optional<ShortcutRotation>& pair);

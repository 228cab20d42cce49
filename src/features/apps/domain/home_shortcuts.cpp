/*
 * Chooses which unconnected apps the home screen suggests and when they change. unlinkedConnectors
 * reduces the order to candidates, rotateShortcuts picks from them using the stored rotation, and
 * shortcutsOf turns the picked ids into names and logos. The functions keep no state of their own:
 * the time and the stored rotation are passed in, and the caller has to store the result.
 */
#include "features/apps/domain/home_shortcuts.h"

#include <QTimeZone>

#include "core/utils/json.h"
#include "features/apps/domain/connector_catalog.h"

std::optional<ShortcutApp> ShortcutApp::byId(const QString& id) {
  if (id == QLatin1String(kTrustedPeople))
    return ShortcutApp{id, QStringLiteral("Trusted People and Places"), std::nullopt, std::nullopt};
  if (id == QLatin1String(kCallAssistant))
    return ShortcutApp{id, QStringLiteral("Call assistant"),
                       QStringLiteral("assets/connectors/call_assistant.png"), std::nullopt};
  for (const CatalogApp& entry : connectorCatalog())
    if (entry.id == id) {
      if (const auto asset = entry.logoAsset())
        return ShortcutApp{entry.id, entry.name, *asset, std::nullopt};
      // An entry without a logo is not used as it stands; the browser apps below get a chance to
      // supply the id.
      break;
    }
  if (const auto app = browserAppById(id))
    return ShortcutApp{app->id, app->name, app->logoAsset(), *app};
  return std::nullopt;
}

std::optional<QString> ShortcutApp::toolkit() const {
  for (const CatalogApp& entry : connectorCatalog())
    if (entry.id == id) return entry.toolkit;
  return std::nullopt;
}

ShortcutRotation ShortcutRotation::fromJson(const Json& json) {
  ShortcutRotation rotation;
  rotation.shown = readStringListOrNull(json, "shown").value_or(QStringList());
  rotation.since = readDate(json, "since", QTimeZone::utc());
  return rotation;
}

Json ShortcutRotation::toJson() const {
  Json ids = Json::array();
  for (const QString& id : shown) ids.push_back(toStd(id));
  return Json{{"shown", ids}, {"since", toStd(iso(since))}};
}

// Keeps the order's sequence and leaves out whatever is not known to be unlinked, so nothing is
// suggested before its state has loaded.
QStringList unlinkedConnectors(const ShortcutInputs& inputs) {
  QStringList out;
  for (const QString& id : inputs.order) {
    if (id == QLatin1String(ShortcutApp::kTrustedPeople)) {
      if (inputs.hasTrustedPeople == false) out << id;
      continue;
    }
    if (id == QLatin1String(ShortcutApp::kCallAssistant)) {
      if (inputs.callAssistantSetUp == false) out << id;
      continue;
    }
    const auto entry = std::find_if(connectorCatalog().begin(), connectorCatalog().end(),
                                    [&id](const CatalogApp& e) { return e.id == id; });
    if (entry != connectorCatalog().end()) {
      if (entry->kind == CatalogKind::builtIn || !entry->toolkit || !inputs.apps) continue;
      // The first app with the slug decides; one that the service does not list is not suggested.
      for (const ConnectedApp& app : *inputs.apps)
        if (app.slug == *entry->toolkit) {
          if (!app.connected) out << id;
          break;
        }
      continue;
    }
    const auto shortcut = ShortcutApp::byId(id);
    if (shortcut && shortcut->browserApp && inputs.signIns &&
        !sessionIn(*shortcut->browserApp, *inputs.signIns))
      out << id;
  }
  return out;
}

ShortcutRotation rotateShortcuts(const std::optional<ShortcutRotation>& stored,
                                 const QDateTime& now, const QStringList& order,
                                 const QStringList& candidates) {
  if (!stored) return {candidates.mid(0, kShortcutCount), now};
  const ShortcutRotation& pair = *stored;
  // The period ends exactly at since plus kShortcutPeriod: at that moment the rotation has already
  // expired.
  const bool expired = !(now < pair.since.addSecs(kShortcutPeriod.count()));
  QStringList kept;
  if (!expired)
    for (const QString& id : pair.shown)
      if (candidates.contains(id)) kept << id;
  // The furthest place reached in the order. It stays -1 when nothing was shown, so all ordered
  // candidates count as ahead.
  qsizetype last = -1;
  for (const QString& id : pair.shown) last = std::max(last, order.indexOf(id));
  QStringList ahead, behind, again;
  for (const QString& id : candidates) {
    if (pair.shown.contains(id)) {
      if (!kept.contains(id)) again << id;
    } else if (order.indexOf(id) > last) {
      ahead << id;
    } else {
      behind << id;
    }
  }
  // Kept ids come first, then those further on, then the earlier ones, and those just shown last.
  // With a, b shown out of a to d, expiry puts c, d before a, b.
  QStringList next = kept.mid(0, kShortcutCount);
  for (const QStringList* part : {&ahead, &behind, &again})
    for (const QString& id : *part)
      if (next.size() < kShortcutCount) next << id;
  // Also covers an empty rotation that stays empty, whose since would otherwise move to now on
  // each call.
  if (!expired && next == pair.shown) return pair;
  // Replacing one linked app does not restart the period while another is kept.
  return {next, !expired && !kept.isEmpty() ? pair.since : now};
}

HomeShortcuts shortcutsOf(const std::optional<ShortcutRotation>& pair) {
  if (!pair) return {};
  HomeShortcuts shortcuts;
  // Ids that no longer resolve are skipped, so there may be fewer apps than stored ids.
  for (const QString& id : pair->shown)
    if (auto app = ShortcutApp::byId(id)) shortcuts.apps << *app;
  shortcuts.since = pair->since;
  return shortcuts;
}

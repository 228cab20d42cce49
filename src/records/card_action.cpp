/*
 * Reads the action of an approval card from JSON, writes it back, and hashes it over the same five
 * fields that equality compares.
 */
#include "records/card_action.h"

#include <QHashFunctions>

#include "core/utils/json.h"

CardAction CardAction::fromJson(const Json& json) {
  CardAction a;
  a.label = readString(json, "label");
  a.site = readString(json, "site");
  a.host = readString(json, "host");
  a.url = readString(json, "url");
  // An action without a kind counts as a click, the same default the field itself has.
  a.kind = readStringOrNull(json, "kind").value_or(QStringLiteral("click"));
  return a;
}

Json CardAction::toJson() const {
  Json out = Json::object();
  out["label"] = toStd(label);
  out["site"] = toStd(site);
  out["host"] = toStd(host);
  out["url"] = toStd(url);
  out["kind"] = toStd(kind);
  return out;
}

size_t qHash(const CardAction& a, size_t seed) {
  return qHashMulti(seed, a.label, a.site, a.host, a.url, a.kind);
}

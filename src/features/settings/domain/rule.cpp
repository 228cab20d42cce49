/*
 * Converts rules to and from JSON and gives each decision its wire word and its label. parse
 * compares against wireName instead of keeping its own words, so reading and writing can't drift
 * apart.
 */
#include "features/settings/domain/rule.h"

#include "core/utils/json.h"

namespace rule_decision {

QString wireName(RuleDecision decision) {
  switch (decision) {
    case RuleDecision::allow:
      return QStringLiteral("allow");
    case RuleDecision::never:
      return QStringLiteral("never");
    case RuleDecision::ask:
      break;
  }
  // Reached for ask, and also for a value outside the enum, so there is always a word to send.
  return QStringLiteral("ask");
}

QString label(RuleDecision decision) {
  switch (decision) {
    case RuleDecision::allow:
      return QStringLiteral("Allow");
    case RuleDecision::never:
      return QStringLiteral("Never");
    case RuleDecision::ask:
      break;
  }
  return QStringLiteral("Ask");
}

RuleDecision parse(const std::optional<QString>& text) {
  // The match is exact: "Allow" with a capital is not recognised, and like a missing decision it
  // ends as ask.
  for (RuleDecision decision : kAll)
    if (text == wireName(decision)) return decision;
  return RuleDecision::ask;
}

}  // namespace rule_decision

Rule Rule::fromJson(const Json& json) {
  return Rule{
      .id = readString(json, "id"),
      .action = readString(json, "action"),
      .decision = rule_decision::parse(readStringOrNull(json, "decision")),
      .createdAt = readDate(json, "createdAt"),
  };
}

Json Rule::toJson() const {
  return Json{{"id", toStd(id)},
              {"action", toStd(action)},
              {"decision", toStd(rule_decision::wireName(decision))},
              {"createdAt", toStd(iso(createdAt))}};
}

size_t qHash(const Rule& rule, size_t seed) {
  return qHashMulti(seed, rule.id, rule.action, int(rule.decision), rule.createdAt);
}

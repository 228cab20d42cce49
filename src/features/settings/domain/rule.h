#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <array>
#include <optional>

#include "core/utils/json_types.h"

// What the assistant does about one kind of action, in this order.
enum class RuleDecision { allow, ask, never };

namespace rule_decision {
inline constexpr std::array<RuleDecision, 3> kAll{RuleDecision::allow, RuleDecision::ask,
                                                  RuleDecision::never};
// "allow", "ask", "never".
QString wireName(RuleDecision decision);
// "Allow", "Ask", "Never".
QString label(RuleDecision decision);
// The decision whose wire name is exactly the text; ask for anything else and for none.
RuleDecision parse(const std::optional<QString>& text);
}  // namespace rule_decision

// A standing instruction about one kind of action, in the user's words.
struct Rule {
  QString id;
  QString action;
  RuleDecision decision = RuleDecision::ask;
  QDateTime createdAt;

  static Rule fromJson(const Json& json);
  Json toJson() const;

  bool operator==(const Rule&) const = default;
};

size_t qHash(const Rule& rule, size_t seed = 0);

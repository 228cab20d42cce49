/*
 * Converts account access between JSON and its typed form. Reading is lenient: missing or mistyped
 * fields do not throw but leave a default or an empty value. Writing always emits all four keys.
 */
#include "features/auth/domain/account_access.h"

#include "core/utils/json.h"

QString wireName(AccessState state) {
  switch (state) {
    case AccessState::waitlisted:
      return QStringLiteral("waitlisted");
    case AccessState::disabled:
      return QStringLiteral("disabled");
    case AccessState::active:
      break;
  }
  // The return sits after the switch, so a value outside the enum is also written as "active".
  return QStringLiteral("active");
}

QString toString(AccessState state) { return QStringLiteral("AccessState.") + wireName(state); }

AccountAccess AccountAccess::fromJson(const Json& access) {
  AccountAccess out;
  if (!access.is_object()) return out;
  const auto state = access.find("state");
  if (state != access.end() && state->is_string()) {
    // Any other string leaves the state at its default.
    if (*state == "waitlisted") out.state = AccessState::waitlisted;
    if (*state == "disabled") out.state = AccessState::disabled;
  }
  out.reason = readStringOrNull(access, "reason");
  out.message = readStringOrNull(access, "message");
  const auto redeem = access.find("canRedeemInvite");
  // Only a real JSON true counts; the string "true" or the number 1 gives false.
  out.canRedeemInvite = redeem != access.end() && redeem->is_boolean() && redeem->get<bool>();
  return out;
}

Json AccountAccess::toJson() const {
  // An absent text is written as null, not left out.
  auto text = [](const std::optional<QString>& v) { return v ? Json(toStd(*v)) : Json(nullptr); };
  return Json{{"state", toStd(wireName(state))},
              {"reason", text(reason)},
              {"message", text(message)},
              {"canRedeemInvite", canRedeemInvite}};
}

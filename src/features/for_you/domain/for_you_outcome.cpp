/*
 * Turns the service's JSON reply to a card action into one typed outcome. The "kind" field picks
 * the branch, and a known kind that lacks a field it needs gives none at once, without trying the
 * fallback. A reply with an unknown or absent kind is read by its "card" and "said" fields
 * instead.
 */
#include "features/for_you/domain/for_you_outcome.h"

#include "features/for_you/domain/for_you_reading.h"

namespace {

// A readable card wins, and the line goes along with it; the line alone counts only without a
// card. A blank "said" is the same as none.
std::optional<ForYouOutcome> fallback(const Json& value) {
  const std::optional<QString> said =
      for_you_reading::nonEmpty(readString(value, "said").trimmed());
  if (auto card = ForYouCard::tryParse(for_you_reading::valueAt(value, "card")))
    return ForYouAnswered{std::move(card), said};
  if (said) return ForYouSaid{*said};
  return std::nullopt;
}

}  // namespace

// The account and app come from the nested "need" object, while the texts, the labels and the
// "use" list sit beside it in the outer object.
std::optional<ForYouConnect> ForYouConnect::tryParse(const Json& object) {
  const Json* need = for_you_reading::objectAt(object, "need");
  if (!need) return std::nullopt;
  ForYouConnect connect;
  connect.accountId = readString(*need, "accountId");
  connect.app = readString(*need, "app");
  if (connect.accountId.isEmpty() || connect.app.isEmpty()) return std::nullopt;
  connect.appName = readString(*need, "appName");
  connect.title = readString(object, "title");
  connect.body = readString(object, "body");
  for (const Json& item : asJsonList(for_you_reading::valueAt(object, "use"))) {
    const auto accountId = for_you_reading::stringOrNone(item, "accountId");
    const auto address = for_you_reading::stringOrNone(item, "address");
    // An entry without both strings filled is skipped, and the rest of the list still counts.
    if (accountId && address && !accountId->isEmpty() && !address->isEmpty())
      connect.use.append({*accountId, *address});
  }
  connect.connectLabel = readStringOrNull(object, "connectLabel")
                             .value_or(QStringLiteral("Connect ") + connect.appName);
  connect.notNowLabel = readStringOrNull(object, "notNowLabel").value_or(QStringLiteral("Not now"));
  return connect;
}

std::optional<ForYouOutcome> parseForYouOutcome(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const std::optional<QString> kind = readStringOrNull(value, "kind");
  if (kind == QLatin1String("task")) {
    const QString conversationId = readString(value, "conversationId");
    if (conversationId.isEmpty()) return std::nullopt;
    // Only a JSON true sets these flags; the text "true" or the number 1 reads as false.
    const Json& stays = for_you_reading::valueAt(value, "stays");
    const Json& atStart = for_you_reading::valueAt(value, "atStart");
    return ForYouTask{conversationId, stays.is_boolean() && stays.get<bool>(),
                      atStart.is_boolean() && atStart.get<bool>()};
  }
  if (kind == QLatin1String("open")) {
    const QString url = readString(value, "url");
    if (url.isEmpty()) return std::nullopt;
    return ForYouOpen{url, readStringOrNull(value, "app")};
  }
  if (kind == QLatin1String("dismissed")) return ForYouDismissed{readStringOrNull(value, "said")};
  if (kind == QLatin1String("snoozed")) return ForYouSnoozed{};
  if (kind == QLatin1String("sending")) {
    auto send = PendingSend::parse(for_you_reading::valueAt(value, "send"));
    if (!send) return std::nullopt;
    return ForYouSending{std::move(*send)};
  }
  // These kinds count even when no card can be read: the outcome then carries none for it, whereas
  // the fallback needs a card or a line.
  if (kind == QLatin1String("answered") || kind == QLatin1String("updated"))
    return ForYouAnswered{ForYouCard::tryParse(for_you_reading::valueAt(value, "card")),
                          readStringOrNull(value, "said")};
  if (kind == QLatin1String("connect")) {
    auto connect = ForYouConnect::tryParse(value);
    if (!connect) return std::nullopt;
    return std::move(*connect);
  }
  return fallback(value);
}

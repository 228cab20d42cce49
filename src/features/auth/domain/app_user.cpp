/*
 * Turns the service's account answer into an AppUser and back, and hashes one for use as a key.
 * Reading is lenient about interface switches, so a malformed `ui` value leaves them off, while
 * writing puts every field out under the names that reading looks for.
 */
#include "features/auth/domain/app_user.h"

#include <QTimeZone>

#include "core/utils/json.h"

namespace {

// Only a JSON true turns a switch on: a missing key, null, 1 or "true" all count as off.
bool switchOf(const Json& ui, const char* key) {
  const auto it = ui.find(key);
  return it != ui.end() && it->is_boolean() && it->get<bool>();
}

// An absent value is written as null, which keeps it apart from an empty string.
Json text(const std::optional<QString>& v) { return v ? Json(toStd(*v)) : Json(nullptr); }

}  // namespace

AppUser AppUser::fromJson(const Json& json) {
  AppUser user;
  user.id = readString(json, "id");
  user.email = readStringOrNull(json, "email");
  user.name = readStringOrNull(json, "name");
  user.photoUrl = readStringOrNull(json, "photoUrl");
  user.createdAt = readDate(json, "createdAt");
  user.provider = readStringOrNull(json, "provider");
  user.phoneEnding = readStringOrNull(json, "phoneEnding");
  // The key is tested first because indexing a const Json with a missing key is not allowed. The
  // null passed instead reads as an active account.
  user.access = AccountAccess::fromJson(json.is_object() && json.contains("access") ? json["access"]
                                                                                    : Json());
  const Json ui = json.is_object() && json.contains("ui") ? json["ui"] : Json();
  if (ui.is_object()) {
    user.mailView = switchOf(ui, "mailView");
    user.multiAccount = switchOf(ui, "multiAccount");
    user.signInChoice = switchOf(ui, "signInChoice");
    const auto sites = ui.find("passwordSites");
    if (sites != ui.end() && sites->is_array())
      for (const auto& site : *sites) user.passwordSites.append(jsonText(site));
  }
  return user;
}

Json AppUser::toJson() const {
  Json sites = Json::array();
  for (const auto& site : passwordSites) sites.push_back(toStd(site));
  return Json{{"id", toStd(id)},
              {"email", text(email)},
              {"name", text(name)},
              {"photoUrl", text(photoUrl)},
              {"createdAt", toStd(iso(createdAt.toUTC()))},
              {"provider", text(provider)},
              {"phoneEnding", text(phoneEnding)},
              {"access", access.toJson()},
              {"ui",
               {{"mailView", mailView},
                {"multiAccount", multiAccount},
                {"signInChoice", signInChoice},
                {"passwordSites", sites}}}};
}

// The site list counts only while signInChoice is on. With an empty list the answer is false and
// the test is never called.
bool AppUser::offersPassword(const std::function<bool(const QString&)>& matchesSite) const {
  if (!signInChoice) return false;
  return std::any_of(passwordSites.begin(), passwordSites.end(), matchesSite);
}

// Must cover no more than operator== compares, so that equal users hash alike. The creation date
// goes in as its instant, since QDateTime equality also ignores the time zone. The marker for an
// absent field keeps it from hashing like an empty one.
size_t qHash(const AppUser& u, size_t seed) {
  auto opt = [](const std::optional<QString>& v) { return v ? *v : QStringLiteral("\x01none"); };
  return qHashMulti(seed, u.id, opt(u.email), opt(u.name), opt(u.photoUrl),
                    u.createdAt.toMSecsSinceEpoch(), opt(u.provider), opt(u.phoneEnding),
                    int(u.access.state), opt(u.access.reason), opt(u.access.message),
                    u.access.canRedeemInvite, u.mailView, u.multiAccount, u.signInChoice,
                    u.passwordSites);
}

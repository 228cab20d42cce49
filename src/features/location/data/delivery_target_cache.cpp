/*
 * Keeps one JSON text per user in the preference store, under a key made of the prefix and the
 * uid. Writing turns a target into text, and reading turns it back or gives none when a needed
 * member is missing. The uid stands in the text as well as in the key, and a read compares the
 * two. Account cleanup removes the entries of every user together.
 */
#include "features/location/data/delivery_target_cache.h"

#include "core/auth/account_cleanup.h"
#include "core/di/core_providers.h"
#include "core/di/provider_container.h"
#include "core/utils/json.h"

const Provider<DeliveryTargetCache> deliveryTargetCacheProvider([](Ref& ref) {
  return std::make_shared<DeliveryTargetCache>(ref.tryWatch(sharedPreferencesProvider));
});

QString DeliveryTargetCache::keyFor(const QString& uid) {
  return QString::fromLatin1(kPrefix) + uid;
}

QString DeliveryTargetCache::textOf(const QString& uid, const DeliveryTarget& target) {
  Json out = Json::object();
  out["uid"] = toStd(uid);
  out["emoji"] = toStd(target.place.emoji);
  out["label"] = toStd(target.place.label);
  // A missing area is written as null, which reads back as none because stringAt accepts only
  // strings.
  out["area"] = target.place.area ? Json(toStd(*target.place.area)) : Json(nullptr);
  out["live"] = target.live;
  return toQString(out.dump());
}

std::optional<DeliveryTarget> DeliveryTargetCache::read(const QString& uid) const {
  if (!store_) return std::nullopt;
  const std::optional<QString> text = store_->getString(keyFor(uid));
  if (!text) return std::nullopt;
  const std::optional<Json> parsed = parseJsonOrNull(text->toUtf8());
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const Json& object = *parsed;
  const auto stringAt = [&](const char* key) -> std::optional<QString> {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return toQString(it->get<std::string>());
  };
  const std::optional<QString> owner = stringAt("uid");
  const std::optional<QString> label = stringAt("label");
  const std::optional<QString> emoji = stringAt("emoji");
  // A missing owner is refused too, since an empty optional never equals a uid. An empty label
  // voids the entry, but an empty emoji passes.
  if (owner != uid || !label || label->isEmpty() || !emoji) return std::nullopt;
  const auto live = object.find("live");
  // A missing or non-boolean live counts as false and does not void the entry.
  return DeliveryTarget{live != object.end() && live->is_boolean() && live->get<bool>(),
                        PlaceLabel{*emoji, *label, stringAt("area")}};
}

QCoro::Task<> DeliveryTargetCache::write(QString uid, std::optional<DeliveryTarget> target) {
  if (!store_) co_return;
  const QString key = keyFor(uid);
  if (!target) {
    store_->remove(key);
    co_return;
  }
  const QString text = textOf(uid, *target);
  if (store_->getString(key) != text) store_->setString(key, text);
}

QCoro::Task<> DeliveryTargetCache::clear() {
  if (!store_) co_return;
  for (const auto& key : store_->keysWithPrefix(QString::fromLatin1(kPrefix))) store_->remove(key);
}

namespace {

QCoro::Task<> forgetTargets(std::shared_ptr<PreferenceStore> store) {
  // The temporary cache lives until the awaited clear has ended, and it owns the store meanwhile.
  co_await DeliveryTargetCache(std::move(store)).clear();
}

}  // namespace

void registerDeliveryTargetCleanup(AccountCleanup& cleanup) {
  // The uid and the flag go unused, because the wipe covers all users whoever leaves.
  cleanup.onForget([](std::shared_ptr<PreferenceStore> store, QString, bool) {
    return forgetTargets(std::move(store));
  });
}

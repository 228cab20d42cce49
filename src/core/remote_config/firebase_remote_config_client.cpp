/*
 * Fetches switch values from Remote Config over HTTP and answers boolean lookups from them.
 * fetch() saves a good reply in preferences as pending, activate() moves the pending values into
 * active_ and saves them as active, and getBool() reads active_ and falls back on the defaults.
 * Fetched values therefore change no lookup until activate() runs. The timeout and interval from
 * setConfigSettings() apply to fetches started after it.
 */
#include "core/remote_config/firebase_remote_config_client.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QUrl>

#include "build_config.h"
#include "core/analytics/outside_post.h"
#include "core/analytics/posthog_payloads.h"
#include "core/utils/json.h"

namespace {

// Unreadable text and JSON that is not an object both become {}, so callers can look up keys
// without checking.
Json parseObject(const QString& text) {
  Json value = parseJsonOrNull(text.toUtf8()).value_or(Json());
  return value.is_object() ? value : Json::object();
}

// Remote Config's own reading of a boolean parameter; anything else is not a boolean.
std::optional<bool> parseBool(const QString& text) {
  static const QStringList truthy{"1", "true", "t", "yes", "y", "on"};
  static const QStringList falsy{"0", "false", "f", "no", "n", "off", ""};
  // " ON " reads as true and an empty text as false, while "2" is in neither list and leaves the
  // caller to its default.
  const QString lower = text.trimmed().toLower();
  if (truthy.contains(lower)) return true;
  if (falsy.contains(lower)) return false;
  return std::nullopt;
}

// The entries of a fetch reply: parameter names to their values as text.
Json entriesOf(const Json& reply) {
  Json entries = Json::object();
  const auto found = reply.find("entries");
  if (found == reply.end() || !found->is_object()) return entries;
  // Values that are not text are dropped, since getBool() parses only strings.
  for (const auto& [key, value] : found->items())
    if (value.is_string()) entries[key] = value;
  return entries;
}

}  // namespace

QString FirebaseRemoteConfigClient::defaultEndpoint() {
  return QString::fromUtf8(build_config::kRemoteConfigEndpoint);
}

FirebaseRemoteConfigClient::FirebaseRemoteConfigClient(FirebaseOptions options,
                                                       std::shared_ptr<PreferenceStore> preferences,
                                                       std::shared_ptr<QNetworkAccessManager> http,
                                                       std::shared_ptr<Clock> clock,
                                                       QString endpoint)
    : options_(std::move(options)),
      preferences_(std::move(preferences)),
      http_(std::move(http)),
      clock_(clock ? std::move(clock) : std::make_shared<SystemClock>()),
      endpoint_(std::move(endpoint)) {
  if (!http_) throw std::invalid_argument("Remote Config needs the application's HTTP client");
  while (endpoint_.endsWith(QLatin1Char('/'))) endpoint_.chop(1);
  // Values an earlier run activated are in force from construction, before any fetch.
  active_ = stored(kActiveKey);
}

Json FirebaseRemoteConfigClient::stored(const char* key) const {
  const auto text = preferences_->getString(QString::fromLatin1(key));
  return text ? parseObject(*text) : Json::object();
}

void FirebaseRemoteConfigClient::store(const char* key, const Json& entries) {
  preferences_->setString(QString::fromLatin1(key), toQString(entries.dump()));
}

QString FirebaseRemoteConfigClient::instanceId() {
  const QString key = QString::fromLatin1(kInstanceIdKey);
  if (auto existing = preferences_->getString(key); existing && !existing->isEmpty())
    return *existing;
  // Firebase's installation id form: 16 random bytes whose first four bits are 0111, written
  // in URL-safe base64 without padding (22 characters).
  quint32 words[4];
  QRandomGenerator::system()->fillRange(words);
  QByteArray bytes(reinterpret_cast<const char*>(words), sizeof(words));
  // Keeps the low four bits and sets the high four to 0111: 0xAB becomes 0x7B.
  bytes[0] = static_cast<char>(0x70 | (bytes[0] & 0x0F));
  const QString id = QString::fromLatin1(
      bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
  // Saved so that later calls and later runs send the same id.
  preferences_->setString(key, id);
  return id;
}

QCoro::Task<> FirebaseRemoteConfigClient::setConfigSettings(Clock::Duration fetchTimeout,
                                                            Clock::Duration minimumFetchInterval) {
  fetchTimeout_ = fetchTimeout;
  minimumFetchInterval_ = minimumFetchInterval;
  co_return;
}

QCoro::Task<> FirebaseRemoteConfigClient::setDefaults(QMap<QString, bool> defaults) {
  defaults_ = std::move(defaults);
  co_return;
}

QCoro::Task<bool> FirebaseRemoteConfigClient::activate() {
  const QString fetchedKey = QString::fromLatin1(kFetchedKey);
  if (!preferences_->contains(fetchedKey)) co_return false;
  const Json fetched = stored(kFetchedKey);
  // Pending values are used up even when they equal the active ones, so a second call without a
  // new fetch returns false.
  preferences_->remove(fetchedKey);
  if (fetched == active_) co_return false;
  active_ = fetched;
  store(kActiveKey, active_);
  co_return true;
}

QCoro::Task<> FirebaseRemoteConfigClient::fetch() {
  const QString fetchedAtKey = QString::fromLatin1(kFetchedAtKey);
  // Taken before the request, so the interval runs from the start of a fetch, not from its end.
  const qint64 now = clock_->now().toMSecsSinceEpoch();
  if (const auto last = preferences_->getInt(fetchedAtKey)) {
    // With the 12-hour default (43,200,000 ms), an age of 10 hours (36,000,000 ms) returns below,
    // while exactly 12 hours fetches again.
    const qint64 age = now - *last;
    // A clock set back since then does not hold fetches off.
    if (age >= 0 && age < std::chrono::milliseconds(minimumFetchInterval_).count()) co_return;
  }

  QUrl url(endpoint_ + QStringLiteral("/v1/projects/") +
           QString::fromLatin1(QUrl::toPercentEncoding(options_.projectId)) +
           QStringLiteral("/namespaces/firebase:fetch"));
  url.setQuery(QStringLiteral("key=") +
               QString::fromLatin1(QUrl::toPercentEncoding(options_.apiKey)));

  Json request = Json::object();
  request["appInstanceId"] = toStd(instanceId());
  request["appId"] = toStd(options_.appId);
  request["appVersion"] = toStd(AppVersion::current().version);
  request["languageCode"] = toStd(QLocale::system().bcp47Name());
  request["timeZone"] = toStd(QString::fromUtf8(clock_->timeZone().id()));

  const OutsideReply reply = co_await postJsonOutside(
      *http_, clock_, url, QByteArray::fromStdString(request.dump()), fetchTimeout_);
  // A throw here or at the body check below leaves the pending values and the fetch time
  // untouched, so a failed fetch does not start the interval.
  if (reply.status < 200 || reply.status > 299)
    throw std::runtime_error("Remote Config answered HTTP " + std::to_string(reply.status));
  const Json body = parseJsonOrNull(reply.body).value_or(Json());
  if (!body.is_object()) throw std::runtime_error("Remote Config sent an unreadable reply");

  const std::string state = body.value("state", std::string());
  // Entries replace the pending set. A reply that states there is no template or an empty one
  // stores {}, so the next activation clears the active values and the defaults apply. Any other
  // reply leaves the pending values alone.
  if (body.contains("entries"))
    store(kFetchedKey, entriesOf(body));
  else if (state == "NO_TEMPLATE" || state == "EMPTY_CONFIG")
    store(kFetchedKey, Json::object());
  // Also reached when an accepted reply brought no entries, so that starts the interval too.
  preferences_->setInt(fetchedAtKey, now);
}

QCoro::Task<bool> FirebaseRemoteConfigClient::fetchAndActivate() {
  // A failed fetch throws past activate(); one skipped for the interval returns normally, and
  // values still pending are activated.
  co_await fetch();
  co_return co_await activate();
}

bool FirebaseRemoteConfigClient::getBool(const QString& key) const {
  const auto found = active_.find(toStd(key));
  // Text that is no boolean falls through to the default, and a key without a default gives false.
  if (found != active_.end() && found->is_string())
    if (auto value = parseBool(toQString(found->get<std::string>()))) return *value;
  return defaults_.value(key, false);
}

std::optional<QString> FirebaseRemoteConfigClient::subscribeToUpdates() {
  return QStringLiteral("real-time updates are not offered over the REST fetch");
}

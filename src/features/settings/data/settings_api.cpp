/*
 * Turns each settings operation into a call on the shared service client and decodes the JSON
 * reply into domain values. Arguments become a path, built from a collection constant and, for a
 * single record, its encoded id, plus a JSON body for writes. Replies go through asJson or listOf
 * to the fromJson of the type asked for. Nothing is caught here, so a failed request leaves the
 * coroutine at its co_await, before any decoding. The methods share nothing but the client pointer
 * and need no particular order.
 */
#include "features/settings/data/settings_api.h"

#include "core/network/network_providers.h"
#include "core/network/url_encoding.h"
#include "core/utils/json.h"

const Provider<SettingsApi> settingsApiProvider([](Ref& ref) {
  return std::make_shared<SettingsApi>(ref.watch(apiClientProvider));
});

namespace {

const QString kMemories = QStringLiteral("/v1/memories");
const QString kRules = QStringLiteral("/v1/rules");
const QString kRoutines = QStringLiteral("/v1/routines");
const QString kPasswords = QStringLiteral("/v1/passwords");
const QString kSavedSessions = QStringLiteral("/v1/browser/sessions");

// The path of one record: the id is one segment, whatever it holds.
QString one(const QString& collection, const QString& id) {
  // Without the encoding, an id holding "/" or "?" would address another path or start a query.
  return collection + QLatin1Char('/') + encodePathComponent(id);
}

template <class T>
QList<T> listOf(const Json& reply) {
  QList<T> out;
  // Items keep the order itemsOf yields them in, and none is dropped or merged here; no items
  // gives an empty list.
  for (const Json& item : itemsOf(reply)) out.append(T::fromJson(item));
  return out;
}

}  // namespace

QCoro::Task<AppUser> SettingsApi::me() {
  const Json reply = co_await client_->getJson(QStringLiteral("/v1/me"));
  co_return AppUser::fromJson(asJson(reply));
}

QCoro::Task<QList<Memory>> SettingsApi::memories() {
  const Json reply = co_await client_->getJson(kMemories);
  co_return listOf<Memory>(reply);
}

// The text is taken by value so that the coroutine's frame owns it: the caller's string may be
// gone by the time the request resumes. The other methods with arguments rely on the same.
QCoro::Task<Memory> SettingsApi::addMemory(QString text) {
  const Json body{{"text", toStd(text)}};
  const Json reply = co_await client_->postJson(kMemories, body);
  // The result is built from the reply, not from the text sent, so the id and creation time are
  // the service's.
  co_return Memory::fromJson(asJson(reply));
}

QCoro::Task<Memory> SettingsApi::updateMemory(QString id, QString text) {
  const Json body{{"text", toStd(text)}};
  const Json reply = co_await client_->patchJson(one(kMemories, id), body);
  co_return Memory::fromJson(asJson(reply));
}

// No reply is read: finishing without an exception is the sign of success. The other deletes work
// the same way.
QCoro::Task<> SettingsApi::deleteMemory(QString id) {
  co_await client_->deleteRequest(one(kMemories, id));
}

QCoro::Task<QList<Rule>> SettingsApi::rules() {
  const Json reply = co_await client_->getJson(kRules);
  co_return listOf<Rule>(reply);
}

QCoro::Task<Rule> SettingsApi::addRule(QString action, RuleDecision decision) {
  const Json body{{"action", toStd(action)},
                  {"decision", toStd(rule_decision::wireName(decision))}};
  const Json reply = co_await client_->postJson(kRules, body);
  co_return Rule::fromJson(asJson(reply));
}

QCoro::Task<> SettingsApi::deleteRule(QString id) {
  co_await client_->deleteRequest(one(kRules, id));
}

QCoro::Task<QList<Routine>> SettingsApi::routines() {
  const Json reply = co_await client_->getJson(kRoutines);
  co_return listOf<Routine>(reply);
}

QCoro::Task<Routine> SettingsApi::addRoutine(NewRoutine routine) {
  Json body{{"name", toStd(routine.name)},
            {"instruction", toStd(routine.instruction)},
            {"schedule", toStd(routine.schedule)}};
  // With no connection the key is left out altogether rather than sent as null.
  if (routine.connectionId) body["connectionId"] = toStd(*routine.connectionId);
  const Json reply = co_await client_->postJson(kRoutines, body);
  co_return Routine::fromJson(asJson(reply));
}

QCoro::Task<Routine> SettingsApi::updateRoutine(QString id, RoutineChanges changes) {
  // Starts as an object because a default Json is null: with no changes given, the body is {} and
  // not null.
  Json body = Json::object();
  // Tests whether a value was given, not the value itself, so switching a routine off still sends
  // {"enabled": false}.
  if (changes.enabled) body["enabled"] = *changes.enabled;
  if (changes.name) body["name"] = toStd(*changes.name);
  if (changes.instruction) body["instruction"] = toStd(*changes.instruction);
  if (changes.schedule) body["schedule"] = toStd(*changes.schedule);
  const Json reply = co_await client_->patchJson(one(kRoutines, id), body);
  co_return Routine::fromJson(asJson(reply));
}

QCoro::Task<> SettingsApi::deleteRoutine(QString id) {
  co_await client_->deleteRequest(one(kRoutines, id));
}

QCoro::Task<RoutineRun> SettingsApi::runRoutine(QString id) {
  const QString path = one(kRoutines, id) + QStringLiteral("/run");
  const Json reply = co_await client_->postJson(path, Json::object());
  // `run` may refer into `reply`, which therefore has to stay a named local for as long as `run`
  // is read.
  const Json& run = asJson(reply);
  co_return RoutineRun{.conversationId = readStringOrNull(run, "conversationId"),
                       .queued = readBool(run, "queued", true)};
}

QCoro::Task<QList<SavedPassword>> SettingsApi::passwords() {
  const Json reply = co_await client_->getJson(kPasswords);
  co_return listOf<SavedPassword>(reply);
}

QCoro::Task<SavedPassword> SettingsApi::addPassword(QString site, QString username,
                                                    QString password) {
  const Json body{
      {"site", toStd(site)}, {"username", toStd(username)}, {"password", toStd(password)}};
  const Json reply = co_await client_->postJson(kPasswords, body);
  co_return SavedPassword::fromJson(asJson(reply));
}

// Only the password goes into the body; the site and username of a saved entry can't be changed
// through this client.
QCoro::Task<SavedPassword> SettingsApi::changePassword(QString id, QString password) {
  const Json body{{"password", toStd(password)}};
  const Json reply = co_await client_->patchJson(one(kPasswords, id), body);
  co_return SavedPassword::fromJson(asJson(reply));
}

QCoro::Task<> SettingsApi::deletePassword(QString id) {
  co_await client_->deleteRequest(one(kPasswords, id));
}

QCoro::Task<SavedSessions> SettingsApi::savedSessions() {
  const Json reply = co_await client_->getJson(kSavedSessions);
  const Json& object = asJson(reply);
  const auto enabled = object.find("enabled");
  // Only an explicit boolean false switches the feature off. A missing key, a null or the text
  // "false" all leave it enabled, and the type test must come before get<bool>, which throws on
  // anything but a boolean.
  co_return SavedSessions{
      .enabled = !(enabled != object.end() && enabled->is_boolean() && !enabled->get<bool>()),
      .items = listOf<SavedSession>(object),
  };
}

QCoro::Task<> SettingsApi::deleteSavedSession(QString id) {
  co_await client_->deleteRequest(one(kSavedSessions, id));
}

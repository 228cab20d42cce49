/*
 * Gives each settings list its own service calls on top of the shared list handling. Adds and
 * edits await the service and hand the record it returns to put, while deletes go through
 * removeWith, so the rows carry the service's copy with its id. The lifetime is taken before an
 * await and tested before the list is touched, because the notifier may be gone when the answer
 * comes. Failures reach the caller as exceptions.
 */
#include "features/settings/presentation/providers/settings_lists.h"

#include "core/analytics/product_events.h"
#include "core/errors/app_exception.h"
#include "core/errors/settle.h"

const NotifierProvider<MemoriesNotifier> memoriesProvider(
    [](Ref& ref) { return std::make_shared<MemoriesNotifier>(ref); }, Lifetime::whileWatched);
const NotifierProvider<RulesNotifier> rulesProvider(
    [](Ref& ref) { return std::make_shared<RulesNotifier>(ref); }, Lifetime::whileWatched);
const NotifierProvider<RoutinesNotifier> routinesProvider(
    [](Ref& ref) { return std::make_shared<RoutinesNotifier>(ref); }, Lifetime::whileWatched);
const NotifierProvider<PasswordsNotifier> passwordsProvider(
    [](Ref& ref) { return std::make_shared<PasswordsNotifier>(ref); }, Lifetime::whileWatched);
const NotifierProvider<SavedSessionsNotifier> savedSessionsProvider(
    [](Ref& ref) { return std::make_shared<SavedSessionsNotifier>(ref); }, Lifetime::whileWatched);

namespace {

using DeleteCall = std::function<QCoro::Task<>(QString)>;

// The service's own words may quote what it was sent. A sentence that holds the password would
// carry it into a toast, a log line or an analytics property, so it gives way to the plain
// sentence for the status.
[[noreturn]] void rethrowWithoutSecret(std::exception_ptr error, const QString& secret) {
  // Rethrowing inside the try is how the stored exception's type is found. Anything that is not an
  // ApiException passes through this function unchanged.
  try {
    std::rethrow_exception(error);
  } catch (const ApiException& api) {
    // Every string contains the empty one, so without the first test an empty secret would replace
    // every message. The status and code are kept and only the sentence changes: a 400 that quotes
    // the secret becomes a 400 with the plain sentence for 400.
    if (!secret.isEmpty() && api.message().contains(secret))
      throw ApiException(api.status(), api.code(), statusMessage(api.status()));
    // Rethrows the original exception, with its own message.
    throw;
  }
}

}  // namespace

// ---- memories ----

MemoriesNotifier::MemoriesNotifier(Ref& ref) : ListNotifier(ref) { start(); }

QCoro::Task<MemoriesNotifier::List> MemoriesNotifier::fetch(std::shared_ptr<SettingsApi> api) {
  co_return co_await api->memories();
}

QCoro::Task<> MemoriesNotifier::add(QString text) {
  const auto alive = lifetime();
  auto api = this->api();
  const Memory memory = co_await api->addMemory(text);
  if (alive) put(memory);
}

// put looks the memory up by id, so an edited memory keeps its place; one that has left the list
// meanwhile comes back at the front.
QCoro::Task<> MemoriesNotifier::edit(QString id, QString text) {
  const auto alive = lifetime();
  auto api = this->api();
  const Memory memory = co_await api->updateMemory(id, text);
  if (alive) put(memory);
}

QCoro::Task<> MemoriesNotifier::remove(QString id) {
  // The client is read now and captured by value, so the closure needs nothing from the notifier
  // once the delete is running. If the delete throws, removeWith ends at its await and the row
  // stays.
  const DeleteCall call = [api = this->api()](QString id) { return api->deleteMemory(id); };
  co_await removeWith(id, call);
}

// ---- rules ----

RulesNotifier::RulesNotifier(Ref& ref) : ListNotifier(ref) { start(); }

QCoro::Task<RulesNotifier::List> RulesNotifier::fetch(std::shared_ptr<SettingsApi> api) {
  co_return co_await api->rules();
}

QCoro::Task<> RulesNotifier::add(QString action, RuleDecision decision) {
  const auto alive = lifetime();
  auto api = this->api();
  const Rule rule = co_await api->addRule(action, decision);
  if (alive) put(rule);
}

QCoro::Task<> RulesNotifier::remove(QString id) {
  const DeleteCall call = [api = this->api()](QString id) { return api->deleteRule(id); };
  co_await removeWith(id, call);
}

// ---- routines ----

RoutinesNotifier::RoutinesNotifier(Ref& ref) : ListNotifier(ref) { start(); }

QCoro::Task<RoutinesNotifier::List> RoutinesNotifier::fetch(std::shared_ptr<SettingsApi> api) {
  co_return co_await api->routines();
}

QCoro::Task<> RoutinesNotifier::add(NewRoutine routine) {
  const auto alive = lifetime();
  auto api = this->api();
  const Routine added = co_await api->addRoutine(std::move(routine));
  if (alive) put(added);
}

QCoro::Task<> RoutinesNotifier::edit(Routine routine, QString name, QString instruction,
                                     QString schedule) {
  const auto alive = lifetime();
  auto api = this->api();
  // Each text is compared with the routine passed in, not with the list's present copy. If only
  // the schedule differs, changes.schedule is set while the name and instruction stay unset.
  RoutineChanges changes;
  if (name != routine.name) changes.name = name;
  if (instruction != routine.instruction) changes.instruction = instruction;
  if (schedule != routine.schedule) changes.schedule = schedule;
  const Routine updated = co_await api->updateRoutine(routine.id, changes);
  if (alive) put(updated);
}

QCoro::Task<> RoutinesNotifier::remove(QString id) {
  const DeleteCall call = [api = this->api()](QString id) { return api->deleteRoutine(id); };
  co_await removeWith(id, call);
}

QCoro::Task<> RoutinesNotifier::setEnabled(Routine routine, bool enabled) {
  const auto alive = lifetime();
  auto api = this->api();
  // Put before the request starts, so the row flips at once; the list's state changes a second
  // time when the answer is in.
  put(routine.copyWith(std::nullopt, enabled));
  const RoutineChanges changes{.enabled = enabled};
  // settle returns the failure as a value, which lets the row be corrected before the exception
  // goes on.
  const auto [updated, failure] = co_await settle(api->updateRoutine(routine.id, changes));
  // On success the service's copy replaces the provisional one; on failure the routine passed in
  // goes back. This has to come before the rethrow, which ends the coroutine.
  if (alive) put(updated ? *updated : routine);
  // Outside the lifetime test, so the caller learns of a failure even when the notifier is gone.
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<bool> RoutinesNotifier::runNow(Routine routine) {
  const auto alive = lifetime();
  auto api = this->api();
  const RoutineRun run = co_await api->runRoutine(routine.id);
  // Without a conversation id there is nothing new to show and the row is left as it is. The
  // caller gets the queued answer either way.
  if (alive && run.conversationId) put(routine.copyWith(run.conversationId));
  co_return run.queued;
}

// ---- passwords ----

PasswordsNotifier::PasswordsNotifier(Ref& ref) : ListNotifier(ref) { start(); }

QCoro::Task<PasswordsNotifier::List> PasswordsNotifier::fetch(std::shared_ptr<SettingsApi> api) {
  co_return co_await api->passwords();
}

QCoro::Task<> PasswordsNotifier::add(QString site, QString username, QString password) {
  const auto alive = lifetime();
  auto api = this->api();
  const auto [added, failure] = co_await settle(api->addPassword(site, username, password));
  // rethrowWithoutSecret never returns, so below this line the call has succeeded and the optional
  // record can be dereferenced.
  if (failure) rethrowWithoutSecret(failure, password);
  if (alive) put(*added);
}

QCoro::Task<> PasswordsNotifier::change(QString id, QString password) {
  const auto alive = lifetime();
  auto api = this->api();
  // Read before the await, while the notifier and its ref_ are sure to exist.
  auto analytics = ref_.read(analyticsProvider);
  const auto [changed, failure] = co_await settle(api->changePassword(id, password));
  if (failure) rethrowWithoutSecret(failure, password);
  if (!alive) co_return;
  put(*changed);
  // The event names the record by its id only; neither the site nor the password goes into it.
  track(*analytics, QStringLiteral("password_changed"), Json{{"password_id", toStd(id)}});
}

QCoro::Task<> PasswordsNotifier::remove(QString id) {
  const DeleteCall call = [api = this->api()](QString id) { return api->deletePassword(id); };
  co_await removeWith(id, call);
}

// ---- saved sign-ins ----

SavedSessionsNotifier::SavedSessionsNotifier(Ref& ref) : ListNotifier(ref) { start(); }

QCoro::Task<SavedSessionsNotifier::List> SavedSessionsNotifier::fetch(
    std::shared_ptr<SettingsApi> api) {
  // Needed here as well as in the callers, because this coroutine writes a member after its own
  // await.
  const auto alive = lifetime();
  SavedSessions reply = co_await api->savedSessions();
  // Set before the items are returned, and so before the list's state changes: a listener woken by
  // the new list already reads the matching flag. Setting the flag notifies nobody by itself.
  if (alive) enabled_ = reply.enabled;
  co_return std::move(reply.items);
}

QCoro::Task<> SavedSessionsNotifier::remove(QString id) {
  const DeleteCall call = [api = this->api()](QString id) { return api->deleteSavedSession(id); };
  co_await removeWith(id, call);
}

#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "core/di/provider.h"
#include "features/auth/domain/app_user.h"
#include "features/settings/domain/memory.h"
#include "features/settings/domain/routine.h"
#include "features/settings/domain/rule.h"
#include "features/settings/domain/saved_password.h"
#include "features/settings/domain/saved_session.h"

class ApiClient;

// The fields of a new routine; a connection id only for one made for a trusted person or place.
struct NewRoutine {
  QString name;
  QString instruction;
  QString schedule;
  std::optional<QString> connectionId;
};

// The fields of a routine to change; only those given are sent.
struct RoutineChanges {
  std::optional<bool> enabled;
  std::optional<QString> name;
  std::optional<QString> instruction;
  std::optional<QString> schedule;

  bool operator==(const RoutineChanges&) const = default;
};

// What a request to run a routine now started.
struct RoutineRun {
  std::optional<QString> conversationId;  // the run's chat, when the service knows it already
  bool queued = true;                     // false: it was still running, nothing new was queued
};

// The saved sign-ins, and whether the service offers them at all.
struct SavedSessions {
  bool enabled = true;
  QList<SavedSession> items;
};

// The one client of the user's settings on the service: memories, rules, routines, site
// passwords and saved sign-ins, and the signed-in account. It keeps no state; every failure of
// the service client reaches the caller unchanged. Only GET and DELETE are retried: a POST or
// PATCH here is not safe to send twice.
class SettingsApi {
 public:
  explicit SettingsApi(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

  QCoro::Task<AppUser> me();

  QCoro::Task<QList<Memory>> memories();
  QCoro::Task<Memory> addMemory(QString text);
  QCoro::Task<Memory> updateMemory(QString id, QString text);
  QCoro::Task<> deleteMemory(QString id);

  QCoro::Task<QList<Rule>> rules();
  QCoro::Task<Rule> addRule(QString action, RuleDecision decision);
  QCoro::Task<> deleteRule(QString id);

  QCoro::Task<QList<Routine>> routines();
  QCoro::Task<Routine> addRoutine(NewRoutine routine);
  QCoro::Task<Routine> updateRoutine(QString id, RoutineChanges changes);
  QCoro::Task<> deleteRoutine(QString id);
  QCoro::Task<RoutineRun> runRoutine(QString id);

  QCoro::Task<QList<SavedPassword>> passwords();
  // The password travels only in the request body; nothing here keeps or logs it.
  QCoro::Task<SavedPassword> addPassword(QString site, QString username, QString password);
  QCoro::Task<SavedPassword> changePassword(QString id, QString password);
  QCoro::Task<> deletePassword(QString id);

  QCoro::Task<SavedSessions> savedSessions();
  QCoro::Task<> deleteSavedSession(QString id);

 private:
  std::shared_ptr<ApiClient> client_;
};

// Built anew for a new service client.
extern const Provider<SettingsApi> settingsApiProvider;

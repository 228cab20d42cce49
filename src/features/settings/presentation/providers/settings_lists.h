#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

#include "core/di/provider_container.h"
#include "features/settings/presentation/providers/list_notifier.h"

class MemoriesNotifier final : public ListNotifier<Memory> {
  Q_OBJECT
 public:
  explicit MemoriesNotifier(Ref& ref);

  // A new memory goes first.
  QCoro::Task<> add(QString text);
  QCoro::Task<> edit(QString id, QString text);
  QCoro::Task<> remove(QString id);

 protected:
  QCoro::Task<List> fetch(std::shared_ptr<SettingsApi> api) override;
};

class RulesNotifier final : public ListNotifier<Rule> {
  Q_OBJECT
 public:
  explicit RulesNotifier(Ref& ref);

  QCoro::Task<> add(QString action, RuleDecision decision);
  QCoro::Task<> remove(QString id);

 protected:
  QCoro::Task<List> fetch(std::shared_ptr<SettingsApi> api) override;
};

class RoutinesNotifier final : public ListNotifier<Routine> {
  Q_OBJECT
 public:
  explicit RoutinesNotifier(Ref& ref);

  QCoro::Task<> add(NewRoutine routine);
  // Sends only the texts that differ from the routine as shown (an empty change when none do).
  QCoro::Task<> edit(Routine routine, QString name, QString instruction, QString schedule);
  QCoro::Task<> remove(QString id);
  // The one change shown before the service answers: a refusal puts the routine back as it was
  // and reaches the caller.
  QCoro::Task<> setEnabled(Routine routine, bool enabled);
  // True when a run was queued, false when the routine was still running.
  QCoro::Task<bool> runNow(Routine routine);

 protected:
  QCoro::Task<List> fetch(std::shared_ptr<SettingsApi> api) override;
};

class PasswordsNotifier final : public ListNotifier<SavedPassword> {
  Q_OBJECT
 public:
  explicit PasswordsNotifier(Ref& ref);

  // The password goes out in the request and nowhere else. A service message that repeats it is
  // replaced before it can reach a toast or a log.
  QCoro::Task<> add(QString site, QString username, QString password);
  QCoro::Task<> change(QString id, QString password);
  QCoro::Task<> remove(QString id);

 protected:
  QCoro::Task<List> fetch(std::shared_ptr<SettingsApi> api) override;
};

class SavedSessionsNotifier final : public ListNotifier<SavedSession> {
  Q_OBJECT
 public:
  explicit SavedSessionsNotifier(Ref& ref);

  // Whether the service offers saved sign-ins at all, as its latest answer said (true before the
  // first).
  bool enabled() const { return enabled_; }

  QCoro::Task<> remove(QString id);

 protected:
  QCoro::Task<List> fetch(std::shared_ptr<SettingsApi> api) override;

 private:
  bool enabled_ = true;
};

extern const NotifierProvider<MemoriesNotifier> memoriesProvider;
extern const NotifierProvider<RulesNotifier> rulesProvider;
extern const NotifierProvider<RoutinesNotifier> routinesProvider;
extern const NotifierProvider<PasswordsNotifier> passwordsProvider;
extern const NotifierProvider<SavedSessionsNotifier> savedSessionsProvider;

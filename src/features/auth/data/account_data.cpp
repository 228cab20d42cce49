/*
 * Runs the registered clean-up steps one after another and remembers the last signed-in user in
 * the preference store, so that a change of user triggers the wipe.
 */
#include "features/auth/data/account_data.h"

#include "core/di/core_providers.h"
#include "core/utils/log.h"

QCoro::Task<> AccountData::forget(QString userId, bool deleted) {
  if (!store_ || !cleanup_) co_return;
  // A copy: a step may run while the features are still registering.
  const auto steps = cleanup_->forgetSteps();
  for (const auto& step : steps) co_await step(store_, userId, deleted);
}

QCoro::Task<> AccountData::forgetFiles(QString userId) {
  if (!cleanup_) co_return;
  const auto steps = cleanup_->filesSteps();
  for (const auto& step : steps) co_await step(userId);
}

QCoro::Task<std::optional<QString>> AccountData::handOver(std::optional<QString> userId) {
  if (!store_) co_return std::nullopt;
  const QString key = QString::fromLatin1(kLastUserKey);
  const std::optional<QString> last = store_->getString(key);
  // With "a" stored and "b" signing in, "b" is stored, a's data is forgotten and "a" is returned.
  // With nobody signed in, the key is removed and "a" is forgotten just the same.
  if (!userId)
    store_->remove(key);
  else if (userId != last)
    store_->setString(key, *userId);
  if (!last || last == userId) co_return std::nullopt;
  co_await forget(*last);
  std::optional<QString> previous = last;
  co_return previous;
}

const Provider<AccountData> accountDataProvider([](Ref& ref) {
  return std::make_shared<AccountData>(ref.tryWatch(sharedPreferencesProvider),
                                       ref.read(accountCleanupProvider));
});

#include "platform/firebase/secret_store.h"

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

#include <memory>

#include "platform/session_bus.h"

namespace {

template <class JobType>
QCoro::Task<std::unique_ptr<JobType>> runJob(std::unique_ptr<JobType> job) {
  job->setAutoDelete(false);
  bool finished = false;
  QObject::connect(job.get(), &QKeychain::Job::finished, job.get(),
                   [&finished] { finished = true; });
  job->start();
  while (!finished) co_await qCoro(job.get(), &QKeychain::Job::finished);
  co_return job;
}

}  // namespace

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(QString key) {
  // Without a session bus no keyring answers, and asking would wait for dbus-launch first.
  if (!sessionBusReachable()) co_return std::nullopt;
  auto job = std::make_unique<QKeychain::ReadPasswordJob>(service_);
  job->setKey(key);
  job = co_await runJob(std::move(job));
  std::optional<QString> value;
  if (job->error() == QKeychain::NoError) value = job->textData();
  co_return value;
}

QCoro::Task<bool> KeychainSecretStore::write(QString key, QString value) {
  if (!sessionBusReachable()) co_return false;
  auto job = std::make_unique<QKeychain::WritePasswordJob>(service_);
  job->setKey(key);
  job->setTextData(value);
  job = co_await runJob(std::move(job));
  co_return job->error() == QKeychain::NoError;
}

QCoro::Task<> KeychainSecretStore::remove(QString key) {
  if (!sessionBusReachable()) co_return;
  auto job = std::make_unique<QKeychain::DeletePasswordJob>(service_);
  job->setKey(key);
  co_await runJob(std::move(job));
}

QCoro::Task<std::optional<QString>> MemorySecretStore::read(QString key) {
  std::optional<QString> value;
  if (available_ && values_.contains(key)) value = values_.value(key);
  co_return value;
}

QCoro::Task<bool> MemorySecretStore::write(QString key, QString value) {
  if (!available_) co_return false;
  values_.insert(key, value);
  co_return true;
}

QCoro::Task<> MemorySecretStore::remove(QString key) {
  values_.remove(key);
  co_return;
}

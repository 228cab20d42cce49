#pragma once

#include <qcoro/qcorotask.h>

#include <QMap>
#include <QString>
#include <optional>

// Where the sign-in keeps what must survive a restart and must never reach a preference, a
// plain file or a log line.
class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // Nothing when no secret is kept under the key, or when the store cannot be reached.
  virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
  // False when this machine offers nowhere to keep it.
  virtual QCoro::Task<bool> write(QString key, QString value) = 0;
  virtual QCoro::Task<> remove(QString key) = 0;
};

// The operating system's keychain (Windows Credential Manager, the Secret Service, …) through
// QtKeychain.
class KeychainSecretStore final : public SecretStore {
 public:
  explicit KeychainSecretStore(QString service = QStringLiteral("Brivo"))
      : service_(std::move(service)) {}

  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<bool> write(QString key, QString value) override;
  QCoro::Task<> remove(QString key) override;

 private:
  QString service_;
};

// Kept in this process only: tests, and machines without a keychain service.
class MemorySecretStore final : public SecretStore {
 public:
  explicit MemorySecretStore(bool available = true) : available_(available) {}

  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<bool> write(QString key, QString value) override;
  QCoro::Task<> remove(QString key) override;

  bool contains(const QString& key) const { return values_.contains(key); }

 private:
  bool available_;
  QMap<QString, QString> values_;
};

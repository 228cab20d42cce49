#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <optional>

#include "core/di/provider.h"
#include "core/utils/lifetime_guard.h"

// One download that any number of views wait for.
class SharedBytes : public QObject {
  Q_OBJECT
 public:
  bool done() const { return bytes_.has_value() || failure_ != nullptr; }
  const std::optional<QByteArray>& bytes() const { return bytes_; }
  void resolve(QByteArray bytes);
  void fail(std::exception_ptr failure);
  // The bytes once the download ends; its failure is thrown to every waiter.
  QCoro::Task<QByteArray> wait();

 signals:
  void settled();

 private:
  std::optional<QByteArray> bytes_;
  std::exception_ptr failure_;
};

// The bytes of stored files in memory, by media id, the least recently used dropped past
// kCapacity. Views asking for the same id share one download.
class MediaBytesCache {
 public:
  using Fetch = std::function<QCoro::Task<QByteArray>(QString id)>;
  static constexpr int kCapacity = 32;

  explicit MediaBytesCache(Fetch fetch) : fetch_(std::move(fetch)) {}

  QCoro::Task<QByteArray> get(QString id);
  // The bytes of a file we just uploaded, so it shows without a download.
  void put(const QString& id, QByteArray bytes);
  // The bytes when they have arrived; the order is left alone.
  std::optional<QByteArray> peek(const QString& id) const;
  // The ids held, oldest first.
  QStringList ids() const;

 private:
  using Entry = std::pair<QString, std::shared_ptr<SharedBytes>>;
  std::list<Entry>::iterator find(const QString& id);
  void trim();
  QCoro::Task<> download(QString id, std::shared_ptr<SharedBytes> entry);

  Fetch fetch_;
  std::list<Entry> entries_;  // oldest first
  LifetimeGuard lifetime_;
};

// One cache per signed-in user, over the media API.
extern const Provider<MediaBytesCache> mediaCacheProvider;

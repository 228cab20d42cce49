#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>
#include <map>
#include <memory>
#include <optional>

#include "core/di/provider_container.h"

// Names the browser frame store of one user.
class BrivoFrameCacheManager {
 public:
  // "brivo_frames_" and the first 16 hexadecimal characters of the SHA-256 of the id;
  // "brivo_frames_signed_out" without one.
  static QString keyFor(const std::optional<QString>& userId);
};

// One user's cache of browser frames: a folder of files under the cache root.
class FrameStore {
 public:
  explicit FrameStore(QString folder) : folder_(std::move(folder)) {}
  const QString& folder() const { return folder_; }
  // Deletes every cached file; true when none is left.
  bool emptyCache();
  void dispose() { disposed_ = true; }
  bool disposed() const { return disposed_; }

 private:
  QString folder_;
  bool disposed_ = false;
};

// Completes once; any number of waiters.
class Completion : public QObject {
  Q_OBJECT
 public:
  bool done() const { return done_; }
  void complete() {
    done_ = true;
    emit completed();
  }
  QCoro::Task<> wait();

 signals:
  void completed();

 private:
  bool done_ = false;
};

// The registry of open frame stores, one per key.
class FrameStores {
 public:
  explicit FrameStores(QString root) : root_(std::move(root)) {}

  // The store of a key, opened on first use.
  std::shared_ptr<FrameStore> open(const QString& key);
  // Takes the key's store out of the registry and deletes its files, after any emptying of the
  // same key already under way; completes when the files are gone and never fails.
  QCoro::Task<> empty(QString key);

  const QString& root() const { return root_; }
  // The user's cache folder for browser frames.
  static QString defaultRoot();

 private:
  QString root_;
  std::map<QString, std::shared_ptr<FrameStore>> open_;
  std::map<QString, std::shared_ptr<Completion>> emptying_;
};

extern const Provider<FrameStores> frameStoresProvider;

class AccountCleanup;
class ProviderContainer;

// Has the wipe of a leaving user empty the user's frame store (frameStoresProvider of the
// container), after the preference wipe.
void registerFrameStoreCleanup(AccountCleanup& cleanup, ProviderContainer& container);

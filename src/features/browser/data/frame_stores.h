#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>

#include "core/di/provider_container.h"
#include "features/browser/data/frame_cache_manager.h"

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

// The registry of open frame stores, one per store key, with the emptying of each key chained so
// that two never overlap.
class FrameStores {
 public:
  using Builder = std::function<std::shared_ptr<BrivoFrameCacheManager>(
      const QString& key, std::shared_ptr<FrameFileService> files)>;

  explicit FrameStores(Builder builder) : builder_(std::move(builder)) {}
  // Stores in folders under root, on the system clock.
  explicit FrameStores(QString root);

  // A new store of the key with this file service, recorded as the key's open store.
  std::shared_ptr<BrivoFrameCacheManager> open(const QString& key,
                                               std::shared_ptr<FrameFileService> files);
  // Takes the key's store out of the registry and deletes its files, after any emptying of the
  // same key already under way; a second call while one runs joins it. Never fails.
  QCoro::Task<> empty(QString key);

  // The user's cache folder for browser frames.
  static QString defaultRoot();

 private:
  Builder builder_;
  std::map<QString, std::shared_ptr<BrivoFrameCacheManager>> open_;
  std::map<QString, std::shared_ptr<Completion>> clearing_;
};

// Builds a key's store: its folder under the app's cache location.
extern const Provider<FrameStores::Builder> frameCacheBuilderProvider;
extern const Provider<FrameStores> frameStoresProvider;

class AccountCleanup;
class ProviderContainer;

// Has the wipe of a leaving user empty the user's frame store (frameStoresProvider of the
// container), after the preference wipe.
void registerFrameStoreCleanup(AccountCleanup& cleanup, ProviderContainer& container);

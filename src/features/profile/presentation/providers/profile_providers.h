#pragma once

#include <qcoro/qcorotask.h>

#include <QSet>
#include <QString>
#include <functional>
#include <memory>

#include "core/di/async_value.h"
#include "core/di/provider_container.h"
#include "features/profile/data/profile_api.h"
#include "features/profile/domain/profile.h"

// One of the two records of what the assistant knows (the profile, the world), for the signed-in
// user: loaded when first watched, anew for another user or service client, and dropped when
// nothing watches it. A silent reload never shows loading, and a failed one over a record already
// held keeps it.
template <class T>
class KnowYouNotifier : public AsyncNotifier<T> {
 public:
  using Fetch = std::function<QCoro::Task<T>(std::shared_ptr<ProfileApi>)>;

  KnowYouNotifier(Ref& ref, Fetch fetch);

  // Never fails.
  QCoro::Task<> refresh();

 private:
  Ref& ref_;
  Fetch fetch_;
  quint64 reloads_ = 0;
};

class ProfileNotifier final : public KnowYouNotifier<Profile> {
  Q_OBJECT
 public:
  explicit ProfileNotifier(Ref& ref);
};

class WorldNotifier final : public KnowYouNotifier<World> {
  Q_OBJECT
 public:
  explicit WorldNotifier(Ref& ref);
};

extern const NotifierProvider<ProfileNotifier> profileProvider;
extern const NotifierProvider<WorldNotifier> worldProvider;

// The memories the user marked as right during this run, for the signed-in user only; nothing is
// sent to the service and nothing is stored.
class ConfirmedMemoriesNotifier final : public Notifier<QSet<QString>> {
  Q_OBJECT
 public:
  explicit ConfirmedMemoriesNotifier(Ref& ref);
  void confirm(const QString& memoryId);
};

extern const NotifierProvider<ConfirmedMemoriesNotifier> confirmedMemoriesProvider;

// Brings the profile and the world up to date after the user taught or corrected something: the
// world is fetched again (at once while watched, else when next watched), then the profile
// reloads silently.
QCoro::Task<> refreshKnowYou(ProviderContainer& container);

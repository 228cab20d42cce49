#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "core/di/provider.h"

class PreferenceStore;

// What the features do when a user leaves this device. Each feature registers its own steps at
// start-up and the account feature runs them, so that it needs to know none of the others.
class AccountCleanup {
 public:
  // Runs before the identity sign-out, while the session still holds (the push sign-out).
  using SignOutStep = std::function<QCoro::Task<>()>;
  // Forgets what a feature keeps of the user in the preference store (caches it keeps for every
  // user of the device go too); `deleted` when the account itself was deleted.
  using ForgetStep = std::function<QCoro::Task<>(std::shared_ptr<PreferenceStore> store,
                                                 QString userId, bool deleted)>;
  // Empties what a feature keeps of the user in files; runs after the preference wipe.
  using FilesStep = std::function<QCoro::Task<>(QString userId)>;

  struct Named {
    QString name;  // says whose step failed in the log
    SignOutStep step;
  };

  void onSignOut(QString name, SignOutStep step) {
    signOut_.push_back({std::move(name), std::move(step)});
  }
  void onForget(ForgetStep step) { forget_.push_back(std::move(step)); }
  void onForgetFiles(FilesStep step) { files_.push_back(std::move(step)); }

  // In the order they were registered.
  const std::vector<Named>& signOutSteps() const { return signOut_; }
  const std::vector<ForgetStep>& forgetSteps() const { return forget_; }
  const std::vector<FilesStep>& filesSteps() const { return files_; }

 private:
  std::vector<Named> signOut_;
  std::vector<ForgetStep> forget_;
  std::vector<FilesStep> files_;
};

// Filled by the features at start-up.
extern const Provider<AccountCleanup> accountCleanupProvider;

#pragma once

#include "core/di/provider_container.h"
#include "features/apps/presentation/providers/apps_gateway.h"

// The in-chat sign-in's view of the account: the browser apps' table, the phone ending of the
// account record and the saved sign-ins, each as the service last said. It tells its reader
// whenever the saved sign-ins or the account record change, so a check that had to wait for
// either runs again.
class SavedSignInSource final : public BrowserSignInSource {
  Q_OBJECT
 public:
  explicit SavedSignInSource(Ref& ref);

  QList<BrowserApp> browserApps() const override;
  std::optional<QString> phoneEnding() const override;
  std::optional<QList<SavedSignIn>> savedSignIns() const override;
  void refreshSavedSignIns() override;

 private:
  Ref& ref_;
};

// Start-up's binding of browserSignInSourceProvider.
Binding savedSignInSourceBinding();

#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "core/di/provider.h"
#include "features/apps/domain/browser_app.h"
#include "features/apps/domain/connected_apps.h"

// What the in-chat sign-in needs of the apps and the account: the browser apps the assistant can
// sign in to, the account's known phone ending and the user's saved sign-ins. The default knows
// no browser app, no phone ending and no saved sign-ins, so no sheet opens early; start-up binds
// the settings feature's one over the browser apps' table.
class BrowserSignInSource : public QObject {
  Q_OBJECT
 public:
  ~BrowserSignInSource() override = default;
  virtual QList<BrowserApp> browserApps() const { return {}; }
  // None while the account record loads; an empty text when it has no phone ending.
  virtual std::optional<QString> phoneEnding() const { return QString(); }
  // None when the saved sign-ins are not known (or the service is off).
  virtual std::optional<QList<SavedSignIn>> savedSignIns() const { return std::nullopt; }
  virtual void refreshSavedSignIns() {}

 signals:
  // The saved sign-ins or the account record changed.
  void changed();
};

extern const Provider<BrowserSignInSource> browserSignInSourceProvider;

#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "core/di/provider.h"
#include "features/apps/domain/connected_apps.h"

class LinkContext;

// What a thread needs of the connected apps: the user's apps and linked accounts, and the consent
// flow that connects one. The default knows no apps, opens the consent link outside through
// openExternalUrl and reports the app not connected; the apps feature binds the real one.
class AppsGateway {
 public:
  virtual ~AppsGateway() = default;

  // The loaded apps; none while they load.
  virtual std::optional<QList<ConnectedApp>> apps() const { return std::nullopt; }
  // Opens the consent page (web links only) and says how the connect ended. Throws on failure.
  virtual QCoro::Task<ConnectResult> openConsent(std::shared_ptr<LinkContext> context, QString link,
                                                 std::optional<QString> slug, AppEntry entry);
  // Reloads the linked accounts, keeping the last ones when that fails; none when none loaded.
  virtual QCoro::Task<std::optional<QList<Account>>> refreshAccounts();
  // Offers to read bank alerts too, after Gmail is connected.
  virtual QCoro::Task<> offerBankAlerts(std::shared_ptr<LinkContext> context);
};

extern const Provider<AppsGateway> appsGatewayProvider;

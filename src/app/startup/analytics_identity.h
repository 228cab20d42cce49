#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>
#include <optional>
#include <vector>

#include "core/di/provider_container.h"
#include "core/utils/json_types.h"
#include "features/auth/domain/auth_session.h"

// The person properties describing what the signed-in user has connected, or none while nobody
// is signed in. Features that are not part of the application yet leave their keys out.
extern const Provider<std::optional<Json>> connectedProfileProvider;

// Keeps product analytics bound to the signed-in user: identifies a user who signs in (or is
// signed in at start), and reports sign-in and sign-out.
class AnalyticsIdentity : public QObject {
  Q_OBJECT
 public:
  AnalyticsIdentity(ProviderContainer& container, QObject* parent = nullptr);

 private:
  QCoro::Task<> sync(std::optional<AuthSession> session);

  ProviderContainer& container_;
  std::optional<QString> remembered_;
  Subscription session_;
};

// Keeps the analytics person properties in line with connectedProfileProvider, sending a set
// only when it differs from the last one sent.
class AnalyticsProfile : public QObject {
  Q_OBJECT
 public:
  AnalyticsProfile(ProviderContainer& container, QObject* parent = nullptr);

 private:
  void handle(const std::optional<Json>& profile);

  ProviderContainer& container_;
  std::optional<std::pair<std::optional<QString>, Json>> lastSent_;
  Subscription profile_;
};

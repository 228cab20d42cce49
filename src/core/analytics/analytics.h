#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <optional>

#include "core/di/provider_container.h"
#include "core/utils/json_types.h"

// Product analytics. Properties are JSON objects (anything else counts as none). Nothing here
// throws toward the caller: analytics must never break a feature.
class Analytics {
 public:
  virtual ~Analytics() = default;

  virtual void capture(const QString& event, const Json& properties = Json::object()) = 0;
  // Ties the identity to the signed-in user.
  virtual void identify(const QString& userId, const Json& setOnce = Json::object(),
                        const Json& set = Json::object()) = 0;
  virtual void setPersonProperties(const Json& properties) = 0;
  // Forgets the user on sign-out; completes once the events queued so far had their try.
  virtual QCoro::Task<> reset() = 0;

  // Push messages never reach this platform; these exist for the push controller's sake.
  virtual void forgetPushToken() = 0;
  virtual void setPushToken(const QString& token) = 0;
  virtual void capturePushOpened(const std::optional<QString>& title,
                                 const std::optional<QString>& body, const Json& data) = 0;
};

// Analytics switched off: the default, and what a failed start gives.
class NoAnalytics final : public Analytics {
 public:
  void capture(const QString&, const Json& = Json::object()) override {}
  void identify(const QString&, const Json& = Json::object(),
                const Json& = Json::object()) override {}
  void setPersonProperties(const Json&) override {}
  QCoro::Task<> reset() override { co_return; }
  void forgetPushToken() override {}
  void setPushToken(const QString&) override {}
  void capturePushOpened(const std::optional<QString>&, const std::optional<QString>&,
                         const Json&) override {}
};

// The application's analytics; start-up binds what startAnalytics returned.
extern const Provider<Analytics> analyticsProvider;

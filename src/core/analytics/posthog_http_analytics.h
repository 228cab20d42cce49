#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <chrono>
#include <deque>
#include <memory>

#include "core/analytics/analytics.h"
#include "core/analytics/analytics_config.h"
#include "core/errors/uncaught_errors.h"
#include "core/utils/clock.h"
#include "core/utils/lifetime_guard.h"
#include "core/utils/preference_store.h"

// PostHog's batch capture over a client of our own: events wait in memory, go out in batches,
// and come back for a later try when the endpoint fails.
class PostHogHttpAnalytics final : public Analytics {
 public:
  static constexpr int kBatchSize = 20;
  // An unreachable endpoint must not grow memory without bound.
  static constexpr std::size_t kQueueLimit = 500;
  static constexpr auto kFlushInterval = std::chrono::seconds(10);
  // A batch with no answer by then counts as not delivered and is kept for the next flush.
  static constexpr auto kSendTimeout = std::chrono::seconds(30);
  static constexpr auto kAnonymousIdKey = "posthog_http.anonymous_id";
  static constexpr auto kDistinctIdKey = "posthog_http.distinct_id";

  // Sends over the application's HTTP client, which it keeps for as long as it lives.
  PostHogHttpAnalytics(AnalyticsConfig config, Json baseProperties,
                       std::shared_ptr<PreferenceStore> preferences,
                       std::shared_ptr<QNetworkAccessManager> http, std::shared_ptr<Clock> clock);
  ~PostHogHttpAnalytics() override;
  PostHogHttpAnalytics(const PostHogHttpAnalytics&) = delete;
  PostHogHttpAnalytics& operator=(const PostHogHttpAnalytics&) = delete;

  void capture(const QString& event, const Json& properties = Json::object()) override;
  void identify(const QString& userId, const Json& setOnce = Json::object(),
                const Json& set = Json::object()) override;
  void setPersonProperties(const Json& properties) override;
  QCoro::Task<> reset() override;
  void forgetPushToken() override {}
  void setPushToken(const QString&) override {}
  void capturePushOpened(const std::optional<QString>&, const std::optional<QString>&,
                         const Json&) override {}

  // Queues "$exception" for an error nothing caught.
  void captureUncaught(const UncaughtError& uncaught);
  void captureScreen(const QString& screenName);

  // Sends what is queued. While a send is in flight, a flush joins it instead of starting another.
  QCoro::Task<> flush();

  QString anonymousId() const { return anonymousId_; }
  QString distinctId() const { return distinctId_; }
  const std::deque<Json>& queued() const { return queue_; }
  bool sending() const { return flight_ != nullptr; }

 private:
  class Flight;
  void enqueue(const QString& event, const Json& properties);
  void putBack(std::deque<Json> batch);
  QCoro::Task<> send(std::shared_ptr<Flight> flight);
  QString makeAnonymousId();

  AnalyticsConfig config_;
  Json base_;
  std::shared_ptr<PreferenceStore> preferences_;
  std::shared_ptr<QNetworkAccessManager> http_;
  std::shared_ptr<Clock> clock_;
  QString anonymousId_;
  QString distinctId_;
  std::deque<Json> queue_;
  std::shared_ptr<Flight> flight_;
  TimerHandle timer_;
  LifetimeGuard lifetime_;  // last: it ends before the other members go
};

/*
 * Queues events in memory and posts them in batches when enough have gathered, when the repeating
 * timer fires or when a caller flushes. flush() lets one send run at a time through a shared
 * Flight; send() takes the whole queue, posts it and puts the batch back when a later try may
 * help. Both ids are kept in the preference store, so they outlast a restart. Coroutines that use
 * members after a wait take a lifetime token first and check it before they go on.
 */
#include "core/analytics/posthog_http_analytics.h"

#include <qcoro/qcorosignal.h>

#include <QUuid>

#include "core/analytics/outside_post.h"
#include "core/analytics/posthog_payloads.h"
#include "core/errors/app_exception.h"
#include "core/errors/detach.h"
#include "core/errors/error_text.h"
#include "core/utils/log.h"

// One send in progress, which any number of flushes wait on.
class PostHogHttpAnalytics::Flight : public QObject {
  Q_OBJECT
 public:
  bool finished = false;
  // The flag is set before the signal because waiters test it again when they wake, and a flush
  // that looks later must not wait for a signal already gone.
  void finish() {
    finished = true;
    emit done();
  }
 signals:
  void done();
};

PostHogHttpAnalytics::PostHogHttpAnalytics(AnalyticsConfig config, Json baseProperties,
                                           std::shared_ptr<PreferenceStore> preferences,
                                           std::shared_ptr<QNetworkAccessManager> http,
                                           std::shared_ptr<Clock> clock)
    : config_(std::move(config)),
      base_(std::move(baseProperties)),
      preferences_(std::move(preferences)),
      http_(std::move(http)),
      clock_(clock ? std::move(clock) : std::make_shared<SystemClock>()) {
  if (!http_) throw std::invalid_argument("analytics needs the application's HTTP client");
  const auto storedAnonymous = preferences_->getString(QString::fromLatin1(kAnonymousIdKey));
  anonymousId_ =
      storedAnonymous && !storedAnonymous->isEmpty() ? *storedAnonymous : makeAnonymousId();
  // Read after the anonymous id is settled, since a user who was never identified goes by that id.
  const auto storedDistinct = preferences_->getString(QString::fromLatin1(kDistinctIdKey));
  distinctId_ = storedDistinct && !storedDistinct->isEmpty() ? *storedDistinct : anonymousId_;
  timer_ = clock_->repeating(kFlushInterval, [this] { detach(flush(), "analytics flush"); });
}

PostHogHttpAnalytics::~PostHogHttpAnalytics() = default;

QString PostHogHttpAnalytics::makeAnonymousId() {
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  preferences_->setString(QString::fromLatin1(kAnonymousIdKey), id);
  return id;
}

void PostHogHttpAnalytics::enqueue(const QString& event, const Json& properties) {
  // The event is built now, so it keeps the time and user id of the capture even if it is sent
  // much later or after identify().
  queue_.push_back(posthog::event(event, distinctId_, clock_->now(), base_, properties));
  if (queue_.size() > kQueueLimit) queue_.pop_front();
  if (queue_.size() >= static_cast<std::size_t>(kBatchSize)) detach(flush(), "analytics flush");
}

void PostHogHttpAnalytics::putBack(std::deque<Json> batch) {
  // The failed batch is older than anything queued meanwhile, so it goes in front.
  queue_.insert(queue_.begin(), std::make_move_iterator(batch.begin()),
                std::make_move_iterator(batch.end()));
  while (queue_.size() > kQueueLimit) queue_.pop_front();
}

void PostHogHttpAnalytics::capture(const QString& event, const Json& properties) {
  enqueue(event, properties);
}

void PostHogHttpAnalytics::identify(const QString& userId, const Json& setOnce, const Json& set) {
  // Switched before the event is queued, so "$identify" goes out under the new id and carries the
  // anonymous one in its properties, which ties the two together.
  distinctId_ = userId;
  preferences_->setString(QString::fromLatin1(kDistinctIdKey), userId);
  enqueue(QStringLiteral("$identify"), posthog::identifyProperties(anonymousId_, setOnce, set));
}

void PostHogHttpAnalytics::setPersonProperties(const Json& properties) {
  enqueue(QStringLiteral("$set"), posthog::setProperties(properties));
}

void PostHogHttpAnalytics::captureUncaught(const UncaughtError& uncaught) {
  enqueue(QStringLiteral("$exception"),
          posthog::exceptionProperties(uncaught.typeName(), uncaught.text(), uncaught.stackTrace));
}

void PostHogHttpAnalytics::captureScreen(const QString& screenName) {
  enqueue(QStringLiteral("$screen"), posthog::screenProperties(screenName));
}

// Queued events already hold their old ids, so any that the flush leaves behind are still sent
// under the previous user.
QCoro::Task<> PostHogHttpAnalytics::reset() {
  const auto alive = lifetime_.token();
  co_await flush();
  if (!alive) co_return;
  anonymousId_ = makeAnonymousId();
  distinctId_ = anonymousId_;
  // Removed rather than overwritten: the next start finds none and falls back to the new anonymous
  // id.
  preferences_->remove(QString::fromLatin1(kDistinctIdKey));
}

QCoro::Task<> PostHogHttpAnalytics::flush() {
  // The local pointer keeps the flight alive for this wait even after send() clears the member or
  // the client is destroyed.
  std::shared_ptr<Flight> flight = flight_;
  if (!flight) {
    flight = std::make_shared<Flight>();
    // Stored before send() starts, because with an empty queue send() clears it at once. Stored
    // afterwards, a finished flight would stay here and later flushes would join it and send
    // nothing.
    flight_ = flight;
    detach(send(flight), "analytics send");  // it may already be over when this returns
  }
  while (!flight->finished) co_await qCoro(flight.get(), &Flight::done);
}

QCoro::Task<> PostHogHttpAnalytics::send(std::shared_ptr<Flight> flight) {
  const auto alive = lifetime_.token();
  if (queue_.empty()) {
    flight_.reset();
    flight->finish();
    co_return;
  }
  std::deque<Json> batch;
  // The swap leaves an empty queue for events captured while the post is under way.
  batch.swap(queue_);
  const Json payload = posthog::batch(config_.projectKey, batch);
  // Invalid UTF-8 is replaced instead of throwing; an exception here would leave the flight
  // unfinished and its waiters stuck.
  const QByteArray body =
      QByteArray::fromStdString(payload.dump(-1, ' ', false, Json::error_handler_t::replace));
  const QUrl url(config_.host + QStringLiteral("/batch/"));

  bool keep = false;
  std::optional<QString> failure;
  try {
    const OutsideReply reply = co_await postJsonOutside(*http_, clock_, url, body, kSendTimeout);
    // The ingestion endpoint's own trouble is worth another try; a refusal of the batch is not.
    keep = reply.status >= 500;
  } catch (const NetworkException& e) {
    keep = true;
    failure = e.cause();
  } catch (const std::exception& e) {
    keep = true;
    failure = errorText(e);
  }
  // The client is gone, so only the flight, which this frame shares, may be touched. Waiters are
  // still released.
  if (!alive) {
    flight->finish();
    co_return;
  }
  if (failure) logLine(QStringLiteral("[analytics] batch not sent, kept for later: ") + *failure);
  // Put back before the flight ends, so a flush that starts next finds these events in the queue.
  if (keep) putBack(std::move(batch));
  flight_.reset();
  flight->finish();
}

#include "posthog_http_analytics.moc"

#pragma once

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "core/auth/session_rejection.h"
#include "core/network/api_client.h"
#include "core/network/sse_parser.h"
#include "core/utils/one_shot.h"
#include "features/events/domain/app_event.h"

class QNetworkReply;

// The live stream's state as the rest of the application sees it.
enum class EventsStatus { connecting, connected, reconnecting, stopped };

QString eventsStatusName(EventsStatus status);  // "EventsStatus.connected"

// The one server-sent-events connection to the service: resumes from the last sequence number it
// saw, reconnects with a back-off after every break, refreshes the token after a 401 and stops
// for good when the service refuses the session. Keep it in a shared_ptr: a running loop holds
// it until the loop has seen stop().
class EventsConnection : public std::enable_shared_from_this<EventsConnection> {
 public:
  using OnEvent = std::function<void(const AppEvent&)>;
  using OnReady = std::function<void(bool resumed, bool resync)>;
  using OnStatus = std::function<void(EventsStatus)>;
  // Uniform in [0, 1); the back-off's jitter.
  using Random = std::function<double()>;

  static constexpr std::chrono::milliseconds kIdleLimit = std::chrono::seconds(45);
  static constexpr std::chrono::milliseconds kHeadLimit = std::chrono::seconds(20);
  // After a connection that had been accepted, the next try waits only this long.
  static constexpr std::chrono::milliseconds kPauseAfterAccepted = std::chrono::seconds(1);
  static constexpr std::chrono::milliseconds kBackoffCeiling = std::chrono::seconds(30);
  // On return to the foreground a token this close to expiry is refreshed before reconnecting.
  static constexpr std::chrono::milliseconds kResumeRefreshWindow = std::chrono::seconds(300);
  static constexpr std::chrono::milliseconds kResumeRefreshWait = std::chrono::seconds(20);
  // A refusal's body is read only for its error code.
  static constexpr qsizetype kMaxErrorBody = 64 * 1024;

  EventsConnection(std::shared_ptr<ApiClient> api, OnEvent onEvent, OnReady onReady,
                   OnStatus onStatus, Random random = {});
  virtual ~EventsConnection();
  EventsConnection(const EventsConnection&) = delete;
  EventsConnection& operator=(const EventsConnection&) = delete;

  void start();
  void stop();
  // Ends the current connection or pause and tries again at once, with the failure count at 0.
  virtual void reconnectNow();
  // The application is back in front: refreshes a token about to expire, then reconnects.
  QCoro::Task<> resume();

  EventsStatus status() const { return status_; }
  bool isRunning() const { return running_; }
  std::optional<qint64> lastSeq() const { return lastSeq_; }
  int failureCount() const { return failures_; }
  std::optional<SessionRejection> rejection() const { return rejection_; }

  // The pause after `failures` failed attempts in a row (at least 1), for a random r in [0, 1).
  static std::chrono::milliseconds backoff(int failures, double r);

 private:
  QCoro::Task<> loop(quint64 generation);
  QCoro::Task<bool> connectOnce(quint64 generation);
  QCoro::Task<> readEvents(QNetworkReply* reply, quint64 generation);
  QCoro::Task<> sleep(std::chrono::milliseconds duration);
  void handle(const SseFrame& frame);
  void reject(SessionRejection rejection);
  void hangUp();
  void wakeUp();
  void setStatus(EventsStatus status);
  bool isCurrent(quint64 generation) const { return running_ && generation == generation_; }

  std::shared_ptr<ApiClient> api_;
  OnEvent onEvent_;
  OnReady onReady_;
  OnStatus onStatus_;
  Random random_;

  std::optional<qint64> lastSeq_;
  bool running_ = false;
  quint64 generation_ = 0;
  quint64 resumeEpoch_ = 0;
  int failures_ = 0;
  bool reconnectRequested_ = false;
  bool everConnected_ = false;
  bool refreshTokenNext_ = false;
  bool last401_ = false;
  bool thisConnectionResumes_ = false;
  std::optional<SessionRejection> rejection_;
  QPointer<QNetworkReply> reply_;
  std::shared_ptr<OneShot> end_;
  std::shared_ptr<OneShot> wake_;
  EventsStatus status_ = EventsStatus::stopped;
};

/*
 * Keeps one event stream open for as long as the connection is running. start() launches a
 * detached loop, which calls connectOnce() for each attempt and sleeps between attempts; an
 * accepted answer passes to readEvents(), whose frames go through handle() to the owner's
 * callbacks. Every start takes a new generation number, and the coroutines compare it after their
 * waits, so a superseded loop leaves the shared state alone. stop() and reconnectNow() act from
 * outside by completing the one-shots in end_ and wake_ and aborting reply_. lastSeq_ outlives
 * each connection and tells the next one where to continue.
 */
#include "features/events/data/events_connection.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>

#include "core/auth/token_expiry.h"
#include "core/errors/detach.h"
#include "core/errors/error_text.h"
#include "core/network/reply_wait.h"
#include "core/network/url_policy.h"
#include "core/utils/json.h"
#include "core/utils/log.h"

namespace {

constexpr auto kEventsPath = "/v1/events";

// Why an attempt failed before the service answered.
class AttemptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

QString rejectionName(SessionRejection rejection) {
  switch (rejection) {
    case SessionRejection::unauthorized:
      return QStringLiteral("SessionRejection.unauthorized");
    case SessionRejection::waitlisted:
      return QStringLiteral("SessionRejection.waitlisted");
    case SessionRejection::disabled:
      return QStringLiteral("SessionRejection.disabled");
  }
  return {};
}

// The service's error code in a refusal body, or nothing.
std::optional<QString> errorCode(const QByteArray& body) {
  // A body such as {"error":{"code":"waitlisted"}} gives "waitlisted". Any other shape, including
  // text that is not JSON, gives nothing, and the caller then treats the refusal as an ordinary
  // failure.
  const Json parsed = parseJsonOrNull(body).value_or(Json());
  if (!parsed.is_object()) return std::nullopt;
  const auto error = parsed.find("error");
  if (error == parsed.end() || !error->is_object()) return std::nullopt;
  const auto code = error->find("code");
  if (code == error->end() || !code->is_string()) return std::nullopt;
  return toQString(code->get<std::string>());
}

// Runs a forced token refresh to its end, whoever still waits for it.
QCoro::Task<> refreshToken(std::shared_ptr<ApiClient> api, std::shared_ptr<OneShot> done) {
  // Both pointers are taken by value because this coroutine may outlast the resume() that began
  // it. If the refresh throws, done is not completed here and the caller's time limit ends the
  // wait.
  co_await api->token(true);
  done->complete();
}

}  // namespace

QString eventsStatusName(EventsStatus status) {
  switch (status) {
    case EventsStatus::connecting:
      return QStringLiteral("EventsStatus.connecting");
    case EventsStatus::connected:
      return QStringLiteral("EventsStatus.connected");
    case EventsStatus::reconnecting:
      return QStringLiteral("EventsStatus.reconnecting");
    case EventsStatus::stopped:
      return QStringLiteral("EventsStatus.stopped");
  }
  return {};
}

// Without a random source the jitter comes from Qt's global generator; passing one in makes the
// pauses predictable.
EventsConnection::EventsConnection(std::shared_ptr<ApiClient> api, OnEvent onEvent, OnReady onReady,
                                   OnStatus onStatus, Random random)
    : api_(std::move(api)),
      onEvent_(std::move(onEvent)),
      onReady_(std::move(onReady)),
      onStatus_(std::move(onStatus)),
      random_(random ? std::move(random)
                     : Random([] { return QRandomGenerator::global()->generateDouble(); })) {}

EventsConnection::~EventsConnection() {
  running_ = false;
  hangUp();
  wakeUp();
}

std::chrono::milliseconds EventsConnection::backoff(int failures, double r) {
  using namespace std::chrono_literals;
  // The base doubles from 1 s: failure 1 gives 1 s, failure 4 gives 8 s, and failure 6 would give
  // 32 s but is capped at 30 s. Clamping the exponent keeps the shift in range for any count, zero
  // included.
  const int exponent = std::clamp(failures - 1, 0, 10);
  const auto base =
      std::min<std::chrono::milliseconds>(1000ms * (qint64(1) << exponent), kBackoffCeiling);
  // Jitter is added after the cap, so a pause can approach 39 s. With 4 failures and r = 0.5 it is
  // 8000 + 1200 = 9200 ms.
  return base + std::chrono::milliseconds(std::llround(double(base.count()) * r * 0.3));
}

void EventsConnection::start() {
  if (running_) return;
  running_ = true;
  // An earlier loop may still be suspended after a quick stop() and start(). The new number makes
  // isCurrent() false for it, so two loops never both carry on.
  detach(loop(++generation_), "events loop");
}

void EventsConnection::stop() {
  // Makes a resume() that is still waiting for its token give up, or it would start the stream
  // again after this stop.
  ++resumeEpoch_;
  running_ = false;
  hangUp();
  reply_ = nullptr;
  wakeUp();
  setStatus(EventsStatus::stopped);
}

void EventsConnection::reconnectNow() {
  if (!running_) return;
  failures_ = 0;
  // The attempt may be at a point where there is neither a reply nor a pause to end, such as
  // waiting for the auth headers. The flag lets the loop skip its next pause in that case.
  reconnectRequested_ = true;
  hangUp();
  wakeUp();
}

QCoro::Task<> EventsConnection::resume() {
  // Holds the object alive across the waits below, even if its owner lets go meanwhile.
  auto self = weak_from_this().lock();
  if (rejection_) co_return;
  const quint64 epoch = ++resumeEpoch_;
  auto api = api_;
  const std::optional<QString> token = co_await api->token();
  if (token) {
    const auto expiry = tokenExpiry(*token);
    // With 4 minutes left, 240000 ms is under the 300000 ms window and the token is refreshed;
    // with 6 minutes left it is not. An expired token gives a negative difference and is refreshed
    // too.
    if (expiry && api->clock().now().msecsTo(*expiry) < kResumeRefreshWindow.count()) {
      auto done = std::make_shared<OneShot>();
      detach(refreshToken(api, done), "events token refresh");
      // The refresh and this timer complete the same one-shot, so the wait lasts 20 s at most. A
      // slower refresh continues in the background while the stream reconnects.
      auto limit = api->clock().singleShot(kResumeRefreshWait, [done] { done->complete(); });
      co_await done->wait();
    }
  }
  // A later resume() or a stop() during the waits has changed the epoch, and the newer call
  // decides.
  if (epoch != resumeEpoch_ || rejection_) co_return;
  if (running_) {
    reconnectNow();
  } else {
    failures_ = 0;
    start();
  }
}

QCoro::Task<> EventsConnection::loop(quint64 generation) {
  auto self = weak_from_this().lock();
  while (isCurrent(generation)) {
    setStatus(everConnected_ ? EventsStatus::reconnecting : EventsStatus::connecting);
    reconnectRequested_ = false;
    bool accepted = false;
    try {
      accepted = co_await connectOnce(generation);
    } catch (const std::exception& e) {
      // An attempt that throws leaves accepted false and counts as a failure. Errors from a
      // superseded loop are not logged.
      if (isCurrent(generation))
        logLine(QStringLiteral("[events] connection error: ") + errorText(e));
    }
    // Checked before failures_ and the status are touched, because they may already belong to a
    // newer loop.
    if (!isCurrent(generation)) break;
    failures_ = accepted ? 0 : failures_ + 1;
    setStatus(EventsStatus::reconnecting);
    if (reconnectRequested_) continue;
    co_await sleep(accepted ? kPauseAfterAccepted : backoff(failures_, random_()));
  }
}

QCoro::Task<> EventsConnection::sleep(std::chrono::milliseconds duration) {
  auto wake = std::make_shared<OneShot>();
  wake_ = wake;
  auto timer = api_->clock().singleShot(duration, [wake] { wake->complete(); });
  co_await wake->wait();
  // A newer loop may have stored its own pause here while this one waited; that one must stay
  // reachable for wakeUp().
  if (wake_ == wake) wake_.reset();
}

void EventsConnection::hangUp() {
  if (reply_ && !reply_->isFinished()) reply_->abort();
  if (end_) end_->complete();
}

void EventsConnection::wakeUp() {
  if (wake_) wake_->complete();
}

void EventsConnection::setStatus(EventsStatus status) {
  if (status == status_) return;
  // Stored before the callback runs, so a listener that asks status() gets the new value.
  status_ = status;
  if (onStatus_) onStatus_(status);
}

QCoro::Task<bool> EventsConnection::connectOnce(quint64 generation) {
  auto api = api_;
  Clock& clock = api->clock();

  // Taken and cleared in one step: one 401 leads to one forced refresh, even if this attempt fails
  // for another reason.
  const bool forceRefresh = std::exchange(refreshTokenNext_, false);
  const Headers auth = co_await api->authHeaders(forceRefresh);
  if (!isCurrent(generation)) co_return false;
  const bool sentToken = std::any_of(auth.begin(), auth.end(), [](const auto& header) {
    return header.first.compare("Authorization", Qt::CaseInsensitive) == 0;
  });

  Query query;
  if (lastSeq_) query.insert(QStringLiteral("since"), QString::number(*lastSeq_));
  const QUrl url = api->uri(QString::fromLatin1(kEventsPath), query);
  if (!isFetchAllowed(url)) throw AttemptError("the service address is not allowed");

  QNetworkRequest request(url);
  for (const auto& [name, value] : auth) request.setRawHeader(name, value);
  request.setRawHeader("Accept", "text/event-stream");
  request.setRawHeader("Cache-Control", "no-cache");
  // The bearer token never follows a redirect to another origin.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::SameOriginRedirectPolicy);
  OwnedReply reply;
  if (QNetworkAccessManager* http = api->http()) reply.reset(http->get(request));
  if (!reply) throw AttemptError("the network client is gone");
  reply_ = reply.get();
  // Clears reply_ on every way out, exceptions included, but only if it still points at this
  // attempt's reply. Declared after the owning pointer, it is destroyed first, while the reply
  // still exists.
  struct Forget {
    EventsConnection* self;
    QNetworkReply* reply;
    ~Forget() {
      if (self->reply_ == reply) self->reply_ = nullptr;
    }
  } forget{this, reply.get()};

  QNetworkReply* raw = reply.get();
  const bool head =
      co_await waitForReply(raw, clock, kHeadLimit, [raw] { return replyHeadArrived(raw); });
  if (!isCurrent(generation)) co_return false;
  if (!head) throw AttemptError("no answer within 20 s");
  const QVariant statusAttribute = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // No status code means the exchange failed before any HTTP answer, for example on a refused
  // connection.
  if (!statusAttribute.isValid()) throw AttemptError(raw->errorString().toStdString());
  const int status = statusAttribute.toInt();

  // A 200 body is the stream itself and a 403 body is needed for its error code, so neither may be
  // consumed here.
  if (status != 200 && status != 403) {
    // Read to its end (within a bound), so that the reply ends once, as Qt ended it, instead of
    // being aborted after Qt has already failed it.
    co_await waitForReply(raw, clock, kHeadLimit, [raw] {
      return raw->isFinished() || raw->bytesAvailable() > kMaxErrorBody;
    });
    if (!isCurrent(generation)) co_return false;
    raw->read(kMaxErrorBody);
  }

  // The first 401 asks for a fresh token on the next attempt. A second one ends the session only
  // if a token was actually sent; otherwise the refresh is tried again. Only a 200 clears
  // last401_, so 401, 503, 401 also counts as a second refusal.
  if (status == 401) {
    if (!last401_) {
      last401_ = true;
      refreshTokenNext_ = true;
    } else if (sentToken) {
      reject(SessionRejection::unauthorized);
    } else {
      refreshTokenNext_ = true;
    }
    co_return false;
  }

  if (status == 403) {
    co_await waitForReply(raw, clock, kHeadLimit, [raw] {
      return raw->isFinished() || raw->bytesAvailable() > kMaxErrorBody;
    });
    if (!isCurrent(generation)) co_return false;
    const auto code = errorCode(raw->read(kMaxErrorBody));
    if (code == QStringLiteral("waitlisted"))
      reject(SessionRejection::waitlisted);
    else if (code == QStringLiteral("account_disabled"))
      reject(SessionRejection::disabled);
    // A 403 with any other code, or none, is an ordinary failure and is retried after the
    // back-off.
    co_return false;
  }

  if (status != 200) co_return false;

  last401_ = false;
  setStatus(EventsStatus::connected);
  // Must be read before everConnected_ is set below: false for the first accepted connection, true
  // for later ones. handle() passes it on when the ready event arrives.
  thisConnectionResumes_ = everConnected_;
  everConnected_ = true;
  co_await readEvents(raw, generation);
  co_return true;
}

QCoro::Task<> EventsConnection::readEvents(QNetworkReply* reply, quint64 generation) {
  auto end = std::make_shared<OneShot>();
  end_ = end;
  Clock& clock = api_->clock();
  TimerHandle idle;
  // Re-armed by every non-empty read, even one that completes no frame, so only real silence ends
  // the stream.
  auto armIdle = [&idle, &clock, end] {
    idle = clock.singleShot(kIdleLimit, [end] {
      logLine(QStringLiteral("[events] 45s of silence"));
      end->complete();
    });
  };
  armIdle();

  SseFrameParser parser([this] {
    logLine(QStringLiteral("[events] dropped a frame larger than 16 MiB; reloading"));
    // The frame's event is lost: reload what it may have changed.
    try {
      if (onReady_) onReady_(false, true);
    } catch (const std::exception& e) {
      logLine(QStringLiteral("[events] ready handler failed: ") + errorText(e));
    }
  });
  // The decoder keeps state between reads, so a character whose bytes are split across two chunks
  // is joined and not reported as an error.
  QStringDecoder decoder(QStringDecoder::Utf8);
  bool reading = false;
  auto readAvailable = [&] {
    // A handler may stop the stream, which closes the reply and lands here again.
    if (reading || end->isComplete() || !reply->isOpen()) return;
    reading = true;
    const QByteArray bytes = reply->readAll();
    if (!bytes.isEmpty()) {
      armIdle();
      const QString text = decoder(bytes);
      if (decoder.hasError()) {
        logLine(QStringLiteral("[events] connection error: the stream is not valid UTF-8"));
        end->complete();
      } else {
        for (const SseFrame& frame : parser.add(text)) {
          // Frames left over after a stop are not handled and do not advance lastSeq_, so the next
          // connection asks for them again.
          if (end->isComplete() || !isCurrent(generation)) break;
          handle(frame);
        }
      }
    }
    reading = false;
  };

  // The lambdas below refer to locals of this coroutine. Destroying this object with them drops
  // the connections that use it as context.
  QObject listener;
  // The reply goes with its network client when the application closes: the stream ends then.
  const QPointer<QNetworkReply> open(reply);
  QObject::connect(reply, &QNetworkReply::readyRead, &listener, readAvailable);
  QObject::connect(reply, &QNetworkReply::finished, &listener, [&readAvailable, end] {
    // Drains the last bytes before completing, because readAvailable ignores everything once end
    // is complete.
    readAvailable();
    end->complete();
  });
  QObject::connect(reply, &QObject::destroyed, &listener, [end] { end->complete(); });
  // Bytes may have arrived with the headers, and the reply may even have finished, before the
  // signals were connected. Those signals will not come again, so both cases are checked by hand.
  readAvailable();
  if (reply->isFinished()) end->complete();

  co_await end->wait();
  // The raw pointer must not be used if the reply was destroyed during the wait; the guarded one
  // is null then.
  if (open) QObject::disconnect(reply, nullptr, &listener, nullptr);
  idle.cancel();
  if (end_ == end) end_.reset();
}

void EventsConnection::handle(const SseFrame& frame) {
  AppEvent event;
  try {
    event = AppEvent::fromFrameData(frame.data);
  } catch (const EventTooLarge&) {
    logLine(QStringLiteral("[events] event too large to tell what it is about; reloading"));
    // Not even its type could be read: reload whatever it may have changed.
    try {
      if (onReady_) onReady_(false, true);
    } catch (const std::exception& e) {
      logLine(QStringLiteral("[events] ready handler failed: ") + errorText(e));
    }
    return;
  } catch (const std::exception& e) {
    logLine(QStringLiteral("[events] unreadable frame: ") + errorText(e));
    // One bad frame is skipped and the stream goes on, with lastSeq_ unchanged.
    return;
  }
  if (event.tooLarge)
    logLine(QStringLiteral("[events] event too large: ") + event.type +
            QStringLiteral("; reloading what it is about"));

  if (event.type == u"ready") {
    // Never moves backwards: with 120 already seen, a head of 100 leaves 120.
    lastSeq_ = std::max(lastSeq_.value_or(0), readInt(event.data, "head"));
    const auto flag = event.data.find("resync");
    // Only a JSON true counts; a missing flag, the number 1 or the text "true" means no resync.
    const bool resync = flag != event.data.end() && flag->is_boolean() && flag->get<bool>();
    try {
      if (onReady_) onReady_(thisConnectionResumes_, resync);
    } catch (const std::exception& e) {
      logLine(QStringLiteral("[events] ready handler failed: ") + errorText(e));
    }
    return;
  }

  // Advanced before the handler runs, so an event whose handler throws is not requested again. An
  // event numbered 5 after 7 is still delivered, but lastSeq_ stays 7.
  if (event.seq > lastSeq_.value_or(0)) lastSeq_ = event.seq;
  try {
    if (onEvent_) onEvent_(event);
  } catch (const std::exception& e) {
    // C++ exceptions carry no stack trace: the type and the message say where to look.
    logLine(QStringLiteral("[events] handler failed for ") + event.type + QStringLiteral(": ") +
            errorText(e));
  }
}

void EventsConnection::reject(SessionRejection rejection) {
  logLine(QStringLiteral("[events] session refused (") + rejectionName(rejection) +
          QStringLiteral("); stopping"));
  // Set before the status callback, so a listener can already read the reason. It is not cleared
  // afterwards, which makes later resume() calls return at once, while running_ = false lets the
  // loop end after this attempt.
  rejection_ = rejection;
  running_ = false;
  setStatus(EventsStatus::stopped);
  api_->reportRejection(rejection);
}

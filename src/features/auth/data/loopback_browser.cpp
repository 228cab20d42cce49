/*
 * Runs one browser round trip: listens on the redirect port, opens the authorization page and
 * returns the URL the browser comes back with. LoopbackBrowser::call creates a LoopbackServer per
 * attempt and sleeps until its finished signal. Inside the server a connection passes through
 * accept, read and reply, and the first request that fits the attempt's state claims it. The first
 * outcome accepted, answer or failure, is the one kept. Everything is driven by socket signals and
 * timers, with call closing the server at the end.
 */
#include "features/auth/data/loopback_browser.h"

#include <qcoro/qcorosignal.h>

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <map>
#include <set>
#include <variant>

#include "core/errors/error_text.h"
#include "core/utils/log.h"
#include "features/auth/domain/google_desktop_oauth.h"

namespace {

constexpr auto kSignedInText = u"You’re signed in. You can close this tab and go back to Brivo.";
constexpr auto kCancelledText = u"Sign-in cancelled. You can close this tab.";
constexpr auto kFailedText = u"Sign-in failed. Go back to Brivo to try again.";
constexpr auto kEarlierAttemptText =
    u"This sign-in page is from an earlier attempt. You can close this tab.";

// The page never carries anything from the request: only one of the fixed sentences above.
QByteArray page(int status, const QString& sentence) {
  const QByteArray body =
      QStringLiteral(
          "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Brivo</title><style>"
          "body{font-family:Segoe UI,sans-serif;display:flex;align-items:center;"
          "justify-content:center;height:100vh;margin:0;color:#111}</style></head>"
          "<body><p>%1</p></body></html>")
          .arg(sentence)
          .toUtf8();
  const QByteArray reason = status == 200 ? "OK" : "Not Found";
  // The body is already UTF-8 here, so its size counts bytes as Content-Length requires; a curly
  // apostrophe counts as three.
  return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
         "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
         QByteArray::number(body.size()) +
         "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body;
}

// What the page says to a browser that brought this attempt's answer.
QString answerSentence(const QUrl& url, const QString& state) {
  // The outcome read here only picks the sentence for the page. The caller receives the whole URL
  // and has to interpret it itself.
  const auto outcome = DesktopCallback::read(url, state);
  if (std::holds_alternative<CallbackCode>(outcome)) return QString::fromUtf16(kSignedInText);
  if (std::holds_alternative<CallbackCancelled>(outcome)) return QString::fromUtf16(kCancelledText);
  return QString::fromUtf16(kFailedText);
}

// The server of one attempt: serves every request, settles the attempt once.
class LoopbackServer : public QObject {
  Q_OBJECT
 public:
  // The clock is held by reference and must outlive the server.
  LoopbackServer(QString state, QUrl origin, Clock& clock)
      : state_(std::move(state)), origin_(std::move(origin)), clock_(clock) {
    connect(&server_, &QTcpServer::newConnection, this, &LoopbackServer::accept);
    connect(&server_, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
      logLine(QStringLiteral("[loopback] ") + server_.errorString());
    });
  }
  ~LoopbackServer() override { closeForcibly(); }

  // Binds the IPv4 loopback address, so only programs on this machine can connect.
  bool listen(quint16 port) { return server_.listen(QHostAddress::LocalHost, port); }
  QString errorString() const { return server_.errorString(); }

  bool settled() const { return claimed_; }
  const std::optional<QString>& answer() const { return answer_; }
  const std::optional<LoopbackError>& failure() const { return failure_; }
  bool done() const { return done_; }

  void fail(LoopbackError error) {
    if (claimed_) return;
    claimed_ = true;
    failure_ = std::move(error);
    finish();
  }

  void closeForcibly() {
    server_.close();
    for (auto* socket : server_.findChildren<QTcpSocket*>()) socket->abort();
    idle_.clear();
  }

 signals:
  void finished();

 private:
  void accept() {
    while (auto* socket = server_.nextPendingConnection()) {
      // closeForcibly finds the open sockets as children of the server, so each one must have it
      // as parent.
      socket->setParent(&server_);
      idle_[socket] = clock_.singleShot(LoopbackBrowser::kIdleLimit, [this, s = QPointer(socket)] {
        if (s) drop(s);
      });
      connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
      connect(socket, &QTcpSocket::disconnected, this, [this, socket] { forget(socket); });
    }
  }

  void drop(QTcpSocket* socket) {
    // Forgetting first cuts the signal connections, so the disconnected signal from abort does not
    // lead back into forget. The socket is still valid for abort because deleteLater waits for the
    // event loop.
    forget(socket);
    socket->abort();
  }

  // Sockets are keyed by address, and a new one may reuse a deleted one's: forget everything.
  void forget(QTcpSocket* socket) {
    idle_.erase(socket);
    buffers_.erase(socket);
    replied_.erase(socket);
    socket->disconnect(this);
    socket->deleteLater();
  }

  void read(QTcpSocket* socket) {
    // One reply per connection: whatever arrives afterwards is read and thrown away.
    if (replied_.count(socket)) {
      socket->readAll();
      return;
    }
    QByteArray& buffer = buffers_[socket];
    // Reads at most one byte beyond the cap, enough to tell a full buffer from an oversized one.
    // With 8000 bytes held, up to 193 more are taken, and 8193 without a blank line gets the
    // socket dropped.
    buffer += socket->read(LoopbackBrowser::kRequestCap + 1 - buffer.size());
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) {
      if (buffer.size() > LoopbackBrowser::kRequestCap) {
        buffers_.erase(socket);
        drop(socket);
      }
      return;
    }
    const QByteArray requestLine = buffer.left(buffer.indexOf("\r\n"));
    // The buffer is a reference into the map and dangles after this erase, so the request line is
    // copied out first.
    buffers_.erase(socket);
    reply(socket, requestLine);
  }

  void reply(QTcpSocket* socket, const QByteArray& requestLine) {
    replied_.insert(socket);
    idle_.erase(socket);
    const QList<QByteArray> parts = requestLine.split(' ');
    QUrl url;
    // "GET /?state=a HTTP/1.1" splits into three parts, and the middle one is appended to the
    // origin. The leading slash is required because other text could run on into the port or host.
    if (parts.size() == 3 && parts[1].startsWith('/'))
      url = QUrl::fromEncoded(origin_.toEncoded() + parts[1], QUrl::StrictMode);
    const bool answers = !claimed_ && url.isValid() && answersAttempt(url, state_);
    // Claimed before the page goes out, so a second request arriving meanwhile gets the 404 page
    // and cannot replace the answer.
    if (answers) claimed_ = true;
    const QString sentence =
        answers ? answerSentence(url, state_) : QString::fromUtf16(kEarlierAttemptText);
    const QByteArray response = page(answers ? 200 : 404, sentence);
    // bytesWritten reports pieces, so they are added up: for 700 bytes sent as 400 and 300, only
    // the second call goes on. Settling any earlier would let the resumed attempt abort the socket
    // and cut the page short.
    auto sent = std::make_shared<qint64>(0);
    auto whenSent = [this, socket, answers, url, sent, total = response.size()](qint64 written) {
      *sent += written;
      if (*sent < total) return;
      socket->disconnectFromHost();
      if (answers && !done_) settleWith(url);
    };
    connect(socket, &QTcpSocket::bytesWritten, this, whenSent);
    // A browser that goes away before the page is out still brought the answer.
    connect(socket, &QTcpSocket::disconnected, this, [this, answers, url] {
      if (answers && !done_) settleWith(url);
    });
    socket->write(response);
  }

  void settleWith(const QUrl& url) {
    answer_ = url.toString(QUrl::FullyEncoded);
    finish();
  }

  // Wakes the waiting attempt from the event loop, never from inside a socket's own signal: the
  // attempt closes the server, and with it the socket.
  void finish() {
    // Set before the signal is queued, because call checks this flag before it waits. An outcome
    // that arrives while the browser is still being opened is thus not missed.
    done_ = true;
    QMetaObject::invokeMethod(this, &LoopbackServer::finished, Qt::QueuedConnection);
  }

  QString state_;
  QUrl origin_;
  Clock& clock_;
  QTcpServer server_;
  std::map<QTcpSocket*, TimerHandle> idle_;
  std::map<QTcpSocket*, QByteArray> buffers_;
  std::set<QTcpSocket*> replied_;
  bool claimed_ = false;
  bool done_ = false;
  std::optional<QString> answer_;
  std::optional<LoopbackError> failure_;
};

}  // namespace

QCoro::Task<QString> LoopbackBrowser::call(QString authorizationUrl, QString redirectUri) {
  const QUrl authorization(authorizationUrl);
  // The state is taken back out of the authorization URL, so the server recognises answers to
  // exactly the request being opened.
  const QString state =
      QUrlQuery(authorization).queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
  const QUrl redirect(redirectUri);
  QUrl origin;
  origin.setScheme(QStringLiteral("http"));
  origin.setHost(QStringLiteral("127.0.0.1"));
  origin.setPort(redirect.port());

  auto server = std::make_unique<LoopbackServer>(state, origin, *clock_);
  // Listening starts before the browser opens, so even an immediate redirect finds the server, and
  // a busy port ends the attempt before any page is shown.
  if (!server->listen(static_cast<quint16>(redirect.port()))) {
    throw LoopbackError(
        QStringLiteral("PORT_BUSY"),
        QStringLiteral("Brivo couldn’t wait for Google’s answer (%1)").arg(server->errorString()));
  }
  // The raw pointer is valid because the timer is declared after the server and so destroyed
  // before it.
  auto timer = clock_->singleShot(kWaitLimit, [raw = server.get()] {
    raw->fail(LoopbackError(QStringLiteral("CANCELED"), QStringLiteral("timeout")));
  });

  // On any failure below the timer stops and the server closes as these go out of scope.
  const bool opened = co_await open_(authorization);
  if (!opened)
    throw LoopbackError(QStringLiteral("NO_BROWSER"), QStringLiteral("Couldn’t open the browser"));

  while (!server->done()) co_await qCoro(server.get(), &LoopbackServer::finished);

  // Only an answer brings the window back: after the wait runs out the user is elsewhere.
  if (!server->failure()) {
    // Failing to raise the window is only logged, since the answer is already in hand and should
    // not be lost over it.
    try {
      if (bringToFront_) bringToFront_();
    } catch (const std::exception& e) {
      logLine(QStringLiteral("[loopback] ") + errorText(e));
    }
  }
  timer.cancel();
  server->closeForcibly();
  if (server->failure()) throw *server->failure();
  QString answer = *server->answer();
  co_return answer;
}

#include "loopback_browser.moc"

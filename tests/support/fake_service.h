#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

// The one stand-in for the Brivo service (and the identity, analytics and config endpoints it
// speaks for in tests and local runs). It listens on 127.0.0.1 on a port of its own, serves
// scripted routes from its own thread, and records every request.
class FakeService {
 public:
  struct Request {
    std::string method;
    std::string path;    // without the query
    std::string target;  // the path and query as sent, still percent-encoded
    std::multimap<std::string, std::string> query;             // decoded parameters
    std::vector<std::pair<std::string, std::string>> headers;  // in arrival order
    std::string body;

    std::string header(const std::string& name) const;  // first, case-insensitive; "" if none
    bool hasHeader(const std::string& name) const;
    std::string queryValue(const std::string& key) const;
  };

  class EventStream;

  struct Response {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
    // Holds the reply back until releaseHeld() or the service stops: a service that never
    // answers, for time-out tests on the fake clock.
    bool hold = false;
    // Streams the body from here (chunked, no declared length) instead of `body`.
    std::shared_ptr<EventStream> stream;

    static Response json(int status, const std::string& body) { return {status, body}; }
    static Response empty(int status) { return {status, "", ""}; }
  };

  using Handler = std::function<Response(const Request&)>;

  // A streamed route the test writes into: server-sent events, or any body sent piece by piece.
  // Only the newest connection reads what is pushed; an older one still open is closed.
  class EventStream {
   public:
    // Text for the open connection, or for the next one when none is open.
    void push(std::string text);
    // Ends the connection abruptly once what was pushed before has been sent.
    void drop();
    // Ends the body cleanly once what was pushed before has been sent.
    void finish();
    // Text sent first on every connection, made from its request (such as a replay from `since`).
    void onConnect(std::function<std::string(const Request&)> greeting);

    int connections() const;
    bool open() const;
    // How many pushed texts have been written to a connection.
    int sent() const;
    // The `since` parameter of every connection, in order; nothing where it had none.
    std::vector<std::optional<std::string>> sinces() const;

   private:
    friend class FakeService;
    struct Item {
      enum class Kind { text, drop, finish } kind;
      std::string text;
    };
    std::string accept(const Request& request, int& id);
    // One turn of the server's write loop for connection `id`; false ends the connection.
    bool serve(int id, std::string& greeting, const std::function<bool(const std::string&)>& write,
               const std::function<void()>& done);
    void close();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Item> queue_;
    std::function<std::string(const Request&)> greeting_;
    std::vector<std::optional<std::string>> sinces_;
    int current_ = 0;
    int sent_ = 0;
    bool open_ = false;
    bool closed_ = false;
  };

  // Port 0 takes a free one; another port must be free (see listening()).
  explicit FakeService(int port = 0);
  ~FakeService();
  FakeService(const FakeService&) = delete;
  FakeService& operator=(const FakeService&) = delete;

  int port() const { return port_; }
  // False when the port asked for was taken.
  bool listening() const { return port_ > 0; }
  // "http://127.0.0.1:<port>"
  QString baseUrl() const;

  // A handler for every request to method + path (path without query).
  void on(const std::string& method, const std::string& path, Handler handler);
  // A handler for requests whose path begins with the prefix (such as "/v1/memories/"), for
  // routes that carry an id; an exact route, and the longest matching prefix, come first.
  void onPrefix(const std::string& method, const std::string& prefix, Handler handler);
  // Replies given once each, in order, before the handler (or a 404) takes over.
  void enqueue(const std::string& method, const std::string& path, Response response);

  std::vector<Request> requests() const;
  std::vector<Request> requestsTo(const std::string& method, const std::string& path) const;
  int count(const std::string& method, const std::string& path) const;
  void clearRequests();

  void releaseHeld();

  // How many replies the service keeps open on purpose right now: held back, or streaming. A
  // client's requests beyond these are answered, or about to be.
  int lingering() const { return held_ + streaming_; }

  // A handler for GET path that streams from the returned stream. Replies enqueued for the path
  // still come first, so a test can script refusals before the stream opens.
  std::shared_ptr<EventStream> eventStream(const std::string& path = "/v1/events");

  // For routes that need the server itself (streams): runs with the server before it starts.
  httplib::Server& server() { return *server_; }

 private:
  Response dispatch(const Request& request);

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool releaseAll_ = false;
  std::atomic<bool> stopping_{false};
  std::atomic<int> held_{0};
  std::atomic<int> streaming_{0};
  std::vector<Request> requests_;
  std::map<std::pair<std::string, std::string>, Handler> handlers_;
  std::map<std::pair<std::string, std::string>, Handler> prefixHandlers_;
  std::map<std::pair<std::string, std::string>, std::deque<Response>> queued_;
  std::vector<std::shared_ptr<EventStream>> streams_;
};

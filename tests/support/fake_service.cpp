#include "fake_service.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>

namespace {
bool equalsIgnoreCase(const std::string& a, const std::string& b) {
  // The sizes are compared first because this form of std::equal reads as many characters of b as
  // a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}
}  // namespace

// An absent header and an empty one both read as ""; hasHeader tells them apart.
std::string FakeService::Request::header(const std::string& name) const {
  for (const auto& [key, value] : headers)
    if (equalsIgnoreCase(key, name)) return value;
  return {};
}

bool FakeService::Request::hasHeader(const std::string& name) const {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& h) { return equalsIgnoreCase(h.first, name); });
}

std::string FakeService::Request::queryValue(const std::string& key) const {
  auto it = query.find(key);
  return it == query.end() ? std::string() : it->second;
}

FakeService::FakeService(int port) : server_(std::make_unique<httplib::Server>()) {
  // A held response or an open stream keeps its thread until it ends, so the pool has to exceed
  // the number a test keeps waiting at once.
  server_->new_task_queue = [] { return new httplib::ThreadPool(16); };
  auto handle = [this](const httplib::Request& in, httplib::Response& out) {
    Request request;
    request.method = in.method;
    request.path = in.path;
    request.target = in.target;
    for (const auto& [k, v] : in.params) request.query.emplace(k, v);
    // httplib keeps headers in a multimap; arrival order is recovered from the raw order of
    // insertion for equal keys only, which is all the tests compare.
    for (const auto& [k, v] : in.headers) request.headers.emplace_back(k, v);
    request.body = in.body;
    Response response = dispatch(request);
    // The answer is already computed here, so it shows the state at the time of the request
    // however late it is released. The predicate is tested before sleeping, so an earlier release
    // lets it through at once.
    if (response.hold) {
      std::unique_lock lock(mutex_);
      ++held_;
      released_.wait(lock, [this] { return releaseAll_ || stopping_.load(); });
      --held_;
    }
    out.status = response.status;
    for (const auto& [k, v] : response.headers) out.set_header(k, v);
    if (response.stream) {
      int id = 0;
      // Shared because httplib calls a stored copy of the provider below many times, and each call
      // must see that serve has emptied the greeting.
      auto greeting = std::make_shared<std::string>(response.stream->accept(request, id));
      // Counted from here until the server lets the connection's writer go.
      ++streaming_;
      // shared_ptr runs its deleter even for a null pointer, so the count falls when the last copy
      // of the provider goes, however the connection ended.
      std::shared_ptr<void> streaming(nullptr, [this](void*) { --streaming_; });
      out.set_chunked_content_provider(
          response.contentType,
          [stream = response.stream, id, greeting, streaming](size_t, httplib::DataSink& sink) {
            return stream->serve(
                id, *greeting,
                [&sink](const std::string& text) { return sink.write(text.data(), text.size()); },
                [&sink] { sink.done(); });
          });
      return;
    }
    if (!response.body.empty() || !response.contentType.empty())
      out.set_content(response.body, response.contentType);
  };
  // The catch-all pattern leaves the choice of route to dispatch, so routes can be added while the
  // server runs.
  for (auto* method : {"GET", "POST", "PUT", "PATCH", "DELETE"}) {
    const std::string pattern = ".*";
    if (std::string(method) == "GET") server_->Get(pattern, handle);
    if (std::string(method) == "POST") server_->Post(pattern, handle);
    if (std::string(method) == "PUT") server_->Put(pattern, handle);
    if (std::string(method) == "PATCH") server_->Patch(pattern, handle);
    if (std::string(method) == "DELETE") server_->Delete(pattern, handle);
  }
  if (port > 0)
    port_ = server_->bind_to_port("127.0.0.1", port) ? port : -1;
  else
    port_ = server_->bind_to_any_port("127.0.0.1");
  // Without a port no thread starts, and the destructor finds nothing to join.
  if (port_ <= 0) return;
  // The wait below keeps the constructor from returning before the server runs, so an immediate
  // stop() in the destructor takes effect.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::yield();
}

// Held requests and streams are woken before the server stops, because stopping waits for the
// worker threads and one still waiting would block the join.
FakeService::~FakeService() {
  std::vector<std::shared_ptr<EventStream>> streams;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    streams = streams_;
  }
  released_.notify_all();
  for (auto& stream : streams) stream->close();
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

QString FakeService::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

void FakeService::on(const std::string& method, const std::string& path, Handler handler) {
  std::lock_guard lock(mutex_);
  handlers_[{method, path}] = std::move(handler);
}

void FakeService::onPrefix(const std::string& method, const std::string& prefix, Handler handler) {
  std::lock_guard lock(mutex_);
  prefixHandlers_[{method, prefix}] = std::move(handler);
}

void FakeService::enqueue(const std::string& method, const std::string& path, Response response) {
  std::lock_guard lock(mutex_);
  queued_[{method, path}].push_back(std::move(response));
}

// The handler is copied and called after the lock is released, so a slow one does not block other
// requests. Recording comes first, so a test can count a request that is still held.
FakeService::Response FakeService::dispatch(const Request& request) {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    auto& queue = queued_[{request.method, request.path}];
    if (!queue.empty()) {
      Response next = std::move(queue.front());
      queue.pop_front();
      return next;
    }
    auto it = handlers_.find({request.method, request.path});
    if (it != handlers_.end()) {
      handler = it->second;
    } else {
      // For "/v1/maps/place/x" the prefix "/v1/maps/place/" (15 characters) beats "/v1/maps/" (9).
      // The >= also lets an empty prefix match as a last resort.
      size_t longest = 0;
      for (const auto& [key, candidate] : prefixHandlers_)
        if (key.first == request.method && request.path.rfind(key.second, 0) == 0 &&
            key.second.size() >= longest) {
          longest = key.second.size();
          handler = candidate;
        }
    }
  }
  if (handler) return handler(request);
  return Response::json(404, R"({"error":{"code":"not_found","message":"No such route."}})");
}

std::vector<FakeService::Request> FakeService::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

// The path is compared without its query, so a search counts under "/v1/maps/search" whatever its
// text.
std::vector<FakeService::Request> FakeService::requestsTo(const std::string& method,
                                                          const std::string& path) const {
  std::vector<Request> out;
  for (const auto& r : requests())
    if (r.method == method && r.path == path) out.push_back(r);
  return out;
}

int FakeService::count(const std::string& method, const std::string& path) const {
  return static_cast<int>(requestsTo(method, path).size());
}

void FakeService::clearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

void FakeService::releaseHeld() {
  {
    // Setting the flag under the mutex keeps a request that is just about to sleep from missing
    // the notification.
    std::lock_guard lock(mutex_);
    releaseAll_ = true;
  }
  released_.notify_all();
}

// The service keeps its own reference so the destructor can close the stream. Asking again for the
// same path makes a new stream and replaces the route.
std::shared_ptr<FakeService::EventStream> FakeService::eventStream(const std::string& path) {
  auto stream = std::make_shared<EventStream>();
  {
    std::lock_guard lock(mutex_);
    streams_.push_back(stream);
  }
  on("GET", path, [stream](const Request&) {
    Response response{200, "", "text/event-stream"};
    response.headers = {{"Cache-Control", "no-cache"}};
    response.stream = stream;
    return response;
  });
  return stream;
}

// The queue belongs to the stream, not to a connection: text pushed while nobody is connected
// waits for the next one.
void FakeService::EventStream::push(std::string text) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back({Item::Kind::text, std::move(text)});
  }
  wake_.notify_all();
}

// Queued like text, so what was pushed earlier is written first. serve then returns false, which
// cuts the connection without a closing chunk, unlike finish.
void FakeService::EventStream::drop() {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back({Item::Kind::drop, {}});
  }
  wake_.notify_all();
}

void FakeService::EventStream::finish() {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back({Item::Kind::finish, {}});
  }
  wake_.notify_all();
}

void FakeService::EventStream::onConnect(std::function<std::string(const Request&)> greeting) {
  std::lock_guard lock(mutex_);
  greeting_ = std::move(greeting);
}

// Counts connections accepted so far, not those open now; the number is also the newest
// connection's id.
int FakeService::EventStream::connections() const {
  std::lock_guard lock(mutex_);
  return current_;
}

// Counts pushed texts whose write succeeded, without greetings.
int FakeService::EventStream::sent() const {
  std::lock_guard lock(mutex_);
  return sent_;
}

bool FakeService::EventStream::open() const {
  std::lock_guard lock(mutex_);
  return open_;
}

std::vector<std::optional<std::string>> FakeService::EventStream::sinces() const {
  std::lock_guard lock(mutex_);
  return sinces_;
}

// Raising current_ makes older ids stale, so serve ends those connections. A request without since
// is recorded as nullopt, apart from an empty value. The greeting runs after unlocking, so it may
// call the stream's own methods.
std::string FakeService::EventStream::accept(const Request& request, int& id) {
  std::function<std::string(const Request&)> greeting;
  {
    std::lock_guard lock(mutex_);
    id = ++current_;
    open_ = true;
    auto since = request.query.find("since");
    sinces_.push_back(since == request.query.end() ? std::nullopt
                                                   : std::optional<std::string>(since->second));
    greeting = greeting_;
  }
  wake_.notify_all();  // an older connection still waiting closes now
  return greeting ? greeting(request) : std::string();
}

// Does one step for one connection: true has httplib call again, false ends the connection.
bool FakeService::EventStream::serve(int id, std::string& greeting,
                                     const std::function<bool(const std::string&)>& write,
                                     const std::function<void()>& done) {
  if (!greeting.empty()) {
    const std::string first = std::exchange(greeting, {});
    if (!write(first)) return false;
  }
  Item item;
  {
    std::unique_lock lock(mutex_);
    auto stale = [&] { return closed_ || id != current_; };
    wake_.wait_for(lock, std::chrono::milliseconds(20), [&] { return stale() || !queue_.empty(); });
    // Tested before the queue is touched, so a replaced connection takes no item meant for its
    // successor.
    if (stale()) return false;
    if (queue_.empty()) return true;  // asked again at once; lets the server notice a hang-up
    // Taken under the lock but written after it, since a write can block and push must stay
    // possible.
    item = std::move(queue_.front());
    queue_.pop_front();
    if (item.kind != Item::Kind::text) open_ = false;
  }
  switch (item.kind) {
    case Item::Kind::text:
      if (write(item.text)) {
        std::lock_guard lock(mutex_);
        ++sent_;
        return true;
      }
      {
        // A newer connection may have opened during the failed write, so only the current one
        // clears the flag.
        std::lock_guard lock(mutex_);
        if (id == current_) open_ = false;
      }
      return false;
    case Item::Kind::drop:
      return false;
    case Item::Kind::finish:
      done();
      return true;
  }
  return false;
}

void FakeService::EventStream::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    open_ = false;
  }
  wake_.notify_all();
}

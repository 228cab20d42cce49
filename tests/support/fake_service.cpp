#include "fake_service.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>

namespace {
bool equalsIgnoreCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}
}  // namespace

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

FakeService::FakeService() : server_(std::make_unique<httplib::Server>()) {
  server_->new_task_queue = [] { return new httplib::ThreadPool(16); };
  auto handle = [this](const httplib::Request& in, httplib::Response& out) {
    Request request;
    request.method = in.method;
    request.path = in.path;
    for (const auto& [k, v] : in.params) request.query.emplace(k, v);
    // httplib keeps headers in a multimap; arrival order is recovered from the raw order of
    // insertion for equal keys only, which is all the tests compare.
    for (const auto& [k, v] : in.headers) request.headers.emplace_back(k, v);
    request.body = in.body;
    Response response = dispatch(request);
    if (response.hold) {
      std::unique_lock lock(mutex_);
      released_.wait(lock, [this] { return releaseAll_ || stopping_.load(); });
    }
    out.status = response.status;
    for (const auto& [k, v] : response.headers) out.set_header(k, v);
    if (!response.body.empty() || !response.contentType.empty())
      out.set_content(response.body, response.contentType);
  };
  for (auto* method : {"GET", "POST", "PUT", "PATCH", "DELETE"}) {
    const std::string pattern = ".*";
    if (std::string(method) == "GET") server_->Get(pattern, handle);
    if (std::string(method) == "POST") server_->Post(pattern, handle);
    if (std::string(method) == "PUT") server_->Put(pattern, handle);
    if (std::string(method) == "PATCH") server_->Patch(pattern, handle);
    if (std::string(method) == "DELETE") server_->Delete(pattern, handle);
  }
  port_ = server_->bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::yield();
}

FakeService::~FakeService() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  released_.notify_all();
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

QString FakeService::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

void FakeService::on(const std::string& method, const std::string& path, Handler handler) {
  std::lock_guard lock(mutex_);
  handlers_[{method, path}] = std::move(handler);
}

void FakeService::enqueue(const std::string& method, const std::string& path, Response response) {
  std::lock_guard lock(mutex_);
  queued_[{method, path}].push_back(std::move(response));
}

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
    if (it != handlers_.end()) handler = it->second;
  }
  if (handler) return handler(request);
  return Response::json(404, R"({"error":{"code":"not_found","message":"No such route."}})");
}

std::vector<FakeService::Request> FakeService::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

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
    std::lock_guard lock(mutex_);
    releaseAll_ = true;
  }
  released_.notify_all();
}

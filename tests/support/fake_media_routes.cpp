#include "fake_media_routes.h"

#include <QByteArray>
#include <QImage>
#include <QUrl>
#include <nlohmann/json.hpp>

using Response = FakeService::Response;
using Json = nlohmann::ordered_json;

namespace {

Response notFound() {
  return Response::json(404, R"({"error":{"code":"not_found","message":"No such file."}})");
}

std::string idOf(const FakeService::Request& request) {
  std::string raw = request.target.empty() ? request.path : request.target;
  raw = raw.substr(0, raw.find('?'));
  const std::string prefix = "/v1/media/";
  if (raw.rfind(prefix, 0) != 0) return {};
  return QUrl::fromPercentEncoding(QByteArray::fromStdString(raw.substr(prefix.size())))
      .toStdString();
}

}  // namespace

std::string FakeMedia::add(const std::string& name, const std::string& mime, std::string bytes) {
  std::lock_guard lock(mutex_);
  const std::string id = "m" + std::to_string(++nextId_);
  files_[id] = Stored{name, mime, std::move(bytes)};
  return id;
}

void FakeMedia::put(const std::string& id, const std::string& name, const std::string& mime,
                    std::string bytes) {
  std::lock_guard lock(mutex_);
  files_[id] = Stored{name, mime, std::move(bytes)};
}

std::optional<FakeMedia::Stored> FakeMedia::find(const std::string& id) const {
  std::lock_guard lock(mutex_);
  const auto it = files_.find(id);
  if (it == files_.end()) return std::nullopt;
  return it->second;
}

size_t FakeMedia::size() const {
  std::lock_guard lock(mutex_);
  return files_.size();
}

void FakeMedia::setNextTranscribeStatus(int status) {
  std::lock_guard lock(mutex_);
  nextStatus_ = status;
}

std::string FakeMedia::referenceOf(const std::string& id, const Stored& stored) const {
  Json out{{"id", id},   {"name", stored.name}, {"mime", stored.mime},
           {"width", 0}, {"height", 0},         {"bytes", stored.bytes.size()}};
  if (stored.mime.rfind("image/", 0) == 0) {
    const QImage image = QImage::fromData(QByteArray::fromStdString(stored.bytes));
    out["width"] = image.width();
    out["height"] = image.height();
  }
  return out.dump();
}

Response FakeMedia::upload(const FakeService::Request& request) {
  if (request.body.empty())
    return Response::json(400, R"({"error":{"code":"empty","message":"No file was sent."}})");
  if (request.body.size() > 20u * 1024 * 1024) return Response::json(413, "{}");
  const std::string name =
      QUrl::fromPercentEncoding(QByteArray::fromStdString(request.header("X-Filename")))
          .toStdString();
  const std::string mime = request.header("Content-Type");
  const std::string id = add(name, mime, request.body);
  Response stored = Response::json(201, referenceOf(id, *find(id)));
  stored.hold = holdNextUpload.exchange(false);
  return stored;
}

Response FakeMedia::transcribe(const FakeService::Request& request) {
  {
    std::lock_guard lock(mutex_);
    if (nextStatus_) {
      const int status = *nextStatus_;
      nextStatus_.reset();
      return Response::empty(status);
    }
  }
  if (request.body.empty())
    return Response::json(422, R"({"error":{"code":"no_speech","message":""}})");
  if (request.header("Content-Type") != "audio/mp4") return Response::empty(400);
  return Response::json(200, Json{{"text", transcript}}.dump());
}

void installMediaRoutes(FakeService& service, FakeMedia& store) {
  service.on("POST", "/v1/media",
             [&store](const FakeService::Request& r) { return store.upload(r); });
  service.onPrefix("GET", "/v1/media/", [&store](const FakeService::Request& r) {
    const auto stored = store.find(idOf(r));
    if (!stored) return notFound();
    return Response{200, stored->bytes, stored->mime};
  });
  service.onPrefix("DELETE", "/v1/media/", [&store](const FakeService::Request& r) {
    std::lock_guard lock(store.mutex_);
    return store.files_.erase(idOf(r)) ? Response::empty(204) : notFound();
  });
  service.on("POST", "/v1/transcribe",
             [&store](const FakeService::Request& r) { return store.transcribe(r); });
  service.on("POST", "/_fake/transcribe-status", [&store](const FakeService::Request& r) {
    const Json body = Json::parse(r.body, nullptr, false);
    if (!body.is_object() || !body.contains("status") || !body["status"].is_number_integer())
      return Response::json(400, R"({"error":{"message":"{\"status\": N}"}})");
    store.setNextTranscribeStatus(body["status"].get<int>());
    return Response::json(200, "{}");
  });
}

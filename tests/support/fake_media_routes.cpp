/*
 * Keeps uploaded files in memory and serves them back by id, and answers transcriptions with a
 * preset text or a one-time status. An upload is checked, stored through add and described by
 * referenceOf; later GET and DELETE requests find it through the id that idOf takes from the path.
 * Tests can also place files directly with add and put. The mutex covers the file map, the id
 * counter and the pending status, and add, put and find lock it themselves, so callers must not
 * hold it.
 */
#include "fake_media_routes.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QUrl>
#include <nlohmann/json.hpp>

using Response = FakeService::Response;
using Json = nlohmann::ordered_json;

namespace {

Response noSuchFile() {
  return Response::json(404, R"({"error":{"code":"not_found","message":"No such file."}})");
}

// Cuts the query before decoding, so an encoded question mark (%3F) stays part of the id:
// /v1/media/a%3Fb?x=1 gives "a?b". A path without the prefix gives an empty id.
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
  // The counter only goes up, so the first id is m1 and a deleted file's generated id is not
  // handed out again.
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
  // Returns a copy, so the caller can go on using the file after the lock is released, even if it
  // is deleted meanwhile.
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

// Width and height stay 0 for a file that is not an image. An image type whose bytes cannot be
// decoded also gives 0, because QImage::fromData then returns a null image.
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
  // The limit is inclusive: 20971520 bytes are accepted and one more answers 413.
  if (request.body.size() > 20u * 1024 * 1024) return Response::json(413, "{}");
  const std::string name =
      QUrl::fromPercentEncoding(QByteArray::fromStdString(request.header("X-Filename")))
          .toStdString();
  const std::string mime = request.header("Content-Type");
  const std::string id = add(name, mime, request.body);
  Response stored = Response::json(201, referenceOf(id, *find(id)));
  // exchange reads and clears the flag in one step, so a single upload uses it up. Refused uploads
  // return earlier and leave it set for the next one.
  stored.hold = holdNextUpload.exchange(false);
  return stored;
}

Response FakeMedia::transcribe(const FakeService::Request& request) {
  {
    std::lock_guard lock(mutex_);
    // A pending status wins over the checks on the body and is cleared as it is used, so the
    // following request is answered normally.
    if (nextStatus_) {
      const int status = *nextStatus_;
      nextStatus_.reset();
      return Response::empty(status);
    }
  }
  if (request.body.empty())
    return Response::json(422, R"({"error":{"code":"no_speech","message":""}})");
  // The type is compared as a whole string, so "audio/mp4" followed by parameters would answer
  // 400.
  if (request.header("Content-Type") != "audio/mp4") return Response::empty(400);
  return Response::json(200, Json{{"text", transcript}}.dump());
}

void installMediaRoutes(FakeService& service, FakeMedia& store) {
  service.on("POST", "/v1/media",
             [&store](const FakeService::Request& r) { return store.upload(r); });
  service.onPrefix("GET", "/v1/media/", [&store](const FakeService::Request& r) {
    const auto stored = store.find(idOf(r));
    if (!stored) return noSuchFile();
    return Response{200, stored->bytes, stored->mime};
  });
  service.onPrefix("DELETE", "/v1/media/", [&store](const FakeService::Request& r) {
    // Erases directly under the lock, so of two deletes for the same id one gets 204 and the other
    // 404.
    std::lock_guard lock(store.mutex_);
    return store.files_.erase(idOf(r)) ? Response::empty(204) : noSuchFile();
  });
  service.on("POST", "/v1/transcribe",
             [&store](const FakeService::Request& r) { return store.transcribe(r); });
  service.on("POST", "/_fake/transcribe-status", [&store](const FakeService::Request& r) {
    const Json body = Json::parse(r.body, nullptr, false);
    // Only a JSON integer passes: "500" as a string and 500.5 both answer 400 and leave the
    // pending status alone.
    if (!body.is_object() || !body.contains("status") || !body["status"].is_number_integer())
      return Response::json(400, R"({"error":{"message":"{\"status\": N}"}})");
    store.setNextTranscribeStatus(body["status"].get<int>());
    return Response::json(200, "{}");
  });
}

// Blends from (244, 162, 97) at the top left towards (231, 111, 81) at the bottom right. At the
// default size the disc is centred on (840, 240) with a radius of 144.
std::string seedPhotoPng(int width, int height) {
  // Drawn pixel by pixel: the program that serves it runs without a GUI application.
  QImage image(width, height, QImage::Format_RGB32);
  const double cx = width * 0.7, cy = height * 0.3, r = width * 0.12;
  for (int y = 0; y < height; ++y) {
    // The cast relies on Format_RGB32, which stores each pixel as one 32-bit QRgb.
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      // The mean of the horizontal and vertical positions, from 0 to just under 1. The middle of
      // the picture has t = 0.5, which gives (237, 136, 89).
      const double t = (double(x) / width + double(y) / height) / 2;
      int red = int(244 + (231 - 244) * t), green = int(162 + (111 - 162) * t),
          blue = int(97 + (81 - 97) * t);
      // Comparing squared distances avoids a square root. Inside the disc the colour is mixed one
      // part to two parts white, so a red of 244 becomes (244 + 510) / 3 = 251.
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r) {
        red = (red + 2 * 255) / 3;
        green = (green + 2 * 255) / 3;
        blue = (blue + 2 * 255) / 3;
      }
      line[x] = qRgb(red, green, blue);
    }
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

// The trailer leads to the catalog (1), then the page tree (2) and the single page (3), which uses
// the text stream (4) and the font (5). The objects refer to each other by number, so renumbering
// one means changing its references too.
std::string seedPdf() {
  return "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
         "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
         "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 595 842]/Contents 4 0 R"
         "/Resources<</Font<</F1 5 0 R>>>>>>endobj\n"
         "4 0 obj<</Length 52>>stream\nBT /F1 24 Tf 72 760 Td (Balcony railing quote) Tj ET\n"
         "endstream endobj\n"
         "5 0 obj<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>endobj\n"
         "trailer<</Root 1 0 R>>\n%%EOF\n";
}

// Uses put rather than add because the ids must be the fixed ones that the seeded messages name. A
// second call replaces the same two files.
void FakeMedia::seedForLocalRuns() {
  put(kSeedPhotoId, "balcony.png", "image/png", seedPhotoPng());
  put(kSeedPdfId, "Railing quote.pdf", "application/pdf", seedPdf());
}

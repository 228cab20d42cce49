#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "fake_service.h"

// The media store and the transcription endpoint, in memory.
//
// Routes: POST /v1/media (the raw body under its Content-Type, name from X-Filename) answers the
// stored reference; GET /v1/media/<id> its bytes; DELETE /v1/media/<id>. POST /v1/transcribe
// answers `transcript` for a non-empty audio/mp4 body and 422 for an empty one; POST
// /_fake/transcribe-status ({"status": N}) makes the next transcription answer N instead.
class FakeMedia {
 public:
  struct Stored {
    std::string name;
    std::string mime;
    std::string bytes;
  };

  FakeMedia() = default;
  FakeMedia(const FakeMedia&) = delete;
  FakeMedia& operator=(const FakeMedia&) = delete;

  std::string transcript = "Book a table for two at eight";
  // The next upload is stored but its answer held until the service releases held replies.
  std::atomic<bool> holdNextUpload{false};

  // Stores a file as an upload would; its id.
  std::string add(const std::string& name, const std::string& mime, std::string bytes);
  // Stores a file under an id of the test's choosing.
  void put(const std::string& id, const std::string& name, const std::string& mime,
           std::string bytes);
  std::optional<Stored> find(const std::string& id) const;
  bool holds(const std::string& id) const { return find(id).has_value(); }
  size_t size() const;
  // The picture and the PDF the seeded conversations show (`kSeedPhotoId`, `kSeedPdfId`).
  void seedForLocalRuns();
  void setNextTranscribeStatus(int status);

 private:
  friend void installMediaRoutes(FakeService& service, FakeMedia& store);
  FakeService::Response upload(const FakeService::Request& request);
  FakeService::Response transcribe(const FakeService::Request& request);
  std::string referenceOf(const std::string& id, const Stored& stored) const;

  mutable std::mutex mutex_;
  std::map<std::string, Stored> files_;
  long long nextId_ = 0;
  std::optional<int> nextStatus_;
};

// The files `FakeMedia::seedForLocalRuns` stores, as the seeded messages refer to them.
inline constexpr auto kSeedPhotoId = "m-balcony";
inline constexpr int kSeedPhotoWidth = 1200;
inline constexpr int kSeedPhotoHeight = 800;
inline constexpr auto kSeedPdfId = "m-quote";
// A picture of that size: a warm gradient with a light disc, as PNG.
std::string seedPhotoPng(int width = kSeedPhotoWidth, int height = kSeedPhotoHeight);
// A one-page PDF naming the quote.
std::string seedPdf();

// Installs the routes; the store must outlive the service's use of them.
void installMediaRoutes(FakeService& service, FakeMedia& store);

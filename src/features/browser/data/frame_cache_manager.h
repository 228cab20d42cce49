#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "core/network/api_client.h"
#include "core/network/file_store.h"
#include "core/utils/clock.h"

// Frames are files of the one file store, fetched with the user's token.
using FrameFileResponse = FetchedFile;
using FrameFileService = FileFetcher;
using NoFetchFileService = NoFetchFileFetcher;
using FrameDownloadFailed = FileFetchFailed;

// The file service of a live store: the user's token goes along, but only to the service's own
// origin, and a 401 refreshes the token once.
class AuthedFrameFileService final : public FrameFileService {
 public:
  // Reads the identity token; the flag forces a refresh. None when nobody is signed in.
  using TokenReader = std::function<QCoro::Task<std::optional<QString>>(bool forceRefresh)>;

  static constexpr int kMaxRedirects = 5;
  // Frames are screenshots of a page; anything much larger is not one.
  static constexpr qint64 kMaxBytes = 16 * 1024 * 1024;
  static constexpr Clock::Duration kTimeout = std::chrono::seconds(30);

  // serviceBase: the service's base address; only its origin receives the token.
  AuthedFrameFileService(std::shared_ptr<QNetworkAccessManager> http, TokenReader tokens,
                         QUrl serviceBase, std::shared_ptr<Clock> clock);

  QCoro::Task<FrameFileResponse> get(QUrl address, Headers headers) override;

 private:
  QCoro::Task<FrameFileResponse> send(QUrl address, Headers headers, std::optional<QString> token);
  QCoro::Task<std::optional<QString>> readToken(bool force);

  std::shared_ptr<QNetworkAccessManager> http_;
  TokenReader tokens_;
  QUrl serviceBase_;
  std::shared_ptr<Clock> clock_;
};

// One user's store of downloaded frame pictures: a private folder of files named after a digest
// of their address (no text from the service steers a path), kept 7 days, at most 400 of them.
class BrivoFrameCacheManager final : public FileStore {
 public:
  static constexpr std::chrono::seconds kStalePeriod{7 * 24 * 3600};
  static constexpr int kMaxFiles = 400;

  BrivoFrameCacheManager(QString key, QString folder, std::shared_ptr<FrameFileService> files,
                         std::shared_ptr<Clock> clock)
      : FileStore(std::move(key), std::move(folder), {kStalePeriod, kMaxFiles}, std::move(files),
                  std::move(clock)) {}

  // "brivo_frames_" and the first 16 hexadecimal characters of the SHA-256 of the id;
  // "brivo_frames_signed_out" without one.
  static QString keyFor(const std::optional<QString>& userId);
};

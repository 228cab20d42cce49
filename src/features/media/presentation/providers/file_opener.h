#pragma once

#include <qcoro/qcorotask.h>

#include <QRect>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

#include "core/di/provider.h"
#include "core/utils/lifetime_guard.h"
#include "records/media_ref.h"

class MediaApi;
class PrivateFiles;
class UrlLauncher;

// Opens a stored document in the desktop's default application: the bytes are downloaded into
// the user's private folder under a name of ours and handed to the launcher, only for the kinds
// we accept as attachments.
class FileOpener {
 public:
  FileOpener(std::shared_ptr<MediaApi> api, std::shared_ptr<PrivateFiles> files,
             std::shared_ptr<UrlLauncher> launcher);

  // Completes once the file has been handed over; a second call for an id still opening does
  // nothing. Throws when the download, the kind, the file or the launch fails.
  QCoro::Task<> open(MediaRef media, std::optional<QRect> origin = std::nullopt);

 private:
  std::shared_ptr<MediaApi> api_;
  std::shared_ptr<PrivateFiles> files_;
  std::shared_ptr<UrlLauncher> launcher_;
  QSet<QString> opening_;
  LifetimeGuard lifetime_;
};

// A kind we will not hand to another application, or a launch nobody took.
class FileNotOpened : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

extern const Provider<FileOpener> fileOpenerProvider;

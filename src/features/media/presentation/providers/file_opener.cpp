#include "features/media/presentation/providers/file_opener.h"

#include "core/di/provider_container.h"
#include "core/platform/url_launcher.h"
#include "features/media/data/media_api.h"
#include "features/media/data/private_files.h"
#include "features/media/domain/file_kind.h"
#include "features/media/domain/media_rules.h"

const Provider<FileOpener> fileOpenerProvider([](Ref& ref) {
  return std::make_shared<FileOpener>(ref.watch(mediaApiProvider), ref.watch(privateFilesProvider),
                                      ref.read(urlLauncherProvider));
});

namespace {

// The kind of the downloaded content: its bytes decide, with the stored type's own extension
// standing in for a name that has none a text file can be known by.
std::optional<QString> kindOf(const QByteArray& content, const MediaRef& media) {
  if (auto kind = MediaRules::sniffMime(content, media.name)) return kind;
  const QString extension = FileKind::extensionFor(media.mime);
  if (extension.isEmpty()) return std::nullopt;
  return MediaRules::sniffMime(content, QStringLiteral("file.") + extension);
}

}  // namespace

FileOpener::FileOpener(std::shared_ptr<MediaApi> api, std::shared_ptr<PrivateFiles> files,
                       std::shared_ptr<UrlLauncher> launcher)
    : api_(std::move(api)), files_(std::move(files)), launcher_(std::move(launcher)) {}

QCoro::Task<> FileOpener::open(MediaRef media, std::optional<QRect>) {
  if (opening_.contains(media.id)) co_return;
  opening_.insert(media.id);
  const auto alive = lifetime_.token();
  // Everything the work needs is held here, so it may finish after the opener is gone.
  auto api = api_;
  auto files = files_;
  auto launcher = launcher_;
  const QString id = media.id;
  std::exception_ptr failure;
  try {
    const QByteArray content = co_await api->bytes(id, media.bytes);
    const auto kind = kindOf(content, media);
    if (!kind) throw FileNotOpened("not a kind we open");
    const QString path = files->write(PrivateFiles::nameFor(id, media.name, *kind), content);
    if (!co_await launcher->openFile(path)) throw FileNotOpened("no application took the file");
  } catch (...) {
    // Handed on whole to the caller once the id is free again.
    failure = std::current_exception();
  }
  if (alive) opening_.remove(id);
  if (failure) std::rethrow_exception(failure);
}

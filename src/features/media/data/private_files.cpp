/*
 * Gives each user one folder under a common root and makes both owner-only before a file is
 * created there. write puts content under a given name, while writeNew has a unique name made;
 * both go through folder() first and delete a file they could not fill. The object holds only two
 * paths, so every check looks at the disk as it is at that moment. Emptying works on one user's
 * folder or on the whole root, and leaves the emptied folder itself in place.
 */
#include "features/media/data/private_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <stdexcept>

#include "core/auth/account_cleanup.h"
#include "core/di/provider_container.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/media/domain/file_kind.h"

namespace {

constexpr auto kOwnerOnlyDir =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr auto kOwnerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// mkpath also succeeds for a folder that already exists, so the mode is set every time and then
// read back from the disk. A link is refused even when it leads to a private folder.
void makePrivateDir(const QString& path) {
  if (!QDir().mkpath(path) || !QFile::setPermissions(path, kOwnerOnlyDir))
    throw std::runtime_error("the private folder could not be made");
  const QFileInfo info(path);
  if (!info.isDir() || info.isSymLink() ||
      info.permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther |
                            QFileDevice::ReadGroup | QFileDevice::WriteGroup))
    throw std::runtime_error("the private folder is not private");
}

}  // namespace

const Provider<QString> privateFilesRootProvider([](Ref&) {
  return std::make_shared<QString>(PrivateFiles::defaultRoot());
});

const Provider<PrivateFiles> privateFilesProvider([](Ref& ref) {
  return std::make_shared<PrivateFiles>(*ref.watch(privateFilesRootProvider),
                                        ref.watchState(currentUidProvider));
});

PrivateFiles::PrivateFiles(QString root, const std::optional<QString>& userId)
    : root_(std::move(root)), dir_(root_ + QLatin1Char('/') + folderKey(userId)) {}

QString PrivateFiles::defaultRoot() {
  return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
         QStringLiteral("/private");
}

// The key is the first 32 of the hash's 64 hex digits. "signed-out" has letters that are not hex
// digits, so no user's key can equal it.
QString PrivateFiles::folderKey(const std::optional<QString>& userId) {
  if (!userId || userId->isEmpty()) return QStringLiteral("signed-out");
  // A user id is the service's text: hashed, it can name nothing but this one folder.
  return QString::fromLatin1(
      QCryptographicHash::hash(userId->toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
}

QString PrivateFiles::folder() const {
  // The root goes first: making dir_ alone would create the root too, but with the default mode
  // and unchecked.
  makePrivateDir(root_);
  makePrivateDir(dir_);
  return dir_;
}

QString PrivateFiles::nameFor(const QString& id, const QString& name, const QString& mime) {
  QString stem;
  const QString own = name.isEmpty() ? QStringLiteral("file") : name;
  for (const QChar c : id + QLatin1Char('-') + own) {
    const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                       (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                       (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') ||
                       c == QLatin1Char('-');
    stem.append(plain ? c : QLatin1Char('_'));
  }
  // The name's own extension gives way to the one of the type the content really is.
  const QString extension = FileKind::extensionFor(mime);
  // With the extension "png", id "a1" and name "My pic.PNG" give "a1-My_pic.PNG", which loses
  // ".PNG" here and ends as "a1-My_pic.png" rather than "a1-My_pic.PNG.png".
  if (!extension.isEmpty() && stem.endsWith(QLatin1Char('.') + extension, Qt::CaseInsensitive))
    stem.chop(extension.size() + 1);
  while (stem.startsWith(QLatin1Char('.'))) stem.remove(0, 1);
  // Cutting before the extension is added keeps a long name from losing its type.
  stem = stem.left(kMaxStem);
  if (stem.isEmpty()) stem = QStringLiteral("file");
  return extension.isEmpty() ? stem : stem + QLatin1Char('.') + extension;
}

// Both sides are resolved, so a link higher up in the cache path does not spoil the comparison.
// The added slash keeps a sibling out: for the folder "/p/ab", "/p/ab/x" passes, but "/p/abc/x"
// and "/p/ab/d/x" do not.
bool PrivateFiles::holds(const QString& path) const {
  const QString inside = QFileInfo(dir_).canonicalFilePath();
  const QFileInfo info(path);
  if (inside.isEmpty() || !info.exists()) return false;
  const QString resolved = info.canonicalFilePath();
  return info.isFile() && !info.isSymLink() && resolved.startsWith(inside + QLatin1Char('/')) &&
         !resolved.mid(inside.size() + 1).contains(QLatin1Char('/'));
}

QString PrivateFiles::write(const QString& fileName, const QByteArray& content) const {
  const QString dir = folder();
  if (fileName.isEmpty() || fileName.contains(QLatin1Char('/')) ||
      fileName.startsWith(QLatin1Char('.')))
    throw std::runtime_error("a file name that would leave the private folder");
  const QString path = dir + QLatin1Char('/') + fileName;
  // An earlier copy (or anything else by that name, a link included) goes first, so the new file
  // is created by us with our mode.
  QFile::remove(path);
  QFile file(path);
  // NewOnly makes the open fail if something has taken the name since the removal, instead of
  // writing into it.
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnlyFile))
    throw std::runtime_error("the file could not be created");
  // Written bytes may still sit in the buffer, so only the flush shows whether the system accepted
  // them, for instance on a full disk.
  if (file.write(content) != content.size() || !file.flush()) {
    file.close();
    QFile::remove(path);
    throw std::runtime_error("the file could not be written");
  }
  file.close();
  if (!holds(path)) {
    QFile::remove(path);
    throw std::runtime_error("a file name that would leave the private folder");
  }
  return path;
}

// Empty content passes the length check in writeNew as 0 == 0, which leaves an empty file to
// record into.
QString PrivateFiles::newRecordingPath() const { return writeNew("dictation", "m4a", {}); }

QString PrivateFiles::writeNew(const QString& stem, const QString& extension,
                               const QByteArray& content) const {
  QTemporaryFile file(folder() + QLatin1Char('/') + stem + QStringLiteral("-XXXXXX.") + extension);
  // Otherwise the file would be deleted when this object goes out of scope, before the caller
  // could use the path.
  file.setAutoRemove(false);
  if (!file.open() || !file.setPermissions(kOwnerOnlyFile))
    throw std::runtime_error("a new private file could not be made");
  if (file.write(content) != content.size() || !file.flush()) {
    file.remove();
    throw std::runtime_error("a new private file could not be written");
  }
  return file.fileName();
}

namespace {

// Everything in the folder goes; a link is removed, never followed.
void clearFolder(const QString& path) {
  QDir dir(path);
  if (!dir.exists()) return;
  // Hidden and System bring in dot files and broken links, which a plain listing skips.
  for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot |
                                                  QDir::Hidden | QDir::System)) {
    // isDir follows links, so without the second test a link to a folder would have the contents
    // of its target deleted.
    if (entry.isDir() && !entry.isSymLink())
      QDir(entry.filePath()).removeRecursively();
    else
      QFile::remove(entry.filePath());
  }
}

}  // namespace

void PrivateFiles::empty() const { clearFolder(dir_); }

void PrivateFiles::emptyAll(const QString& root) { clearFolder(root); }

namespace {

// The id comes from the caller, not from privateFilesProvider, which follows the current user and
// may already have moved on.
QCoro::Task<> emptyFolderOf(QString root, QString userId) {
  PrivateFiles(std::move(root), userId).empty();
  co_return;
}

}  // namespace

void registerPrivateFilesCleanup(AccountCleanup& cleanup, ProviderContainer& container) {
  // The container is held by reference and must outlive the cleanup; the root is read only when
  // the cleanup runs.
  cleanup.onForgetFiles([&container](QString userId) {
    return emptyFolderOf(*container.read(privateFilesRootProvider), std::move(userId));
  });
}

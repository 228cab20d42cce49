#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>
#include <optional>

#include "core/di/provider.h"

class AccountCleanup;
class ProviderContainer;

// The files we write for the user (recordings, photos, opened attachments) live in one folder of
// the user's own, readable by nobody else, and never in the shared temporary folder. Names are
// ours: no text from the service can steer a file out of the folder. The folder is emptied when the
// user signs out and when the program starts, so nothing is left behind for long.
class PrivateFiles {
 public:
  // The user's folder under root; `userId` none means nobody is signed in.
  PrivateFiles(QString root, const std::optional<QString>& userId);

  // Where every user's folder lives: under the application's cache location.
  static QString defaultRoot();
  static QString folderKey(const std::optional<QString>& userId);

  // The folder, made when missing, mode 0700. Throws std::runtime_error when it cannot be made
  // private.
  QString folder() const;
  // A file name from the service id and the file's own name reduced to [A-Za-z0-9._-] (no leading
  // dot, at most kMaxStem characters before the extension), ending in the extension of the type.
  static QString nameFor(const QString& id, const QString& name, const QString& mime);
  // Writes the file under `fileName` (replacing an earlier copy), mode 0600, flushed, and gives
  // its path. Throws std::runtime_error when the name would leave the folder or writing fails.
  QString write(const QString& fileName, const QByteArray& content) const;
  // A fresh, unique, empty file for a recording (mode 0600), kept until deleted.
  QString newRecordingPath() const;
  // Writes content into a new file named stem-XXXXXX.extension (a unique name of ours), mode
  // 0600, flushed, and gives its path. Throws std::runtime_error when it cannot be written.
  QString writeNew(const QString& stem, const QString& extension, const QByteArray& content) const;
  // Whether the path names a file inside the folder (after resolving links).
  bool holds(const QString& path) const;
  // Deletes everything in the folder; a file that cannot be deleted is left silently.
  void empty() const;
  // Deletes every user's folder under root (at program start).
  static void emptyAll(const QString& root);

  static constexpr int kMaxStem = 80;

 private:
  QString root_;
  QString dir_;
};

// The signed-in user's private files; rebuilt when the user changes. Tests bind a folder.
extern const Provider<PrivateFiles> privateFilesProvider;
// Where privateFilesProvider puts its folders; tests bind a temporary one.
extern const Provider<QString> privateFilesRootProvider;

// Has the wipe of a leaving user empty the user's private folder.
void registerPrivateFilesCleanup(AccountCleanup& cleanup, ProviderContainer& container);

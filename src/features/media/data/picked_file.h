#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// A file the user picked to attach, read only once it is known to be acceptable.
struct PickedFile {
  QString name;  // the file's own name, without its folder
  QString mime;  // the sniffed type
  QByteArray content;
  // The sentence that refuses the file; the other fields are then empty.
  std::optional<QString> refusal;
};

// Checks the size on disk before reading anything, then the kind from the first bytes, and reads
// an accepted file whole; a file over the limit is never read, however large.
PickedFile readPickedFile(const QString& path);

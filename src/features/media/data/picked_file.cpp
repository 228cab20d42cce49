#include "features/media/data/picked_file.h"

#include <QFile>
#include <QFileInfo>

#include "features/media/domain/media_rules.h"

namespace {

PickedFile refused(const char* sentence) {
  PickedFile out;
  out.refusal = QString::fromUtf8(sentence);
  return out;
}

}  // namespace

PickedFile readPickedFile(const QString& path) {
  const QFileInfo info(path);
  if (!info.isFile()) return refused(MediaRules::kWrongKindText);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return refused(MediaRules::kUploadFailedText);
  // The kind first, from the first bytes alone: a file of a refused kind is told so whatever
  // its size. Only then the size, before the rest is read.
  const QByteArray head = file.read(MediaRules::kSniffBytes);
  const auto mime = MediaRules::sniffMime(head, info.fileName());
  if (!mime)
    return refused(MediaRules::isOldOffice(head) ? MediaRules::kOldOfficeText
                                                 : MediaRules::kWrongKindText);
  if (info.size() > MediaRules::kMaxBytes) return refused(MediaRules::kTooLargeText);
  // The file may have grown since it was measured: never read past the limit.
  QByteArray content = head + file.read(MediaRules::kMaxBytes + 1 - head.size());
  if (content.size() > MediaRules::kMaxBytes) return refused(MediaRules::kTooLargeText);
  return PickedFile{info.fileName(), *mime, std::move(content), std::nullopt};
}

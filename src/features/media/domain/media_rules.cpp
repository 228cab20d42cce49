/*
 * Decides what a file is from its leading bytes and, where these leave the type open, from its
 * name's extension, and sets how long a transfer may take. sniffMime tries the image and PDF
 * signatures first, so such content keeps its type whatever its name says. Only after that does
 * the extension choose among the Office and text types.
 */
#include "features/media/domain/media_rules.h"

#include <QStringList>
#include <algorithm>
#include <initializer_list>

namespace MediaRules {
namespace {

bool matches(const QByteArray& content, qsizetype offset, std::initializer_list<quint8> signature) {
  // Short or empty content is a mismatch, and the loop below relies on this to stay inside the
  // array: four bytes at offset 8 need at least 12.
  if (content.size() < offset + qsizetype(signature.size())) return false;
  qsizetype i = offset;
  for (const quint8 byte : signature)
    if (quint8(content[i++]) != byte) return false;
  return true;
}

constexpr std::initializer_list<quint8> kCompoundDocument = {0xD0, 0xCF, 0x11, 0xE0,
                                                             0xA1, 0xB1, 0x1A, 0xE1};

}  // namespace

bool isOldOffice(const QByteArray& content) { return matches(content, 0, kCompoundDocument); }

bool isDocument(const QString& mime) { return !mime.startsWith(QLatin1String("image/")); }

std::optional<QString> sniffMime(const QByteArray& content, const QString& fileName) {
  if (matches(content, 0, {0xFF, 0xD8, 0xFF})) return QStringLiteral("image/jpeg");
  if (matches(content, 0, {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}))
    return QStringLiteral("image/png");
  // Two matches, because bytes 4 to 7 lie between the fixed parts and may hold anything.
  if (matches(content, 0, {0x52, 0x49, 0x46, 0x46}) &&
      matches(content, 8, {0x57, 0x45, 0x42, 0x50}))
    return QStringLiteral("image/webp");
  if (matches(content, 0, {0x25, 0x50, 0x44, 0x46, 0x2D})) return QStringLiteral("application/pdf");

  // "Report.final.DOCX" gives "docx". A name without a dot gives an empty extension, which fits
  // none of the types below.
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  const QString extension = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();

  // A ZIP or compound document is whatever Office type its name claims, and nothing else.
  if (matches(content, 0, {0x50, 0x4B, 0x03, 0x04}) || isOldOffice(content)) {
    if (extension == QLatin1String("docx")) return QString::fromLatin1(kWordMime);
    if (extension == QLatin1String("pptx")) return QString::fromLatin1(kPowerPointMime);
    if (extension == QLatin1String("xlsx")) return QString::fromLatin1(kExcelMime);
    // A plain .zip or a .doc ends here, although its signature was recognised.
    return std::nullopt;
  }
  static const QStringList kTextExtensions = {"csv", "txt", "text", "md", "log"};
  if (kTextExtensions.contains(extension)) {
    // A zero byte marks the content as binary whatever its extension; one past the first
    // kSniffBytes goes unnoticed. The min is needed because first() must not be asked for more
    // than the array holds. An empty .txt passes as text.
    if (content.first(std::min<qsizetype>(content.size(), kSniffBytes)).contains('\0'))
      return std::nullopt;
    return extension == QLatin1String("csv") ? QStringLiteral("text/csv")
                                             : QStringLiteral("text/plain");
  }
  return std::nullopt;
}

std::chrono::milliseconds transferDeadline(qint64 byteCount) {
  constexpr qint64 kMebibyte = 1024 * 1024;
  // A size from outside is taken no larger than the largest file we accept: the arithmetic
  // below overflows near the largest 64-bit size, and no transfer needs more than that file's.
  const qint64 bytes = std::clamp<qint64>(byteCount, 0, kMaxBytes);
  // Rounds up to whole mebibytes: one byte counts as 1 and gets 40 s, zero bytes get 30 s, and the
  // 20 MB limit gets 30 + 200 = 230 s.
  const qint64 started = (bytes + kMebibyte - 1) / kMebibyte;
  return std::chrono::seconds(30) + std::chrono::seconds(10) * started;
}

}  // namespace MediaRules

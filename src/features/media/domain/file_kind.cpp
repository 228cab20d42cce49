/*
 * Turns a file's type, byte count and name into the short strings it is shown under, and maps
 * accepted types to file extensions. The functions keep no state; caption joins what label and
 * size return. Types are compared as exact, case-sensitive strings in both label and extensionFor,
 * so a newly accepted type has to be added to each, except that label takes any image type by its
 * prefix.
 */
#include "features/media/domain/file_kind.h"

#include <cmath>

#include "features/media/domain/media_rules.h"

namespace FileKind {

QString label(const QString& mime) {
  if (mime.startsWith(QLatin1String("image/"))) return QStringLiteral("Photo");
  if (mime == QLatin1String("application/pdf")) return QStringLiteral("PDF");
  if (mime == QLatin1String(kWordMime)) return QStringLiteral("Word");
  if (mime == QLatin1String(kPowerPointMime)) return QStringLiteral("PowerPoint");
  if (mime == QLatin1String(kExcelMime)) return QStringLiteral("Excel");
  if (mime == QLatin1String("text/csv")) return QStringLiteral("CSV");
  if (mime == QLatin1String("text/plain")) return QStringLiteral("Text");
  return QStringLiteral("File");
}

QString size(qint64 byteCount) {
  constexpr qint64 kKibibyte = 1024;
  constexpr qint64 kMebibyte = 1024 * 1024;
  if (byteCount < 1) return {};
  // Rounds up, so one byte shows as "1 KB" and 1025 bytes give (1025 + 1023) / 1024 = 2. The last
  // byte count below a mebibyte shows as "1024 KB".
  if (byteCount < kMebibyte)
    return QString::number((byteCount + kKibibyte - 1) / kKibibyte) + QStringLiteral(" KB");
  const double x = double(byteCount) / double(kMebibyte);
  // Tests the value before rounding: 9.96 goes on to the next line and shows as "10.0 MB", while
  // 10.4 shows as "10 MB".
  if (x >= 10) return QString::number(qint64(std::round(x))) + QStringLiteral(" MB");
  return QString::number(x, 'f', 1) + QStringLiteral(" MB");
}

QString caption(const QString& mime, qint64 byteCount) {
  const QString shortSize = size(byteCount);
  return shortSize.isEmpty() ? label(mime) : label(mime) + QStringLiteral(" · ") + shortSize;
}

QString tempName(const QString& id, const QString& name) {
  if (name.isEmpty()) return id + QStringLiteral("-file");
  QString cleaned = name;
  for (const QChar c : {QLatin1Char('\\'), QLatin1Char('/'), QLatin1Char(':')})
    cleaned.replace(c, QLatin1Char('_'));
  return id + QLatin1Char('-') + cleaned;
}

QString extensionFor(const QString& mime) {
  if (mime == QLatin1String("image/jpeg")) return QStringLiteral("jpg");
  if (mime == QLatin1String("image/png")) return QStringLiteral("png");
  if (mime == QLatin1String("image/webp")) return QStringLiteral("webp");
  if (mime == QLatin1String("application/pdf")) return QStringLiteral("pdf");
  if (mime == QLatin1String(kWordMime)) return QStringLiteral("docx");
  if (mime == QLatin1String(kPowerPointMime)) return QStringLiteral("pptx");
  if (mime == QLatin1String(kExcelMime)) return QStringLiteral("xlsx");
  if (mime == QLatin1String("text/csv")) return QStringLiteral("csv");
  if (mime == QLatin1String("text/plain")) return QStringLiteral("txt");
  return {};
}

}  // namespace FileKind

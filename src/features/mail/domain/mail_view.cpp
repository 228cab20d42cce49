/*
 * Turns the service's JSON into plain values and derives from them the texts, the file name and
 * the hash that the mail feature uses. Parsing runs downward: a MailOpened reads its MailView,
 * which in turn reads its list of MailFile. The free functions depend on their arguments alone, so
 * the same input gives the same result on every call.
 */
#include "features/mail/domain/mail_view.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <algorithm>

#include "core/utils/json.h"

namespace {

constexpr qint64 kMebibyte = 1024 * 1024;
constexpr qint64 kKibibyte = 1024;
// Room kept for the file's own name, so the whole name stays well within a file system's limit.
constexpr qsizetype kMaxTempNameBytes = 200;

std::optional<qint64> sizeOf(const Json& object) {
  const Json& value = readMember(object, "size");
  if (value.is_number_integer()) return value.get<qint64>();
  if (value.is_number_float()) {
    // The bounds lie just inside qint64's range of about 9.22e18, since converting a double beyond
    // it is undefined. The negated test turns NaN away too, as NaN fails both comparisons.
    const double d = value.get<double>();
    // Out of range is no size at all.
    if (!(d > -9.0e18 && d < 9.0e18)) return std::nullopt;
    return qint64(d);
  }
  return std::nullopt;
}

}  // namespace

MailFile MailFile::fromJson(const Json& object) {
  return MailFile{
      .id = readString(object, "id"),
      .name = readString(object, "name"),
      .mime = readStringOrNull(object, "mime"),
      .size = sizeOf(object),
  };
}

MailView MailView::fromJson(const Json& object) {
  // The image count is clamped while still 64 bits wide, so a huge number can't wrap into a
  // negative int.
  MailView view{
      .id = readString(object, "id"),
      .threadId = readString(object, "threadId"),
      .mailbox = readString(object, "mailbox"),
      .from = readString(object, "from"),
      .to = readString(object, "to"),
      .cc = readString(object, "cc"),
      .subject = readString(object, "subject"),
      .html = readString(object, "html"),
      .at = readDateOrNull(object, "at"),
      .remoteImages = int(std::clamp<qint64>(readInt(object, "remoteImages"), 0, 1 << 30)),
      .tooLarge = readBool(object, "tooLarge"),
  };
  for (const Json& file : asJsonList(readMember(object, "files")))
    view.files.append(MailFile::fromJson(file));
  return view;
}

QString MailView::senderName() const { return nameOf(from); }

QString MailView::senderAddress() const {
  static const QRegularExpression bracketed(QStringLiteral("<([^<>]+)>\\s*$"));
  if (const auto match = bracketed.match(from); match.hasMatch()) return match.captured(1);
  const QString trimmed = from.trimmed();
  return trimmed.contains(QLatin1Char('@')) ? trimmed : QString();
}

// Rests on a thread carrying the id of its first message.
bool MailView::hasEarlier() const { return !threadId.isEmpty() && threadId != id; }

MailOpened MailOpened::fromJson(const Json& object) {
  return MailOpened{.mail = MailView::fromJson(asJson(readMember(object, "mail")))};
}

QString mailTitle(const QString& subject) {
  const QString trimmed = subject.trimmed();
  return trimmed.isEmpty() ? QStringLiteral("(no subject)") : trimmed;
}

// The address goes before the quotes and the outer spaces. A text that is nothing but an address
// in angle brackets comes back whole, brackets included.
QString nameOf(const QString& display) {
  static const QRegularExpression trailingAddress(QStringLiteral("\\s*<[^>]*>\\s*$"));
  QString name = display;
  name.remove(trailingAddress);
  name.remove(QLatin1Char('"'));
  name = name.trimmed();
  return name.isEmpty() ? display.trimmed() : name;
}

QString fileSize(std::optional<qint64> bytes) {
  if (!bytes || *bytes <= 0) return QString();
  // 3,407,872 bytes are 3 whole MiB and 262,144 over: (2,621,440 + 524,288) / 1,048,576 gives 3,
  // so 33 tenths, shown as 3.3 MB. Splitting off the whole part first keeps the product far from
  // overflow.
  if (*bytes >= kMebibyte) {
    // Tenths of a MiB, a value exactly halfway going up.
    const qint64 tenths =
        (*bytes / kMebibyte) * 10 + ((*bytes % kMebibyte) * 10 + kMebibyte / 2) / kMebibyte;
    return QStringLiteral("%1.%2 MB").arg(tenths / 10).arg(tenths % 10);
  }
  // 1 byte shows as 1 KB and 1,025 bytes as 2 KB.
  return QStringLiteral("%1 KB").arg((*bytes + kKibibyte - 1) / kKibibyte);
}

QString mailTempName(const QString& key, const QString& fileName) {
  const QString digest = QString::fromLatin1(
      QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex().left(12));
  QString name = fileName;
  for (const QChar separator : {QLatin1Char('\\'), QLatin1Char('/'), QLatin1Char(':')})
    name.replace(separator, QLatin1Char('_'));
  if (name.isEmpty()) name = QStringLiteral("file");
  qsizetype bytes = name.toUtf8().size();
  qsizetype cut = 0;
  // Two units are at work: bytes counts UTF-8, cut counts UTF-16. A name of 100 three-byte
  // characters starts at 300 bytes, loses 34 characters and keeps 198 bytes.
  while (bytes > kMaxTempNameBytes && cut < name.size()) {
    // A whole character at a time: a surrogate pair goes together.
    const qsizetype width =
        name.at(cut).isHighSurrogate() && cut + 1 < name.size() && name.at(cut + 1).isLowSurrogate()
            ? 2
            : 1;
    bytes -= QStringView(name).mid(cut, width).toUtf8().size();
    cut += width;
  }
  return digest + QLatin1Char('-') + name.mid(cut);
}

quint32 stableHash32(const QString& text) {
  constexpr quint32 kOffset = 2166136261u;
  constexpr quint32 kPrime = 16777619u;
  quint32 hash = kOffset;
  for (const char byte : text.toUtf8()) {
    // Plain char may be signed; without the cast a byte above 127 could widen with its upper bits
    // set and change the hash.
    hash ^= quint8(byte);
    hash *= kPrime;
  }
  return hash;
}

#include "records/upi_request.h"

#include <QHashFunctions>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <cmath>

#include "core/utils/json.h"

namespace {

constexpr std::array<UpiAppInfo, 5> kApps{{
    {"googlePay", "Google Pay", "tez", "upi/pay", "gpay"},
    {"phonePe", "PhonePe", "phonepe", "pay", "phonepe"},
    {"paytm", "Paytm", "paytmmp", "upi/pay", "paytm"},
    {"cred", "CRED", "credpay", "upi/pay", "cred"},
    {"other", "Any UPI app", "upi", "pay", ""},
}};

bool isHex(QChar c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool holdsPercentEscape(const QString& text) {
  for (qsizetype i = 0; i + 2 < text.size(); ++i)
    if (text[i] == u'%' && isHex(text[i + 1]) && isHex(text[i + 2])) return true;
  return false;
}

// Percent-decodes one URI component strictly: a "%" without two hex digits after it, or bytes
// that are not UTF-8, fail. A "+" stays a "+".
std::optional<QString> decodeComponent(const QString& text) {
  QByteArray bytes;
  const QByteArray raw = text.toUtf8();
  for (qsizetype i = 0; i < raw.size(); ++i) {
    if (raw[i] != '%') {
      bytes.append(raw[i]);
      continue;
    }
    if (i + 2 >= raw.size() || !isHex(QLatin1Char(raw[i + 1])) || !isHex(QLatin1Char(raw[i + 2])))
      return std::nullopt;
    bytes.append(char(QByteArray::fromHex(raw.mid(i + 1, 2)).at(0)));
    i += 2;
  }
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString out = utf8(bytes);
  if (utf8.hasError()) return std::nullopt;
  return out;
}

// The payee name as the user should read it: senders encode it once, twice or three times.
QString readable(QString text) {
  text = text.trimmed();
  for (int round = 0; round < 2 && holdsPercentEscape(text); ++round) {
    const auto decoded = decodeComponent(text);
    if (!decoded) break;
    text = decoded->trimmed();
  }
  return text;
}

// Form decoding of one key or value: "+" is a space, escapes are UTF-8.
std::optional<QString> formDecode(QString text) {
  text.replace(u'+', u' ');
  return decodeComponent(text);
}

// The query as form pairs; none when an escape or its bytes are malformed.
std::optional<QList<std::pair<QString, QString>>> formPairs(const QString& query) {
  QList<std::pair<QString, QString>> pairs;
  for (const QString& item : query.split(u'&', Qt::SkipEmptyParts)) {
    const qsizetype eq = item.indexOf(u'=');
    const auto key = formDecode(eq < 0 ? item : item.left(eq));
    const auto value = formDecode(eq < 0 ? QString() : item.mid(eq + 1));
    if (!key || !value) return std::nullopt;
    pairs.append({*key, *value});
  }
  return pairs;
}

QString firstValue(const QList<std::pair<QString, QString>>& pairs, const QString& key) {
  for (const auto& [k, v] : pairs)
    if (k == key) return v;
  return {};
}

}  // namespace

std::optional<UpiRequest> UpiRequest::parse(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const QString link = readString(value, "uri").trimmed();
  if (link.isEmpty()) return std::nullopt;
  const QUrl url(link, QUrl::TolerantMode);
  if (!url.isValid() || url.scheme().toLower() != QLatin1String("upi")) return std::nullopt;
  // The query as the link wrote it: QUrl would already have decoded some escapes.
  const qsizetype mark = link.indexOf(u'?');
  QString query = mark < 0 ? QString() : link.mid(mark + 1);
  if (const qsizetype hash = query.indexOf(u'#'); hash >= 0) query.truncate(hash);
  const auto pairs = formPairs(query);
  if (!pairs) return std::nullopt;
  UpiRequest request;
  request.link = link;
  request.payeeAddress = firstValue(*pairs, QStringLiteral("pa")).trimmed();
  if (request.payeeAddress.isEmpty()) return std::nullopt;
  request.payeeName = readable(firstValue(*pairs, QStringLiteral("pn")));
  request.amountText = firstValue(*pairs, QStringLiteral("am")).trimmed();
  return request;
}

std::optional<QString> UpiRequest::amountLabel() const {
  bool ok = false;
  const double amount = QLocale::c().toDouble(amountText, &ok);
  if (!ok || !std::isfinite(amount) || amount <= 0) return std::nullopt;
  const QString fixed = QString::number(amount, 'f', 2);
  const qsizetype point = fixed.indexOf(u'.');
  return QStringLiteral("₹") + indianGroups(fixed.left(point)) + u'.' + fixed.mid(point + 1);
}

QString UpiRequest::indianGroups(const QString& digits) {
  if (digits.size() <= 3) return digits;
  QStringList groups{digits.right(3)};
  qsizetype end = digits.size() - 3;
  while (end > 0) {
    const qsizetype start = std::max<qsizetype>(0, end - 2);
    groups.prepend(digits.mid(start, end - start));
    end = start;
  }
  return groups.join(u',');
}

size_t qHash(const UpiRequest& request, size_t seed) { return qHash(request.link, seed); }

const UpiAppInfo& upiAppInfo(UpiApp app) { return kApps[static_cast<size_t>(app)]; }

QString upiAppLabel(UpiApp app) { return QString::fromUtf8(upiAppInfo(app).label); }

QUrl upiAppUri(UpiApp app, const UpiRequest& request) {
  const UpiAppInfo& info = upiAppInfo(app);
  const qsizetype mark = request.link.indexOf(u'?');
  const QString query = mark < 0 ? QString() : request.link.mid(mark + 1);
  QString text =
      QString::fromLatin1(info.scheme) + QStringLiteral("://") + QString::fromLatin1(info.path);
  if (!query.isEmpty()) text += u'?' + query;
  return QUrl(text, QUrl::TolerantMode);
}

QList<UpiApp> upiAppsForPlatform() {
  return {UpiApp::googlePay, UpiApp::phonePe, UpiApp::paytm, UpiApp::cred};
}

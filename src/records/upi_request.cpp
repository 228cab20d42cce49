#include "records/upi_request.h"

#include <QHashFunctions>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <string_view>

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
  // A byte-order mark is a character like any other here: dropped at the start, it would make
  // "%EF%BB%BF" a value on the card and none in the link handed on.
  QStringDecoder utf8(QStringDecoder::Utf8,
                      QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  QString out = utf8(bytes);
  if (utf8.hasError()) return std::nullopt;
  return out;
}

// Form decoding of one key or value: "+" is a space, escapes are UTF-8.
std::optional<QString> formDecode(QString text) {
  text.replace(u'+', u' ');
  return decodeComponent(text);
}

struct FormItem {
  QString key;
  QString value;
  QString raw;  // the item as the link wrote it
};

// The query as form items; none when an escape or its bytes are malformed, a key is more than
// letters, digits, "_", "." and "-", or a key comes twice in any case (which of two payees or
// amounts an app takes is its own choice, not the card's).
std::optional<QList<FormItem>> formItems(const QString& query) {
  static const QRegularExpression plainKey(QStringLiteral("^[A-Za-z0-9_.-]+$"));
  QList<FormItem> items;
  QSet<QString> keys;
  for (const QString& item : query.split(u'&', Qt::SkipEmptyParts)) {
    const qsizetype eq = item.indexOf(u'=');
    const auto key = formDecode(eq < 0 ? item : item.left(eq));
    const auto value = formDecode(eq < 0 ? QString() : item.mid(eq + 1));
    if (!key || !value || !plainKey.match(*key).hasMatch()) return std::nullopt;
    const QString folded = key->toLower();
    if (keys.contains(folded)) return std::nullopt;
    keys.insert(folded);
    items.append({*key, *value, item});
  }
  return items;
}

QString valueOf(const QList<FormItem>& items, const QString& key) {
  for (const FormItem& item : items)
    if (item.key == key) return item.value;
  return {};
}

// An amount as the UPI form writes it: digits, and at most two decimals after a point.
bool isPlainAmount(const QString& text) {
  static const QRegularExpression plain(QStringLiteral(R"(^[0-9]+(\.[0-9]{1,2})?$)"));
  return plain.match(text).hasMatch();
}

// A key or value written for a payment app: everything but letters, digits and "-._~@" escaped,
// the space as %20 (a "+" would read as a space in a form and as a plus elsewhere).
QString encodeForApp(const QString& text) {
  return QString::fromLatin1(QUrl::toPercentEncoding(text, "@"));
}

// An item the card does not read, as the link wrote it, with its own escapes and delimiters kept
// (a signature over it still holds) and every other byte escaped: QUrl would write a character
// that is not meant for text (U+3FFFF) as a broken UTF-8 sequence that no app reads back.
QString asWritten(const QString& raw) {
  static constexpr std::string_view kKept = "-._~!$&'()*+,;=:@/?%";
  QString out;
  for (const char byte : raw.toUtf8()) {
    const bool alnum = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                       (byte >= '0' && byte <= '9');
    if (alnum || kKept.find(byte) != std::string_view::npos)
      out += QLatin1Char(byte);
    else
      out += u'%' + QString::fromLatin1(QByteArray(1, byte).toHex().toUpper());
  }
  return out;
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
  const auto items = formItems(query);
  if (!items) return std::nullopt;
  UpiRequest request;
  request.link = link;
  request.payeeAddress = valueOf(*items, QStringLiteral("pa")).trimmed();
  if (request.payeeAddress.isEmpty()) return std::nullopt;
  // Decoded once, as any payment app reads it: a name that decodes again (%2541mazon) is shown
  // as the app will show it, not as the name it pretends to be.
  request.payeeName = valueOf(*items, QStringLiteral("pn")).trimmed();
  request.amountText = valueOf(*items, QStringLiteral("am")).trimmed();
  if (!request.amountText.isEmpty() && !isPlainAmount(request.amountText)) return std::nullopt;
  const std::pair<QString, const QString*> shown[] = {{QStringLiteral("pa"), &request.payeeAddress},
                                                      {QStringLiteral("pn"), &request.payeeName},
                                                      {QStringLiteral("am"), &request.amountText}};
  for (const FormItem& item : *items) {
    const auto own = std::find_if(std::begin(shown), std::end(shown),
                                  [&](const auto& s) { return s.first == item.key; });
    request.appQuery.append(own == std::end(shown)
                                ? asWritten(item.raw)
                                : own->first + u'=' + encodeForApp(*own->second));
  }
  return request;
}

std::optional<QString> UpiRequest::amountLabel() const {
  // Written from the digits themselves: a number type would round what it cannot hold.
  if (!isPlainAmount(amountText)) return std::nullopt;
  const qsizetype point = amountText.indexOf(u'.');
  QString whole = point < 0 ? amountText : amountText.left(point);
  const QString decimals = point < 0 ? QString() : amountText.mid(point + 1);
  while (whole.size() > 1 && whole.front() == u'0') whole.remove(0, 1);
  if (whole == u"0" && decimals.count(u'0') == decimals.size()) return std::nullopt;
  return QStringLiteral("₹") + indianGroups(whole) + u'.' + decimals.leftJustified(2, u'0');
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
  const QString query = request.appQuery.join(u'&');
  QString text =
      QString::fromLatin1(info.scheme) + QStringLiteral("://") + QString::fromLatin1(info.path);
  if (!query.isEmpty()) text += u'?' + query;
  return QUrl(text, QUrl::TolerantMode);
}

QList<UpiApp> upiAppsForPlatform() {
  return {UpiApp::googlePay, UpiApp::phonePe, UpiApp::paytm, UpiApp::cred};
}

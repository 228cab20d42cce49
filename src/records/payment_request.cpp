/*
 * Reads payment requests from JSON, writes them back under the same keys and hashes them.
 * PaymentRequest::parse hands the nested checkout to LinkPay::parse, and both take their texts
 * through textOf, so blank and wrongly typed values count as absent. A required text then falls
 * back to a default, while an optional one stays unset and is left out when written. The UPI link
 * is kept as text and interpreted only on request.
 */
#include "records/payment_request.h"

#include <QHashFunctions>

#include "core/utils/json.h"
#include "records/step_narration.h"

namespace {

// A text or a number, trimmed; nothing for an empty result or any other kind of value.
std::optional<QString> textOf(const Json& object, std::string_view key) {
  if (!object.is_object()) return std::nullopt;
  const auto it = object.find(std::string(key));
  if (it == object.end() || !(it->is_string() || it->is_number())) return std::nullopt;
  // Trimming comes before the emptiness test, so a value of only spaces is treated like a missing
  // key.
  QString text = jsonText(*it).trimmed();
  if (text.isEmpty()) return std::nullopt;
  return text;
}

// A JSON number truncated toward zero, else the fallback.
qint64 wholeNumber(const Json& object, std::string_view key, qint64 fallback) {
  const auto it = object.find(std::string(key));
  // The kind is checked before readInt is called, so a quantity sent as the text "2" gives the
  // fallback 1, not 2.
  if (it == object.end() || !it->is_number()) return fallback;
  return readInt(object, key, fallback);
}

}  // namespace

std::optional<LinkPay> LinkPay::parse(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  LinkPay link;
  link.status = textOf(value, "status").value_or(QStringLiteral("pending_approval"));
  link.amountText = textOf(value, "amountText").value_or(QString());
  link.merchant = textOf(value, "merchant").value_or(QString());
  link.approvalUrl = textOf(value, "approvalUrl").value_or(QString());
  if (const auto items = value.find("items"); items != value.end() && items->is_array()) {
    for (const Json& item : *items) {
      if (!item.is_object()) continue;
      const std::optional<QString> name = textOf(item, "name");
      // An item needs a name to be kept; its numbers may be missing. {"name": "Tea", "unitAmount":
      // 250} becomes Tea, quantity 1, unit amount 250.
      if (!name) continue;
      link.items.append(
          {*name, wholeNumber(item, "quantity", 1), wholeNumber(item, "unitAmount", 0)});
    }
  }
  link.test = readBool(value, "test");
  link.cardBrand = textOf(value, "cardBrand");
  link.cardLast4 = textOf(value, "cardLast4");
  link.note = textOf(value, "note");
  return link;
}

Json LinkPay::toJson() const {
  Json out = Json::object();
  out["status"] = toStd(status);
  out["amountText"] = toStd(amountText);
  out["merchant"] = toStd(merchant);
  out["approvalUrl"] = toStd(approvalUrl);
  Json list = Json::array();
  for (const LinkPayItem& item : items)
    list.push_back(Json{
        {"name", toStd(item.name)}, {"quantity", item.quantity}, {"unitAmount", item.unitAmount}});
  out["items"] = std::move(list);
  out["test"] = test;
  if (cardBrand) out["cardBrand"] = toStd(*cardBrand);
  if (cardLast4) out["cardLast4"] = toStd(*cardLast4);
  if (note) out["note"] = toStd(*note);
  return out;
}

std::optional<PaymentRequest> PaymentRequest::parse(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  PaymentRequest p;
  if (const auto upi = value.find("upi"); upi != value.end() && upi->is_object())
    p.upiLink = textOf(*upi, "uri");
  p.qrFrameId = textOf(value, "qrFrameId");
  p.total = textOf(value, "total");
  p.site = textOf(value, "site").value_or(QString());
  p.host = textOf(value, "host").value_or(QString());
  p.url = textOf(value, "url").value_or(QString());
  p.expiresAt = readDateOrNull(value, "expiresAt", QTimeZone::utc());
  // A null link leaves the field unset, but an empty object yields a LinkPay with status
  // pending_approval.
  if (const auto link = value.find("link"); link != value.end()) p.link = LinkPay::parse(*link);
  return p;
}

Json PaymentRequest::toJson() const {
  Json out = Json::object();
  // Nested under "uri" because parse looks for the link there; a flat text would be ignored on
  // reading.
  if (upiLink) out["upi"] = Json{{"uri", toStd(*upiLink)}};
  if (qrFrameId) out["qrFrameId"] = toStd(*qrFrameId);
  if (total) out["total"] = toStd(*total);
  out["site"] = toStd(site);
  out["host"] = toStd(host);
  out["url"] = toStd(url);
  if (expiresAt) out["expiresAt"] = toStd(iso(*expiresAt));
  if (link) out["link"] = link->toJson();
  return out;
}

std::optional<UpiRequest> PaymentRequest::upi() const {
  if (!upiLink) return std::nullopt;
  // UpiRequest::parse takes JSON, so the link is wrapped again. This runs on each call and nothing
  // is cached.
  return UpiRequest::parse(Json{{"uri", toStd(*upiLink)}});
}

QString PaymentRequest::siteLabel() const {
  if (!site.isEmpty()) return site;
  // The url is consulted only when host is empty: a host for which siteName returns nothing leads
  // straight to "the site".
  const QString from = host.isEmpty() ? url : host;
  const QString name = from.isEmpty() ? QString() : siteName(from);
  return name.isEmpty() ? QStringLiteral("the site") : name;
}

size_t qHash(const LinkPayItem& item, size_t seed) {
  return qHashMulti(seed, item.name, item.quantity, item.unitAmount);
}

size_t qHash(const LinkPay& link, size_t seed) {
  // Covers the fields the defaulted equality compares; a field added to the struct belongs here
  // too if it should influence the hash.
  seed = qHashMulti(seed, link.status, link.amountText, link.merchant, link.approvalUrl,
                    qHashRange(link.items.begin(), link.items.end()), link.test);
  seed = hashOptional(link.cardBrand, seed);
  seed = hashOptional(link.cardLast4, seed);
  return hashOptional(link.note, seed);
}

size_t qHash(const PaymentRequest& p, size_t seed) {
  seed = hashOptional(p.upiLink, seed);
  seed = hashOptional(p.qrFrameId, seed);
  seed = hashOptional(p.total, seed);
  seed = qHashMulti(seed, p.site, p.host, p.url);
  // Hashes the instant, as QDateTime equality compares it: 10:00 UTC and 12:00 at +02:00 are equal
  // and must hash alike. The leading true or false separates a set value from an unset one.
  seed =
      p.expiresAt ? qHashMulti(seed, true, p.expiresAt->toMSecsSinceEpoch()) : qHash(false, seed);
  return p.link ? qHashMulti(seed, true, *p.link) : qHash(false, seed);
}

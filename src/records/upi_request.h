#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

#include "core/utils/json_types.h"

// The reading of one UPI payment link: who is paid and how much. What the card shows of it is
// exactly what a payment app is handed (upiAppUri), so a link that could be read two ways is not
// read at all.
struct UpiRequest {
  QString link;          // the trimmed link, as the service gave it
  QString payeeAddress;  // pa, trimmed
  QString payeeName;     // pn, trimmed; may be empty
  QString amountText;    // am, trimmed; may be empty
  // The query items a payment app is handed, in the link's order: each as the link wrote it,
  // except pa, pn and am, written from the values above.
  QStringList appQuery;

  // From an object whose "uri" is the link: none unless the scheme is upi (in any case), the
  // query reads as a form, names each key once, names a payee address, and gives an amount, if
  // any, as digits with at most two decimals.
  static std::optional<UpiRequest> parse(const Json& value);

  QString payeeLabel() const { return payeeName.isEmpty() ? payeeAddress : payeeName; }
  // "₹" with the whole part grouped the Indian way and two decimals; none unless the amount is
  // digits with at most two decimals and above zero.
  std::optional<QString> amountLabel() const;
  // Digits grouped the Indian way: the last three, then pairs (12345678 → 1,23,45,678).
  static QString indianGroups(const QString& digits);

  bool operator==(const UpiRequest& other) const { return link == other.link; }
};

size_t qHash(const UpiRequest& request, size_t seed = 0);

// The UPI apps a link can be handed to, in the order they are offered.
enum class UpiApp { googlePay, phonePe, paytm, cred, other };

struct UpiAppInfo {
  const char* valueName;  // as the app's tile key names it
  const char* label;
  const char* scheme;
  const char* path;
  const char* logo;  // the logo image's name; empty for none
};

const UpiAppInfo& upiAppInfo(UpiApp app);
QString upiAppLabel(UpiApp app);
// The app's own link for the same payment: its scheme and path with the UPI link's query, each
// item as written except the payee, name and amount, which are written from what the card shows.
// The items the card does not read (a signature, a reference) go verbatim, so a payee's
// signature still matches.
QUrl upiAppUri(UpiApp app, const UpiRequest& request);
// The apps offered on this platform: every one but the generic entry.
QList<UpiApp> upiAppsForPlatform();

#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

#include "core/utils/json_types.h"

// The reading of one UPI payment link: who is paid and how much.
struct UpiRequest {
  QString link;          // the trimmed link, as the service gave it
  QString payeeAddress;  // pa
  QString payeeName;     // pn, made readable; may be empty
  QString amountText;    // am, trimmed; may be empty

  // From an object whose "uri" is the link: none unless the scheme is upi (in any case), the
  // query reads as a form and it names a payee address.
  static std::optional<UpiRequest> parse(const Json& value);

  QString payeeLabel() const { return payeeName.isEmpty() ? payeeAddress : payeeName; }
  // "₹" with the whole part grouped the Indian way and two decimals; none unless the amount is a
  // positive finite number.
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
// The app's own link for the same payment: its scheme and path with the UPI link's query copied
// verbatim (neither decoded nor encoded again, so the payee's signature still matches).
QUrl upiAppUri(UpiApp app, const UpiRequest& request);
// The apps offered on this platform: every one but the generic entry.
QList<UpiApp> upiAppsForPlatform();

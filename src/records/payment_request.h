#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "core/utils/json_types.h"
#include "records/upi_request.h"

// One line of a wallet checkout: the amount is in minor units of the currency.
struct LinkPayItem {
  QString name;
  qint64 quantity = 1;
  qint64 unitAmount = 0;

  bool operator==(const LinkPayItem&) const = default;
};

// A one-click wallet checkout the user approves in the wallet.
struct LinkPay {
  QString status = QStringLiteral("pending_approval");
  QString amountText;  // the total as the wallet shows it
  QString merchant;
  QString approvalUrl;  // the wallet page where the user approves or connects
  QList<LinkPayItem> items;
  bool test = false;
  std::optional<QString> cardBrand;
  std::optional<QString> cardLast4;
  std::optional<QString> note;  // the service's own sentence on the outcome

  // None unless the value is an object.
  static std::optional<LinkPay> parse(const Json& value);
  Json toJson() const;

  bool operator==(const LinkPay&) const = default;
};

// A payment the assistant hands over to the user: a UPI link, the site's own QR code, a wallet
// checkout, with the total and the site.
struct PaymentRequest {
  std::optional<QString> upiLink;
  std::optional<QString> qrFrameId;
  std::optional<QString> total;  // for display only, such as "₹499"; never computed with
  QString site;
  QString host;
  QString url;  // the payment page
  std::optional<QDateTime> expiresAt;
  std::optional<LinkPay> link;

  // None unless the value is an object; malformed fields fall back to their defaults.
  static std::optional<PaymentRequest> parse(const Json& value);
  Json toJson() const;

  // The reading of the UPI link, when there is one that reads.
  std::optional<UpiRequest> upi() const;
  // Whether the site's own QR code was captured: a frame with that id shows it, at `url`.
  bool hasQrFrame() const { return qrFrameId && !qrFrameId->isEmpty(); }
  // The site, else the readable name of the host or the page, else "the site".
  QString siteLabel() const;

  bool operator==(const PaymentRequest&) const = default;
};

size_t qHash(const LinkPayItem& item, size_t seed = 0);
size_t qHash(const LinkPay& link, size_t seed = 0);
size_t qHash(const PaymentRequest& payment, size_t seed = 0);

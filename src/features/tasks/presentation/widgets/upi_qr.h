#pragma once

#include <QWidget>

#include "features/tasks/domain/qr_code.h"
#include "records/upi_request.h"

// The UPI link as a QR code another phone can scan: black square modules on a white rounded
// box, each module a whole number of device pixels so the code stays crisp at any scale.
class UpiQr : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kCode = 100;  // the code's side, margin excluded
  static constexpr qreal kRadius = 18;

  // `size`: the side of the white box (the code sits centred in it).
  UpiQr(const UpiRequest& request, int size = 116, QWidget* parent = nullptr);

  // The code of the link a payment app is handed (upiAppUri): a phone that scans it reads the
  // payee, name and amount the card shows, whatever else the service's link text said (another
  // operation than a payment in its path, spaces around a value, a "+" for a space).
  static QrCode codeFor(const UpiRequest& request);
  const QrCode& code() const { return code_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QrCode code_;
};

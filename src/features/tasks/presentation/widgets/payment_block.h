#pragma once

#include <QPointer>
#include <QWidget>

#include "core/design/design_utils.h"
#include "records/payment_request.h"

// The site's own payment QR code, captured from its payment page: the frame fitted in a white
// box of a fixed height, with "Tap to zoom"; a tap opens it full screen.
class PaymentQrFrame : public Tappable {
  Q_OBJECT
 public:
  static constexpr int kHeight = 220;

  PaymentQrFrame(QString frameId, QString url, int height = kHeight, QWidget* parent = nullptr);

  const QString& frameId() const { return frameId_; }
  // Pushes the full-screen page of the code; returns it (null without a window).
  QWidget* open();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void showEvent(QShowEvent*) override;

 private:
  QString frameId_;
  QString url_;
  QPointer<QWidget> picture_;
  QWidget* chip_;
};

// How to pay a request: the UPI block, else the site's QR code, else a sentence saying there is
// nothing to pay with.
class PaymentBlock : public QWidget {
  Q_OBJECT
 public:
  enum class Form { upi, qrFrame, none };

  explicit PaymentBlock(const PaymentRequest& request, QWidget* parent = nullptr);
  Form form() const { return form_; }
  static Form formOf(const PaymentRequest& request);

 private:
  Form form_;
};

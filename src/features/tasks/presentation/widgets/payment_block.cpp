/*
 * Shows how a payment can be made, choosing one of three forms from the request at construction: a
 * UPI block, the captured picture of the site's QR code, or a line saying no code was found. The
 * picture box asks the window's container for its maker when shown and draws a broken-image icon
 * while it has no picture. A tap opens a full-screen page, which asks the same provider for a
 * zoomable view. A maker can be empty or return null, and each use has to allow for that.
 */
#include "features/tasks/presentation/widgets/payment_block.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/brivo_icons.h"
#include "core/design/design_context.h"
#include "core/design/styled_text.h"
#include "core/di/provider_container.h"
#include "core/widgets/icon_action.h"
#include "core/widgets/modal_overlay.h"
#include "features/tasks/presentation/providers/payment_providers.h"
#include "features/tasks/presentation/widgets/upi_pay_block.h"
#include "features/tasks/presentation/widgets/upi_qr.h"

namespace {

StyledText* line(const QString& text, const TextStyle& style, StyledText::ColorFn color,
                 const QString& name) {
  auto* label = new StyledText(text, style, std::move(color));
  label->setObjectName(name);
  return label;
}

// Without a container both makers come back empty, so callers test them before calling.
PaymentFrameViews frameViewsOf(const QWidget* context) {
  if (ProviderContainer* container = ProviderScope::of(context))
    return *container->read(paymentFrameViewsProvider);
  return {};
}

// The full-screen page of the site's QR code: a bar with a close button and "Payment QR" over
// the frame in a page the user can zoom into.
class QrFullPage final : public ModalOverlay {
 public:
  QrFullPage(QWidget* window, const QString& frameId, const QString& url) : ModalOverlay(window) {
    setObjectName(QStringLiteral("payment-qr-page"));
    page_ = new QWidget(this);
    // The overlay's own paintEvent fills the background behind this page.
    page_->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(page_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QWidget;
    bar->setFixedHeight(56);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 16, 0);
    auto* close = new IconAction(BrivoIcon::close, QStringLiteral("Close"), [this] { dismiss(); },
                                 {.color = [](const AppPalette& p) { return p.ink; }});
    close->setObjectName(QStringLiteral("payment-qr-close"));
    row->addWidget(close);
    row->addSpacing(8);
    row->addWidget(line(QStringLiteral("Payment QR"), TextStyle{.size = 18, .weight = 600}, ink,
                        QStringLiteral("payment-qr-title")),
                   1);
    column->addWidget(bar);
    const PaymentFrameViews views = frameViewsOf(window);
    QWidget* body = views.zoomable ? views.zoomable(frameId, url, nullptr) : nullptr;
    // An empty maker or a null result still gets a blank body, whose stretch keeps the bar and its
    // close button at the top.
    if (!body) body = new QWidget;
    body->setObjectName(QStringLiteral("payment-qr-zoom"));
    column->addWidget(body, 1);
    // The base constructor cannot reach this class's layoutPanel, and page_ did not exist then, so
    // the first layout is done here, before the page is shown.
    layoutPanel();
    show();
    raise();
  }

 protected:
  QWidget* panel() const override { return page_; }
  void layoutPanel() override { page_->setGeometry(rect()); }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), AppPalette::of(this).background);
  }

 private:
  QWidget* page_;
};

}  // namespace

PaymentQrFrame::PaymentQrFrame(QString frameId, QString url, int height, QWidget* parent)
    : Tappable(parent), frameId_(std::move(frameId)), url_(std::move(url)) {
  setObjectName(QStringLiteral("payment-qr-frame"));
  setAccessibleName(QStringLiteral("The payment page's QR code. Opens it full screen to zoom"));
  setFixedHeight(height);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  chip_ = new QWidget(this);
  chip_->setObjectName(QStringLiteral("payment-qr-zoom-chip"));
  // Clicks pass through the chip, and later through the picture, to the box itself, so a tap
  // anywhere on it opens the page.
  chip_->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* row = new QHBoxLayout(chip_);
  row->setContentsMargins(8, 3, 10, 3);
  row->setSpacing(4);
  // The box is white in both themes, so the chip keeps a dark grey of its own.
  const auto onWhite = [](const AppPalette&) { return QColor(0x5F, 0x63, 0x68); };
  row->addWidget(new IconView(BrivoIcon::zoomIn, 14, onWhite));
  row->addWidget(line(QStringLiteral("Tap to zoom"), TextStyle{.size = 11.5, .weight = 500},
                      onWhite, QStringLiteral("payment-qr-zoom-label")));
  chip_->adjustSize();
  connect(this, &QAbstractButton::clicked, this, [this] { open(); });
}

// The picture is made once and kept; if none came, each later show tries again.
void PaymentQrFrame::showEvent(QShowEvent*) {
  // The picture comes from the window's services: known once the box is shown in it.
  if (picture_) return;
  const PaymentFrameViews views = frameViewsOf(this);
  if (views.picture) picture_ = views.picture(frameId_, url_, this);
  if (!picture_) return;
  picture_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The box is already being shown, so the new child needs its geometry and show() given here.
  // Being younger than the chip it would also cover it, hence the raise() after.
  picture_->setGeometry(rect());
  picture_->show();
  chip_->raise();
}

QWidget* PaymentQrFrame::open() {
  // Without a host for the overlay nothing opens and the caller gets null.
  QWidget* window = overlayHostOf(this);
  if (!window) return nullptr;
  return new QrFullPage(window, frameId_, url_);
}

void PaymentQrFrame::resizeEvent(QResizeEvent* event) {
  Tappable::resizeEvent(event);
  if (picture_) picture_->setGeometry(rect());
  chip_->adjustSize();
  // The chip sits 8 pixels in from the right and bottom edges: a 100 by 24 chip in a 300 by 200
  // box goes to 192, 168.
  chip_->move(width() - chip_->width() - 8, height() - chip_->height() - 8);
}

void PaymentQrFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPainterPath box = roundedPath(QRectF(rect()), 14);
  const AppPalette p = AppPalette::of(this);
  // Behind the code, white as on the site's page. With nothing to draw it, the box shows that
  // no picture can come rather than a blank white space.
  painter.fillPath(box, picture_ ? QColor(Qt::white) : p.cardHigh);
  if (!picture_) {
    const qreal size = 48;
    paintIcon(painter,
              QRectF(QPointF(rect().center()) - QPointF(size, size) / 2, QSizeF(size, size)),
              BrivoIcon::brokenImage, p.muted, size);
  }
  // Moving the path half a pixel inwards keeps the 1-pixel outline wholly inside the widget; on
  // the edge itself, half of its width would be cut off.
  painter.setPen(QPen(p.hairline, 1));
  painter.drawPath(roundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14));
  // The chip stands on its own light pill so it reads over any picture.
  const QRectF chip = QRectF(chip_->geometry());
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 255, 255, 230));
  painter.drawPath(stadiumPath(chip));
  paintInk(painter, box, Qt::black);
}

// UPI wins over a captured frame when the request has both. A UPI link too long for a code falls
// through to the frame if there is one, and to none otherwise.
PaymentBlock::Form PaymentBlock::formOf(const PaymentRequest& request) {
  // A link longer than any QR code holds has no code to show, and is offered like none.
  if (const auto upi = request.upi(); upi && !UpiQr::codeFor(*upi).isNull()) return Form::upi;
  if (request.hasQrFrame()) return Form::qrFrame;
  return Form::none;
}

PaymentBlock::PaymentBlock(const PaymentRequest& request, QWidget* parent)
    : QWidget(parent), form_(formOf(request)) {
  setObjectName(QStringLiteral("payment-block"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  const QString site = request.siteLabel();
  // The dereferences below rely on formOf: upi() held a value when it chose upi, and hasQrFrame()
  // was true when it chose qrFrame. A change to that choice has to keep both true.
  switch (form_) {
    case Form::upi:
      column->addWidget(new UpiPayBlock(*request.upi(), this));
      break;
    case Form::qrFrame:
      column->addWidget(line(QStringLiteral("SCAN TO PAY"),
                             TextStyle{.size = 12, .weight = 700, .letterSpacing = 0.6}, ink,
                             QStringLiteral("payment-scan-caption")));
      column->addWidget(line(QStringLiteral("This is the QR on ") + site +
                                 QStringLiteral("'s payment page. Scan it with a UPI app on "
                                                "another phone."),
                             TextStyle{.size = 13}, muted, QStringLiteral("payment-scan-hint")));
      column->addWidget(
          new PaymentQrFrame(*request.qrFrameId, request.url, PaymentQrFrame::kHeight, this));
      break;
    case Form::none: {
      auto* row = new QWidget;
      row->setObjectName(QStringLiteral("payment-no-code"));
      auto* layout = new QHBoxLayout(row);
      layout->setContentsMargins(0, 0, 0, 0);
      layout->setSpacing(8);
      layout->addWidget(new IconView(BrivoIcon::info, 18, muted), 0, Qt::AlignTop);
      layout->addWidget(
          line(QStringLiteral("Brivo couldn't find a UPI code on ") + site +
                   QStringLiteral("'s payment page, so there's nothing to pay with here yet."),
               TextStyle{.size = 13}, muted, QStringLiteral("payment-no-code-text")),
          1);
      column->addWidget(row);
      break;
    }
  }
}

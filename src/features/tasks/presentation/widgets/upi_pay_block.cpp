/*
 * Offers a UPI payment as a QR code with the payee's details, and as a row of app tiles that open
 * the payment in the chosen app. The block first shows the platform's whole app list; once it is
 * shown, findInstalled() probes each app and rebuilds the row if some don't open. A tap runs
 * pay(), which takes the action away from all tiles until the launcher answers and shows a toast
 * on failure. Both coroutines may outlive the block, so they check a guarded pointer after
 * waiting. The code sits beside the words or above them, depending on the width.
 */
#include "features/tasks/presentation/widgets/upi_pay_block.h"

#include <QBoxLayout>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QtMath>

#include "core/design/app_palette.h"
#include "core/design/brivo_icons.h"
#include "core/design/design_context.h"
#include "core/design/styled_text.h"
#include "core/di/provider_container.h"
#include "core/errors/detach.h"
#include "core/widgets/brivo_toast.h"
#include "features/tasks/presentation/providers/payment_providers.h"
#include "features/tasks/presentation/widgets/upi_qr.h"

namespace {

constexpr int kTileWidth = 78;
constexpr int kTileHeight = 104;
constexpr qreal kLogoRadius = 10;

// Creates the label without a parent; the layout it is added to gives it one.
StyledText* words(const QString& text, const TextStyle& style, StyledText::ColorFn color,
                  const QString& name, int maxLines = 0) {
  auto* label = new StyledText(text, style, std::move(color));
  label->setObjectName(name);
  label->setMaxLines(maxLines);
  return label;
}

// One line of plain text in the system's fixed-pitch face, muted, cut with an ellipsis.
class MonoLine final : public QWidget {
 public:
  explicit MonoLine(QString text) : text_(std::move(text)) {
    setObjectName(QStringLiteral("upi-address"));
    // Screen readers get the full address even when the painted line is cut.
    setAccessibleName(text_);
    font_ = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    setLogicalPixelSize(font_, 12.5);
    // The text's width is kept out of the layout, so a long address cannot widen the block; it is
    // cut to whatever width the line is given. The height is fixed from the font, which must
    // therefore be set up first.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(qCeil(QFontMetricsF(font_).height()));
  }
  QString text() const { return text_; }
  QString shownText() const {
    // Worked out from the current width on each call, so the cut follows a resize.
    return QFontMetricsF(font_).elidedText(text_, Qt::ElideRight, width());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setFont(font_);
    painter.setPen(AppPalette::of(this).muted);
    painter.drawText(QRectF(rect()), Qt::AlignVCenter | Qt::AlignLeft, shownText());
  }

 private:
  QString text_;
  QFont font_;
};

}  // namespace

// --- logo and monogram -------------------------------------------------------------------

UpiAppLogo::UpiAppLogo(UpiApp app, QWidget* parent) : QWidget(parent), app_(app) {
  setObjectName(QStringLiteral("upi-logo"));
  setFixedSize(kSide, kSide);
  // Stays null for the generic entry, which paints an icon, and when the picture can't be loaded,
  // in which case paintEvent() falls back to the monogram.
  if (app != UpiApp::other) image_ = QImage(assetOf(app));
}

QString UpiAppLogo::assetOf(UpiApp app) {
  return QStringLiteral(":/assets/upi/") + QString::fromLatin1(upiAppInfo(app).logo) +
         QStringLiteral(".png");
}

UpiAppLogo::Monogram UpiAppLogo::monogramOf(UpiApp app) {
  switch (app) {
    case UpiApp::googlePay:
      return {Qt::white, QColor(0xFF1A73E8), QStringLiteral("G Pay")};
    case UpiApp::phonePe:
      // DM Sans has no Devanagari; scripts/setup installs this face.
      return {QColor(0xFF5F259F), Qt::white, QString::fromUtf16(u"\u092A\u0947"),
              QStringLiteral("Lohit Devanagari")};
    case UpiApp::paytm:
      return {Qt::white, QColor(0xFF00BAF2), QStringLiteral("paytm")};
    case UpiApp::cred:
      return {Qt::black, Qt::white, QStringLiteral("CRED")};
    case UpiApp::other:
      break;
  }
  // The ink is black at 54% opacity: 255 * 0.54 is 137.7, cut to an alpha of 137.
  return {Qt::white, QColor(0, 0, 0, int(255 * 0.54)), QStringLiteral("UPI")};
}

QFont UpiAppLogo::monogramFont(const Monogram& monogram) {
  QFont font = TextStyle{.size = 13, .weight = 700}.font();
  // Qt takes each letter from the first family that has it.
  if (!monogram.family.isEmpty()) font.setFamilies({monogram.family, font.family()});
  return font;
}

void UpiAppLogo::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPainterPath square = roundedPath(QRectF(rect()), kLogoRadius);
  // A white ground for the icon, and for pictures with transparent parts.
  painter.fillPath(square, Qt::white);
  if (app_ == UpiApp::other) {
    paintIcon(painter, QRectF(rect()), BrivoIcon::accountBalance, QColor(0x3C, 0x40, 0x43), 24);
    return;
  }
  // Cuts the picture's corners to the rounded square, along with whatever overflows it.
  painter.setClipPath(square);
  if (!image_.isNull()) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Covering the square: scaled to fill, the overflow cut.
    const QSizeF scaled = QSizeF(image_.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(QPointF((width() - scaled.width()) / 2, (height() - scaled.height()) / 2),
                        scaled);
    painter.drawImage(target, image_);
    return;
  }
  const Monogram mono = monogramOf(app_);
  painter.fillPath(square, mono.fill);
  QFont font = monogramFont(mono);
  // Scaled down to fit the square with a little room on each side.
  const qreal room = width() - 8;
  const qreal natural = QFontMetricsF(font).horizontalAdvance(mono.text);
  // Shrinks the font in proportion, never enlarges it. With 36 pixels of room and a text 48 wide
  // at size 13, the size becomes 13 * 36 / 48 = 9.75.
  if (natural > room) setLogicalPixelSize(font, 13 * room / natural);
  painter.setFont(font);
  painter.setPen(mono.ink);
  painter.drawText(QRectF(rect()), Qt::AlignCenter, mono.text);
}

// --- tile --------------------------------------------------------------------------------

UpiAppTile::UpiAppTile(UpiApp app, std::function<void()> onTap, QWidget* parent)
    : Tappable(parent), app_(app) {
  setObjectName(keyFor(app));
  setAccessibleName(QStringLiteral("Pay with ") + upiAppLabel(app));
  setFixedSize(kTileWidth, kTileHeight);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(6, 10, 6, 8);
  column->setSpacing(6);
  column->addWidget(new UpiAppLogo(app), 0, Qt::AlignHCenter);
  auto* label = words(upiAppLabel(app), TextStyle{.size = 12, .weight = 500}, ink,
                      QStringLiteral("upi-tile-label"), 2);
  label->setAlignment(Qt::AlignHCenter);
  column->addWidget(label);
  column->addStretch(1);
  auto* upi = words(QStringLiteral("UPI"), TextStyle{.size = 10, .weight = 600}, muted,
                    QStringLiteral("upi-tile-upi"), 1);
  upi->setAlignment(Qt::AlignHCenter);
  column->addWidget(upi);
  connect(this, &QAbstractButton::clicked, this, [this] {
    // A copy: the tap may take the action away (the block is busy) while it runs.
    const auto tap = onTap_;
    if (tap) tap();
  });
  // Goes through the setter so that a tile created without an action starts out disabled.
  setOnTap(std::move(onTap));
}

QString UpiAppTile::keyFor(UpiApp app) {
  return QStringLiteral("upi-tile-") + QString::fromLatin1(upiAppInfo(app).valueName);
}

void UpiAppTile::setOnTap(std::function<void()> onTap) {
  onTap_ = std::move(onTap);
  // The action doubles as the enabled state: an empty function disables the tile, which stops
  // clicks and makes paintEvent() fade it.
  setEnabled(bool(onTap_));
}

QSize UpiAppTile::sizeHint() const { return QSize(kTileWidth, kTileHeight); }

void UpiAppTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppPalette p = AppPalette::of(this);
  // Half a pixel in on each side, so the one-pixel border isn't cut at the widget's edge.
  const QPainterPath shape = roundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14);
  painter.setPen(QPen(p.hairline, 1));
  painter.setBrush(p.cardHigh);
  // Fades what this painter draws, the box and the ink. The logo and the labels are child widgets
  // and paint themselves.
  painter.setOpacity(isEnabled() ? 1 : 0.55);
  painter.drawPath(shape);
  paintInk(painter, shape, p.ink);
}

// --- block -------------------------------------------------------------------------------

UpiPayBlock::UpiPayBlock(UpiRequest request, QWidget* parent)
    : QWidget(parent), request_(std::move(request)) {
  setObjectName(QStringLiteral("upi-pay-block"));
  if (ProviderContainer* container = ProviderScope::of(parent ? parent : this))
    shown_ = *container->read(upiAppsProvider);
  else
    shown_ = upiAppsForPlatform();
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(12);
  top_ = new QBoxLayout(QBoxLayout::LeftToRight);
  top_->setSpacing(14);
  // The code and words come first in the column. buildApps() relies on that when it inserts the
  // row at index 1, and the note is added after both.
  column_->addLayout(top_);
  buildWords();
  buildApps();
  column_->addWidget(words(
      QStringLiteral(
          "Brivo can't pay for you. Your UPI app asks for your PIN, and only you can approve it."),
      TextStyle{.size = 12.5}, muted, QStringLiteral("upi-note")));
}

void UpiPayBlock::showEvent(QShowEvent*) {
  // The apps are asked about once the block stands in its window, whose services it uses.
  if (probed_) return;
  // Show events come again each time the block reappears; the flag is set before the probe starts
  // so that it runs just once for them.
  probed_ = true;
  detach(findInstalled(request_), "upi apps");
}

void UpiPayBlock::setRequest(UpiRequest request) {
  if (request == request_) return;
  request_ = std::move(request);
  buildWords();
  // Before the first show nothing is probed here, since showEvent() will use the request stored by
  // then. The tiles need no rebuild for the new request: pay() reads it at the moment of the tap.
  if (probed_) detach(findInstalled(request_), "upi apps");
}

bool UpiPayBlock::sideBySide() const { return top_->direction() == QBoxLayout::LeftToRight; }

void UpiPayBlock::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeCode(width());
}

void UpiPayBlock::placeCode(int width) {
  const auto direction = width >= kSideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
  // Resizes that stay on the same side of the threshold leave the layout alone. A width of exactly
  // kSideBySide counts as side by side.
  if (top_->direction() == direction) return;
  top_->setDirection(direction);
  // Beside the words the code is held at the top; above them it is held at the left.
  top_->setAlignment(qr_, direction == QBoxLayout::LeftToRight ? Qt::AlignTop : Qt::AlignLeft);
}

void UpiPayBlock::buildWords() {
  // takeAt() hands over the layout item but not the widget in it, so both are disposed of: the
  // item now, the widget once control is back in the event loop.
  while (QLayoutItem* item = top_->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  qr_ = new UpiQr(request_, kQrSize);
  // Takes the alignment from the present direction, because placeCode() returns early when the
  // direction is unchanged and would not set it on a new code.
  top_->addWidget(qr_, 0, sideBySide() ? Qt::AlignTop : Qt::AlignLeft);
  words_ = new QWidget;
  words_->setObjectName(QStringLiteral("upi-words"));
  wordsColumn_ = new QVBoxLayout(words_);
  wordsColumn_->setContentsMargins(0, 0, 0, 0);
  wordsColumn_->setSpacing(4);
  // Without an amount the caption drops it and the hint says the app will ask. With a label of
  // "₹250" the caption reads "PAY ₹250 WITH UPI".
  const std::optional<QString> amount = request_.amountLabel();
  wordsColumn_->addWidget(words(amount
                                    ? QStringLiteral("PAY ") + *amount + QStringLiteral(" WITH UPI")
                                    : QStringLiteral("PAY WITH UPI"),
                                TextStyle{.size = 12, .weight = 700, .letterSpacing = 0.6}, ink,
                                QStringLiteral("upi-caption"), 1));
  wordsColumn_->addWidget(words(QStringLiteral("to ") + request_.payeeLabel(),
                                TextStyle{.size = 15, .weight = 600}, ink,
                                QStringLiteral("upi-payee"), 2));
  wordsColumn_->addWidget(new MonoLine(request_.payeeAddress));
  wordsColumn_->addSpacing(4);
  wordsColumn_->addWidget(words(
      amount ? QStringLiteral("Tap your UPI app below, or scan the code from another phone.")
             : QStringLiteral("This code doesn't set an amount. Your UPI app will ask for it."),
      TextStyle{.size = 13}, muted, QStringLiteral("upi-hint")));
  wordsColumn_->addStretch(1);
  top_->addWidget(words_, 1);
}

void UpiPayBlock::buildApps() {
  QWidget* next;
  if (shown_.isEmpty()) {
    next = words(
        QStringLiteral("No UPI app found on this phone. Scan the code from another phone to pay."),
        TextStyle{.size = 13}, ink, QStringLiteral("upi-no-apps"));
  } else {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("upi-apps"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row keeps its own width and scrolls if it doesn't fit. Four tiles need 4 * 78 + 3 * 8 =
    // 336 pixels.
    scroll->setWidgetResizable(false);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* row = new QWidget;
    auto* tiles = new QHBoxLayout(row);
    tiles->setContentsMargins(0, 0, 0, 0);
    tiles->setSpacing(8);
    // Created without an action, hence disabled, until applyBusy() at the end hands the actions
    // out.
    for (UpiApp app : shown_) tiles->addWidget(new UpiAppTile(app, {}));
    // The scroll area won't size a widget it isn't allowed to resize, so the row has to take its
    // size before it is handed over.
    row->adjustSize();
    scroll->setWidget(row);
    scroll->setFixedHeight(row->sizeHint().height());
    next = scroll;
  }
  // Looked up before the old row is removed, so the new one takes its place. On the first build it
  // is 1, right after the code and words.
  const int at = apps_ ? column_->indexOf(apps_) : 1;
  if (apps_) {
    column_->removeWidget(apps_);
    apps_->deleteLater();
  }
  apps_ = next;
  column_->insertWidget(at, apps_);
  applyBusy();
}

void UpiPayBlock::applyBusy() {
  // The search goes through all descendants and so reaches the tiles inside the scroll area; the
  // "no app" text has none, and the loop does nothing.
  for (auto* tile : apps_->findChildren<UpiAppTile*>()) {
    const UpiApp app = tile->app();
    // A busy block hands out empty actions, which disables the tiles; afterwards each tile gets
    // its payment action back.
    tile->setOnTap(busy_ ? std::function<void()>() : [this, app] { detach(pay(app), "upi pay"); });
  }
}

// Takes the request by value, because setRequest() may replace the member while a probe is
// awaited.
QCoro::Task<> UpiPayBlock::findInstalled(UpiRequest request) {
  QPointer<UpiPayBlock> self(this);
  ProviderContainer* container = ProviderScope::of(this);
  // Without a container there is nothing to probe with, and the list chosen in the constructor
  // stays.
  if (!container) co_return;
  // Starts from the full list, not from shown_, so an app dropped by an earlier probe can come
  // back for a new request.
  const QList<UpiApp> apps = *container->read(upiAppsProvider);
  const UpiLinkCheck probe = *container->read(upiProbeProvider);
  QList<UpiApp> found;
  for (const UpiApp app : apps) {
    // The generic entry is kept without a probe. If googlePay opens and cred doesn't, a list of
    // googlePay, cred and other becomes googlePay and other.
    if (app == UpiApp::other) {
      found.append(app);
      continue;
    }
    bool opens = true;
    try {
      opens = co_await probe(upiAppUri(app, request));
    } catch (const std::exception&) {
      // Kept on offer: the launch will tell.
      opens = true;
    }
    // Checked after each wait; up to here the loop has used locals alone, which survive the block.
    if (!self) co_return;
    if (opens) found.append(app);
  }
  // The order follows the provider's list, so an equal result means the same tiles, and the row
  // keeps its scroll position.
  if (found == shown_) co_return;
  shown_ = found;
  buildApps();
}

QCoro::Task<> UpiPayBlock::pay(UpiApp app) {
  // Stops a second launch while one is still awaited.
  if (busy_) co_return;
  ProviderContainer* container = ProviderScope::of(this);
  // Copied out before the wait. Without a container it is empty, the launch is skipped, and the
  // user gets the same message as for a failed one.
  const UpiLinkCheck launch = container ? *container->read(upiLauncherProvider) : UpiLinkCheck();
  busy_ = true;
  applyBusy();
  QPointer<UpiPayBlock> self(this);
  bool opened = false;
  try {
    if (launch) opened = co_await launch(upiAppUri(app, request_));
  } catch (const std::exception&) {
    // An exception counts as an app that didn't open, so the tiles are still given back below.
    opened = false;
  }
  // The user may have left the page while the app was opening; nothing of the block is used before
  // this check.
  if (!self) co_return;
  busy_ = false;
  applyBusy();
  if (!opened) BrivoToast::error(this, QStringLiteral("Couldn't open ") + upiAppLabel(app) + u'.');
}

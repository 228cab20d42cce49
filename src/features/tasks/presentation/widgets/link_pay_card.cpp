/*
 * Builds the card of a checkout paid through the Link wallet, once, in the constructor: header,
 * title, items and total, then two buttons while the user must act, or a sentence on the outcome.
 * Both statuses are read there, so a change in either needs a new widget; afterwards setBusy and a
 * decline in flight change only whether the decline button is enabled. The first button opens the
 * wallet's page through approve, the second sends the answer cancel through decline. Both run as
 * detached coroutines and have to cope with the card being deleted while they wait.
 */
#include "features/tasks/presentation/widgets/link_pay_card.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>
#include <memory>

#include "core/design/contrast.h"
#include "core/design/design_context.h"
#include "core/design/pills.h"
#include "core/di/provider_container.h"
#include "core/errors/detach.h"
#include "core/errors/error_text.h"
#include "core/navigation/open_url.h"
#include "core/text/readable_text.h"
#include "core/utils/log.h"
#include "core/widgets/brivo_toast.h"
#include "features/tasks/presentation/widgets/hold_countdown.h"
#include "features/tasks/presentation/widgets/payment_parts.h"

namespace {

// Where the card opens the wallet's page from: a toast over its window, the screen's container.
class CardLinkContext final : public LinkContext {
 public:
  explicit CardLinkContext(QWidget* card) : card_(card) {}
  bool mounted() const override { return card_ != nullptr; }
  ProviderContainer* container() const override {
    return card_ ? ProviderScope::of(card_) : nullptr;
  }
  void showMessage(const QString& text) override {
    if (card_) BrivoToast::show(card_, text);
  }
  void push(const QString&) override {}

 private:
  // Held weakly, since the opener may still use this context after the card is deleted; it then
  // finds no container and shows no toast.
  QPointer<QWidget> card_;
};

// A line of the checkout: the label filling the width, the amount after it, top-aligned.
QHBoxLayout* checkoutLine(const QString& label, const QString& amount, bool total) {
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  const TextStyle style{.size = total ? 15.0 : 14.0, .weight = total ? 600 : 400};
  // The stretch of 1 here against 0 on the amount gives all spare width to the label, which keeps
  // the amounts at the right edge.
  row->addWidget(
      cardText(label, style, total ? ink : muted,
               total ? QStringLiteral("link-pay-total-label") : QStringLiteral("link-pay-item"), 0),
      1, Qt::AlignTop);
  auto* value = cardText(
      amount, style, ink,
      total ? QStringLiteral("link-pay-total") : QStringLiteral("link-pay-item-amount"), 1);
  value->setAlignment(Qt::AlignRight);
  row->addWidget(value, 0, Qt::AlignTop);
  return row;
}

}  // namespace

LinkPayCard::LinkPayCard(MessageCard card, LinkPay link, PaymentAnswer answer, bool busy,
                         QWidget* parent)
    : QWidget(parent),
      card_(std::move(card)),
      link_(std::move(link)),
      answer_(std::move(answer)),
      busy_(busy) {
  setObjectName(QStringLiteral("link-pay-card-host"));
  const bool pending = card_.status == CardStatus::pending;
  const bool connect = connects(card_, link_);
  const bool act = acting(card_, link_);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* frame = new PaymentCardFrame;
  frame->setObjectName(QStringLiteral("link-pay-card"));
  frame->setActing(act);
  outer->addWidget(frame);
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(18, 16, 18, 16);
  column->setSpacing(10);

  std::optional<CardChip> chip;
  // A pending card gets no chip, even when its link status has one in chipOf.
  if (!pending) chip = cardStatusChip(card_, chipOf(link_), PaymentCard::saidPaid(card_));
  // Connecting counts as acting too, so connect has to be tested first or its caption would never
  // show.
  const QString caption = connect ? QStringLiteral("CONNECT LINK")
                          : act   ? QStringLiteral("APPROVE IN LINK")
                                  : QStringLiteral("BRIVO · LINK");
  column->addLayout(paymentHeaderRow(
      act ? BrivoIcon::pauseCircle : BrivoIcon::payments,
      act ? IconView::ColorFn([](const AppPalette& p) { return terracottaMark(p); })
          : IconView::ColorFn(muted),
      caption, TextStyle{.size = 12, .weight = act ? 600 : 500, .letterSpacing = 0.6},
      act ? StyledText::ColorFn(ink) : StyledText::ColorFn(muted), chip));

  column->addWidget(cardText(readableTitle(card_.title).trimmed(),
                             TextStyle{.size = 17, .weight = 600}, ink,
                             QStringLiteral("link-pay-title"), kCardTitleLines));

  const std::optional<QDateTime> end =
      card_.payment ? card_.payment->expiresAt : std::optional<QDateTime>();
  // The countdown needs both a user who must still act and an end time. Running out changes only
  // its own text and colours, not the buttons below.
  if (act && end)
    column->addWidget(new HoldCountdown(*end, QStringLiteral("Expires in"),
                                        QStringLiteral("This request has expired"), frame),
                      0, Qt::AlignLeft);
  const QString detail = readableText(card_.detail.value_or(QString())).trimmed();
  if (act && !detail.isEmpty())
    column->addWidget(
        cardText(detail, TextStyle{.size = 14}, muted, QStringLiteral("link-pay-detail")));

  // Each line is quantity times unit price in minor units, so 3 at 250 reads $7.50. The total
  // below is the text that came with the link, not a sum of these lines.
  for (const LinkPayItem& item : link_.items)
    column->addLayout(checkoutLine(itemLabel(item), money(item.quantity * item.unitAmount), false));
  column->addLayout(
      checkoutLine(QStringLiteral("Total at ") + link_.merchant, link_.amountText, true));
  if (link_.test)
    column->addWidget(cardText(QStringLiteral("Test mode: nothing is charged."),
                               TextStyle{.size = 12.5}, muted, QStringLiteral("link-pay-test")));

  // The buttons exist only on this branch; otherwise decline_ stays null, which applyBusy tests
  // for. Without an approval address the first button gets an empty callback, as there is no page
  // to open.
  if (act) {
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    // Opens the wallet's page only; whether it opened is the opener's to tell.
    primary_ = new InkPill(
        connect ? QStringLiteral("Connect") : QStringLiteral("Approve in Link"),
        link_.approvalUrl.isEmpty() ? std::function<void()>()
                                    : [this] { detach(approve(), "link pay approve"); },
        {.expand = false,
         .height = 44,
         .key = connect ? QStringLiteral("link-pay-connect") : QStringLiteral("link-pay-approve")});
    decline_ = new OutlinePill(
        connect ? QStringLiteral("Not now") : QStringLiteral("Decline"),
        [this] {
          // One decline at a time: sending_ is set before the coroutine starts and stays set until
          // decline clears it, so a second click stops here. So does a click on a card without an
          // answer callback.
          if (busy_ || sending_ || !answer_) return;
          sending_ = true;
          applyBusy();
          detach(decline(), "link pay decline");
        },
        {.expand = false,
         .height = 44,
         .key = connect ? QStringLiteral("link-pay-not-now") : QStringLiteral("link-pay-decline")});
    buttons->addWidget(primary_);
    buttons->addWidget(decline_);
    buttons->addStretch(1);
    column->addLayout(buttons);
    // A card built while busy starts with its decline disabled.
    applyBusy();
  } else {
    column->addWidget(cardText(
        outcome(link_), TextStyle{.size = 14},
        [](const AppPalette& p) { return ColorFade::fade(p.ink, 0.85); },
        QStringLiteral("link-pay-outcome")));
  }
}

void LinkPayCard::setBusy(bool busy) {
  busy_ = busy;
  applyBusy();
}

void LinkPayCard::applyBusy() {
  // The wallet's page may be opened again while a decline is in flight; only the decline waits.
  if (decline_) decline_->setEnabled(!(busy_ || sending_));
}

QCoro::Task<> LinkPayCard::approve() {
  // Only a web page of the wallet leaves the application; openExternalUrl refuses the rest.
  const QString address = link_.approvalUrl;
  if (QUrl(address.trimmed()).scheme().toLower() != QLatin1String("https")) {
    BrivoToast::show(this, QString::fromUtf8(kInvalidLinkText));
    co_return;
  }
  // An opener from the container takes precedence; with no container, or an empty opener,
  // openExternalUrl is called directly.
  ProviderContainer* container = ProviderScope::of(this);
  const std::shared_ptr<UrlOpener> opener =
      container ? container->read(urlOpenerProvider) : nullptr;
  const std::shared_ptr<LinkContext> context = std::make_shared<CardLinkContext>(this);
  auto opening =
      opener && *opener ? (*opener)(context, address) : openExternalUrl(context, address);
  // The address, opener and context are locals of the coroutine, and nothing of the card is
  // touched after this wait, so the card may be deleted while the page opens.
  co_await std::move(opening);
}

QCoro::Task<> LinkPayCard::decline() {
  // The card may be deleted while the answer is on its way, so the callback is copied into the
  // coroutine and the card is used afterwards only if self still holds it. A caught error is
  // logged and then ends like a success: sending_ is cleared, and the button can be pressed again
  // unless the owner has set busy.
  QPointer<LinkPayCard> self(this);
  const PaymentAnswer answer = answer_;
  try {
    co_await answer(QStringLiteral("cancel"));
  } catch (const std::exception& error) {
    logLine(QStringLiteral("[payments] the decline was not sent: ") + errorText(error));
  }
  if (!self) co_return;
  sending_ = false;
  applyBusy();
}

// Both must be waiting: a link left at needs_wallet on a card no longer pending offers nothing to
// connect.
bool LinkPayCard::connects(const MessageCard& card, const LinkPay& link) {
  return card.status == CardStatus::pending && link.status == QLatin1String("needs_wallet");
}

bool LinkPayCard::acting(const MessageCard& card, const LinkPay& link) {
  return connects(card, link) ||
         (card.status == CardStatus::pending && link.status == QLatin1String("pending_approval"));
}

QString LinkPayCard::brand(const QString& cardBrand) {
  if (cardBrand.isEmpty()) return QStringLiteral("Card");
  return cardBrand.left(1).toUpper() + cardBrand.mid(1);
}

QString LinkPayCard::money(qint64 minorUnits) {
  // Below zero is a refund or a discount: written with a leading minus.
  const bool negative = minorUnits < 0;
  // Adding one before negating keeps the lowest qint64 from overflowing: -5 gives 4 + 1 = 5 and
  // reads -$0.05.
  const quint64 a = negative ? quint64(-(minorUnits + 1)) + 1 : quint64(minorUnits);
  QString whole = QString::number(a / 100);
  // Commas go in from the right so the positions still to come stay valid: 123456789 has the whole
  // part 1234567, gets commas at 4 and then 1, and reads $1,234,567.89.
  for (qsizetype at = whole.size() - 3; at > 0; at -= 3) whole.insert(at, u',');
  return (negative ? QStringLiteral("-$") : QStringLiteral("$")) + whole + u'.' +
         QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
}

QString LinkPayCard::itemLabel(const LinkPayItem& item) {
  if (item.quantity >= 2) return item.name + QStringLiteral(" × ") + QString::number(item.quantity);
  return item.name;
}

std::optional<CardChip> LinkPayCard::chipOf(const LinkPay& link) {
  const QString& s = link.status;
  if (s == QLatin1String("failed")) return CardChip{"Failed", CardTone::danger};
  if (s == QLatin1String("requires_action") || s == QLatin1String("not_ready"))
    return CardChip{"Needs action", CardTone::terracotta};
  // This is the link's status, not the card's: Pay was pressed and no confirmation came, so the
  // user is asked to check.
  if (s == QLatin1String("pending")) return CardChip{"Check status", CardTone::terracotta};
  if (s == QLatin1String("canceled")) return CardChip{"Withdrawn", CardTone::cardHigh};
  return std::nullopt;
}

QString LinkPayCard::outcome(const LinkPay& link) {
  // A note on the link replaces every sentence below, whatever the status.
  if (link.note) return *link.note;
  const QString shop = link.merchant.isEmpty() ? QStringLiteral("the shop") : link.merchant;
  QString cardPart;
  // Brand visa with last digits 1234 adds "· Visa •••• 1234" to the paid and approved sentences; a
  // missing brand reads Card.
  if (link.cardLast4)
    cardPart = QStringLiteral(" · ") + brand(link.cardBrand.value_or(QString())) +
               QStringLiteral(" •••• ") + *link.cardLast4;
  const QString& s = link.status;
  if (s == QLatin1String("succeeded"))
    return QStringLiteral("Paid ") + link.amountText + QStringLiteral(" at ") + shop + cardPart;
  if (s == QLatin1String("approved") || s == QLatin1String("submitted"))
    return QStringLiteral("Approved — paying…") + cardPart;
  if (s == QLatin1String("failed"))
    return QStringLiteral("The payment at ") + shop + QStringLiteral(" didn't go through.");
  static const std::pair<const char*, const char*> kSentences[] = {
      {"denied", "You declined. Nothing was charged."},
      {"expired", "The approval timed out. Nothing was charged."},
      {"requires_action", "Link needs one more step from you."},
      {"pending",
       "Pay was pressed, with no confirmation. Check your order email or Link activity."},
      {"not_ready", "Link isn't ready for this account. Finish setup in the Link app."},
      {"connected", "Link connected."},
      {"not_now", "Not now. Nothing was paid."},
      {"connect_expired", "Link wasn't connected in time. Nothing was paid."},
      {"connect_failed", "Link wasn't connected. Nothing was paid."},
  };
  for (const auto& [status, sentence] : kSentences)
    if (s == QLatin1String(status)) return QString::fromUtf8(sentence);
  // Reached by canceled and by any status not named above, so a new status that can involve a
  // charge needs its own sentence before this.
  return QStringLiteral("Withdrawn. Nothing was charged.");
}

/*
 * Draws approvals that concern the browser as a card, from the reading browserApproval() makes of
 * the raw message. render() builds a new box of widgets on each call, and the pending status
 * decides between the full form with buttons and the short answered form. The don't-ask-again
 * choice lives in approval_, outside those widgets, and is read when the approve button is tapped.
 * registerBrowserCards() claims a card by the same reading that render() depends on.
 */
#include "features/browser/presentation/widgets/browser_approval_card.h"

#include <QVBoxLayout>

#include "card_kit/card_kinds.h"
#include "card_kit/card_parts.h"
#include "core/text/readable_text.h"
#include "core/widgets/brivo_loader.h"
#include "features/browser/domain/browser_approval.h"

BrowserApprovalCardView::BrowserApprovalCardView(CardInputs inputs, std::shared_ptr<CardHost> host,
                                                 QWidget* parent)
    : CardView(std::move(inputs), std::move(host), parent) {
  // Called from this constructor's body, where a virtual call already reaches this class's
  // render(); from the base constructor it would not.
  redraw();
}

void BrowserApprovalCardView::render(const MessageCard& card) {
  // The card's own address wins; the host's page is the fallback.
  const std::optional<QString> page = card.url ? card.url : host().pageUrl();
  const std::optional<BrowserApproval> read =
      browserApproval(card.action, page, card.detail, card.taskId, card.title);
  if (!read) return;
  const BrowserApproval& approval = *read;
  const bool pending = card.status == CardStatus::pending;
  // Made on the first pending render and kept, so that rebuilding the widgets does not lose a
  // ticked don't-ask-again box.
  if (pending && !approval_)
    approval_.emplace(readableTitle(card.alwaysAllows.value_or(QString())));
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("browser-approval"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(kCardPadding);
  column->setSpacing(10);
  // Captures the flag by value, because the widgets keep this function after render() has
  // returned.
  const auto headColor = [pending](const AppPalette& p) { return pending ? p.ink : p.muted; };
  QList<QWidget*> header{
      pending ? static_cast<QWidget*>(new PauseMark(headColor))
              : new IconView(BrivoIcon::publicGlobe, 16, headColor),
      cardText(pending ? QStringLiteral("WAITING FOR YOU") : QStringLiteral("BRIVO · BROWSING"),
               TextStyle{.size = 11.5, .weight = 600, .letterSpacing = 0.8}, headColor),
      nullptr};
  if (!pending) header.append(new CardStatusChip(cardStatusChip(card)));
  column->addWidget(cardHBox(header, 6));
  const QString question = readableTitle(approval.question).trimmed();
  column->addWidget(cardText(question.isEmpty() ? QStringLiteral("Go ahead?") : question,
                             TextStyle{.size = 17, .weight = 600}, cardInk(),
                             QStringLiteral("card-title"), kCardTitleLines));
  const QString detail = readableText(approval.detail).trimmed();
  // The detail tells what will happen, so it is left out once the card is answered.
  if (pending && !detail.isEmpty())
    column->addWidget(cardText(detail, TextStyle{.size = 14.5}, cardInk()));
  const QString task = readableTitle(approval.task.value_or(QString())).trimmed();
  if (!task.isEmpty()) column->addWidget(makeCardRow(CardRow::of(QStringLiteral("Task"), task)));
  if (approval.site)
    column->addWidget(makeCardRow(CardRow::of(QStringLiteral("Site"), *approval.site)));
  // Rules are picked from the raw detail, line by line, and stay visible after the answer. The
  // line is trimmed before the test, so an indented "  Your rule: ..." counts too, but the match
  // is case-sensitive.
  for (const QString& line : card.detail.value_or(QString()).split(u'\n')) {
    if (!line.trimmed().startsWith(QStringLiteral("Your rule:"))) continue;
    const QString rule = readableTitle(line.trimmed());
    if (!rule.isEmpty()) column->addWidget(cardText(rule, TextStyle{.size = 12.5}, cardMuted()));
  }
  if (pending) {
    auto* row = new WrapRow(8);
    row->setObjectName(QStringLiteral("card-actions"));
    auto* approve = new InkPill(
        QStringLiteral("Yes, go ahead"),
        [this] { answer(approval_ ? approval_->approveChoice() : CardChoice::approve); },
        cardPill(QStringLiteral("card-button-Yes, go ahead")));
    approve->setEnabled(!busy());
    auto* edit = new OutlinePill(
        QStringLiteral("Edit"),
        [this] {
          // Checked again at the tap, since the enabled state below dates from the last drawing.
          if (!busy()) host().edit();
        },
        cardPill(QStringLiteral("card-button-Edit"), BrivoIcon::edit));
    edit->setEnabled(!busy());
    row->add(approve);
    row->add(edit);
    if (busy()) row->add(new BrivoLoader(16, AppPalette::of(this).muted));
    column->addWidget(row);
    // approval_ is set whenever the card is pending, by the step near the top of render().
    if (const auto dontAsk = approval_->box(busy())) {
      auto* dontAskRow = new DontAskAgainRow(*dontAsk);
      connect(dontAskRow, &DontAskAgainRow::flipped, this, [this](bool value) {
        if (approval_) approval_->setDontAsk(value, busy());
      });
      column->addWidget(dontAskRow);
    }
  }
  addBox(box, pending, pending);
}

void registerBrowserCards(CardKinds& kinds) {
  // The reading does not depend on the page: the page only names the site.
  kinds.add(
      CardKind::approval, QStringLiteral("browser-approval"),
      [](const CardInputs& inputs, std::shared_ptr<CardHost> host, ProviderContainer&)
          -> CardView* { return new BrowserApprovalCardView(inputs, std::move(host)); },
      [](const MessageCard& card) {
        return browserApproval(card.action, card.url, card.detail, card.taskId, card.title)
            .has_value();
      });
}

#include "features/apps/screens/wallet_screen.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "core/design/bits.h"
#include "core/design/brivo_icons.h"
#include "core/design/page_header.h"
#include "core/design/pills.h"
#include "core/design/surfaces.h"
#include "core/errors/detach.h"
#include "core/errors/settle.h"
#include "core/platform/app_lifecycle.h"
#include "core/widgets/brivo_toast.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/page_layout.h"
#include "features/apps/presentation/providers/apps_providers.h"
#include "features/apps/presentation/providers/link_wallet_provider.h"

namespace {

// One row of a card: an icon in a soft circle, a title over a muted note, and what comes last.
QWidget* iconRow(BrivoIcon icon, const QString& title, const QString& note, QWidget* trailing,
                 const QString& noteKey) {
  auto* row = new QWidget;
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(14, 14, 14, 14);
  line->setSpacing(12);
  line->addWidget(new SoftCircle(new IconView(icon, 18, &ink), 40), 0, Qt::AlignVCenter);
  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  column->addWidget(new StyledText(title, TextStyle{.size = 15, .weight = 600}, &ink));
  auto* noteText = new StyledText(note, TextStyle{.size = 13, .lineHeight = 1.3}, &muted);
  noteText->setObjectName(noteKey);
  column->addWidget(noteText);
  line->addLayout(column, 1);
  if (trailing) line->addWidget(trailing, 0, Qt::AlignVCenter);
  return row;
}

}  // namespace

LinkWalletRow::LinkWalletRow(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("link-wallet"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  sub_ = container_.listen(linkWalletProvider,
                           [this](const AsyncValue<std::optional<ConnectedApp>>&) { render(); });
  // A Link connection finished in the browser shows once the user is back.
  connect(container_.read(appLifecycleProvider).get(), &AppLifecycle::stateChanged, this,
          [this](AppLifecycleState state) {
            if (state == AppLifecycleState::resumed) container_.invalidate(linkWalletProvider);
          });
  render();
}

LinkWalletRow::~LinkWalletRow() = default;

void LinkWalletRow::render() {
  const AsyncValue<std::optional<ConnectedApp>> state = container_.readState(linkWalletProvider);
  if (card_) {
    column_->removeWidget(card_);
    card_->hide();
    card_->deleteLater();
    card_ = nullptr;
  }
  // A fetch under way keeps the last wallet on screen; a failed one hides the row.
  if (const std::optional<ConnectedApp>* wallet = state.valueOrNull())
    shown_ = *wallet;
  else if (!state.isLoading())
    shown_.reset();
  if (!shown_) {
    hide();
    return;
  }
  const ConnectedApp app = *shown_;
  PillButton* button = nullptr;
  if (app.connected)
    button = new OutlinePill(
        QStringLiteral("Remove"),
        busy_ ? std::function<void()>() : [this] { detach(removeWallet(), "wallet: remove Link"); },
        PillOptions{.expand = false,
                    .height = 38,
                    .fontSize = 14,
                    .padding = 16,
                    .key = QStringLiteral("link-wallet-remove")});
  else
    button = new InkPill(
        QStringLiteral("Connect"),
        busy_ ? std::function<void()>()
              : [this] { detach(connectWallet(), "wallet: connect Link"); },
        PillOptions{.expand = false,
                    .height = 38,
                    .fontSize = 14,
                    .padding = 16,
                    .key = QStringLiteral("link-wallet-connect")});
  const QString account = app.account.value_or(QString());
  const QString note =
      app.connected ? (account.isEmpty() ? QStringLiteral("Connected") : account)
                    : QStringLiteral("Pay US and Canadian checkouts, approved in your Link app.");
  card_ = new RowCard({iconRow(BrivoIcon::wallet, QStringLiteral("Link wallet"), note, button,
                               QStringLiteral("link-wallet-note"))},
                      20);
  card_->setObjectName(QStringLiteral("link-wallet-row"));
  column_->addWidget(card_);
  show();
}

QCoro::Task<> LinkWalletRow::guard(AppAction action, std::function<QCoro::Task<>()> body) {
  QPointer<LinkWalletRow> self(this);
  ProviderContainer* container = &container_;
  busy_ = true;
  render();
  const auto [failure] = co_await settle(body);
  if (failure) {
    logAppError(action, failure, QStringLiteral("link"));
    if (self)
      BrivoToast::show(self, appErrorMessage(failure, action, QStringLiteral("Link")),
                       ToastKind::error);
  }
  container->invalidate(linkWalletProvider);
  if (!self) co_return;
  busy_ = false;
  render();
}

QCoro::Task<> LinkWalletRow::connectWallet() {
  if (busy_) co_return;
  ProviderContainer* container = &container_;
  auto body = [container]() -> QCoro::Task<> {
    auto apps = container->read(appsProvider);
    // The row shows the new state once the wallet is fetched again, not the consent's result.
    const QString slug = QString::fromLatin1(LinkWalletNotifier::kSlug);
    (void)co_await apps->connectInApp(slug, AppEntry::wallet);
  };
  co_await guard(AppAction::connect, body);
}

QCoro::Task<> LinkWalletRow::removeWallet() {
  if (busy_) co_return;
  QPointer<LinkWalletRow> self(this);
  QString label = QStringLiteral("Remove");
  QString title = QStringLiteral("Remove your Link wallet?");
  QString message =
      QStringLiteral("Brivo won't be able to pay with Link until you connect it again.");
  const bool confirmed =
      co_await confirm(this, std::move(label), std::move(title), std::move(message), true);
  if (!self || !confirmed) co_return;
  ProviderContainer* container = &container_;
  auto body = [container]() -> QCoro::Task<> {
    auto wallet = container->read(linkWalletProvider);
    co_await wallet->remove();
  };
  co_await guard(AppAction::disconnect, body);
}

WalletScreen::WalletScreen(ProviderContainer& container, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("WalletScreen"));
  QVBoxLayout* column = fillWithPageColumn(this);
  column->addWidget(
      new PageHeader(PageHeaderVariant::back, QStringLiteral("Payment options"),
                     PageHeaderOptions{.titleSize = 18, .backLinkLabel = QStringLiteral("Back")}));
  column->addWidget(pageGap(10));
  auto* intro = new StyledText(
      QStringLiteral("Everything I can pay with. Pick a default and I'll use the best option for "
                     "each order — or fall back to your wallet balance."),
      TextStyle{.size = 14, .lineHeight = 1.35}, &muted);
  intro->setObjectName(QStringLiteral("wallet-intro"));
  column->addWidget(intro);
  column->addWidget(pageGap(18));
  column->addWidget(new LinkWalletRow(container));
  column->addWidget(pageGap(22));
  column->addWidget(new SectionCaps(QStringLiteral("Saved methods"), QMargins(4, 0, 0, 8)));
  column->addWidget(new RowCard(
      {iconRow(BrivoIcon::creditCard, QStringLiteral("No saved methods"),
               QStringLiteral("Brivo doesn't keep card numbers. When it's time to pay, I stop at "
                              "the payment page and you finish it."),
               nullptr, QStringLiteral("wallet-saved-note"))},
      20));
  column->addWidget(pageGap(16));
  // Announced, not offered yet: the pill has no action.
  column->addWidget(new OutlinePill(QStringLiteral("+ Add a card or UPI ID"), {},
                                    PillOptions{.key = QStringLiteral("wallet-add")}));
  column->addWidget(pageGap(8));
  auto* soon =
      new StyledText(QStringLiteral("Coming soon"), TextStyle{.size = 12, .italic = true}, &muted);
  soon->setAlignment(Qt::AlignHCenter);
  soon->setObjectName(QStringLiteral("wallet-soon"));
  column->addWidget(soon);
  column->addStretch(1);
}

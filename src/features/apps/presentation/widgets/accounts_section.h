#pragma once

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include "core/di/provider_container.h"
#include "features/apps/domain/connected_apps.h"
#include "features/apps/domain/linked_accounts.h"

class OutlinePill;
class QVBoxLayout;

// An app page's linked accounts: "Connected account(s)", one row per account of the app (tap
// for its sheet; a guessed group asks to be confirmed) and "Add another account". With no
// account known it shows the page's one-account view instead.
class AccountsSection final : public QWidget {
  Q_OBJECT
 public:
  static constexpr auto kTooManyAccountsText = "You can connect up to 6 accounts.";

  // `oneAccount` is owned by the section, shown only while no account is known.
  AccountsSection(ProviderContainer& container, ConnectedApp app, QWidget* oneAccount,
                  QWidget* parent = nullptr);

  // Connected apps whose accounts this section lists: Gmail and Google Calendar.
  static bool applies(const ConnectedApp& app);
  bool busy() const { return busy_; }

 private:
  void render(const QList<Account>& list);
  QCoro::Task<> addAnother();

  ProviderContainer& container_;
  ConnectedApp app_;
  QPointer<QWidget> oneAccount_;
  QVBoxLayout* column_;
  OutlinePill* add_ = nullptr;
  bool busy_ = false;
  Subscription sub_;
};

// Opens the account's sheet: its address, the Personal / Work choice, its fallbacks with "Stop"
// and "Disconnect". Completes when the sheet closes.
QCoro::Task<> showAccountSheet(QWidget* context, ProviderContainer& container, Account account);

// Moves the account to the group on the service; a failure is logged and, while the view is
// shown, told.
QCoro::Task<> setAccountGroup(QPointer<QWidget> context, ProviderContainer& container,
                              Account account, AccountGroup group);

/*
 * Shows the accounts connected for one app, with a sheet to change or disconnect each. The section
 * and the sheet both listen to accountsProvider and rebuild their whole content from its list, so
 * an action calls the provider's notifier and leaves the rows to follow. Actions run as detached
 * coroutines that can outlast their widgets, hence the guarded pointers checked after each await.
 * A busy flag, read at every rebuild, keeps buttons without an action while a request runs.
 */
#include "features/apps/presentation/widgets/accounts_section.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/design/bits.h"
#include "core/design/pills.h"
#include "core/design/surfaces.h"
#include "core/errors/app_exception.h"
#include "core/errors/detach.h"
#include "core/errors/error_text.h"
#include "core/errors/settle.h"
#include "core/text/readable_text.h"
#include "core/utils/log.h"
#include "core/widgets/brivo_sheet.h"
#include "core/widgets/brivo_toast.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/page_layout.h"
#include "core/widgets/text_action.h"
#include "features/apps/presentation/providers/accounts_providers.h"

namespace {

constexpr auto kChangeFailed = "Couldn't change that just now. Please try again.";
constexpr auto kDisconnectFailed = "Couldn't disconnect that account just now. Please try again.";

QString otherLabel(AccountGroup group) {
  return labelOf(group == AccountGroup::work ? AccountGroup::personal : AccountGroup::work);
}

// The group's label in small muted text on a fully rounded chip.
class GroupTag final : public StyledText {
 public:
  explicit GroupTag(AccountGroup group)
      : StyledText(labelOf(group), TextStyle{.size = 11, .weight = 500},
                   [](const AppPalette& p) { return p.muted; }) {
    setObjectName(QStringLiteral("accounts-group-tag"));
    setContentsMargins(8, 2, 8, 2);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    {
      // The inner scope ends this painter before the base class paints the text, since a widget
      // can have only one active painter at a time.
      QPainter painter(this);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.fillPath(stadiumPath(QRectF(rect())), AppPalette::of(this).cardHigh);
    }
    StyledText::paintEvent(event);
  }
};

// The account limit has its own text, chosen by the error's code; other failures get the general
// connect message with the app's name.
QString accountsErrorText(const std::exception_ptr& error, const QString& appName) {
  const bool tooMany = readError<bool>(
      error,
      [](const std::exception& e) {
        const auto* api = dynamic_cast<const ApiException*>(&e);
        return api && api->code() == QStringLiteral("too_many_accounts");
      },
      false);
  if (tooMany) return QString::fromUtf8(AccountsSection::kTooManyAccountsText);
  return appErrorMessage(error, AppAction::connect, appName);
}

}  // namespace

// ---- the section

AccountsSection::AccountsSection(ProviderContainer& container, ConnectedApp app,
                                 QWidget* oneAccount, QWidget* parent)
    : QWidget(parent),
      container_(container),
      app_(std::move(app)),
      oneAccount_(oneAccount),
      column_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("accounts-section"));
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(10);
  // The section becomes the parent, so it owns the widget from here and deletes it with itself.
  if (oneAccount_) oneAccount_->setParent(this);
  // The constructor adds no rows itself; they come from this listener. A state without a value,
  // such as a first load, renders as an empty list.
  sub_ = container_.listen(
      accountsProvider,
      [this](const AsyncValue<QList<Account>>& state) {
        const QList<Account>* list = state.valueOrNull();
        render(list ? *list : QList<Account>());
      },
      Fire::now);
}

bool AccountsSection::applies(const ConnectedApp& app) {
  return app.connected &&
         (app.slug == QLatin1String("gmail") || app.slug == QLatin1String("googlecalendar"));
}

// Rebuilds the column from nothing. The one-account widget is spared because later renders may
// show it again. Old rows go through deleteLater(), as the render may have been set off by a tap
// inside one of them, while the layout items that takeAt() hands over are deleted here.
void AccountsSection::render(const QList<Account>& list) {
  while (QLayoutItem* item = column_->takeAt(0)) {
    if (QWidget* w = item->widget(); w && w != oneAccount_) w->deleteLater();
    delete item;
  }
  // The old button is on its way out, so addAnother() must not find it through this pointer.
  add_ = nullptr;
  const QList<Account> accounts = accountsForApp(app_.slug, list, app_.accounts);
  if (accounts.isEmpty()) {
    if (oneAccount_) {
      column_->addWidget(oneAccount_);
      oneAccount_->show();
    }
    return;
  }
  // Out of the layout it is still a child of the section, and would be drawn over the rows if left
  // visible.
  if (oneAccount_) oneAccount_->hide();
  column_->addWidget(new SectionCaps(accounts.size() == 1 ? QStringLiteral("Connected account")
                                                          : QStringLiteral("Connected accounts")));
  QList<QWidget*> rows;
  // The handlers below capture the account by value, because the list they came from may be
  // replaced before a tap.
  for (const Account& account : accounts) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("accounts-row-") + account.id);
    auto* stack = new QVBoxLayout(row);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    auto* open = new LinkRow(
        account.address, {},
        [this, account] { detach(showAccountSheet(this, container_, account), "account sheet"); },
        new SoftCircle(new IconView(BrivoIcon::person, 18), 32), new GroupTag(account.group));
    open->setObjectName(QStringLiteral("accounts-open-") + account.id);
    open->titleText()->setMaxLines(1);
    stack->addWidget(open);
    // The group is only a guess until the user confirms it. "Keep" sends the same group back and
    // the other button sends the opposite one, both through setAccountGroup().
    if (!account.groupConfirmed) {
      auto* ask = new QWidget;
      auto* askColumn = new QVBoxLayout(ask);
      askColumn->setContentsMargins(16, 0, 16, 12);
      askColumn->setSpacing(8);
      askColumn->addWidget(new StyledText(
          account.group == AccountGroup::work
              ? QStringLiteral("Looks like a work account. Keep it under Work?")
              : QStringLiteral("Looks like a personal account. Keep it under Personal?"),
          TextStyle{.size = 13, .lineHeight = 1.35}, [](const AppPalette& p) { return p.muted; }));
      auto* buttons = new QHBoxLayout;
      buttons->setSpacing(8);
      const AccountGroup other =
          account.group == AccountGroup::work ? AccountGroup::personal : AccountGroup::work;
      const PillOptions small{.expand = false, .height = 32, .fontSize = 13, .padding = 14};
      auto options = small;
      options.key = QStringLiteral("accounts-keep-") + account.id;
      buttons->addWidget(new OutlinePill(
          QStringLiteral("Keep"),
          [this, account] {
            detach(setAccountGroup(this, container_, account, account.group), "keep a group");
          },
          options));
      options.key = QStringLiteral("accounts-move-") + account.id;
      buttons->addWidget(new OutlinePill(
          otherLabel(account.group),
          [this, account, other] {
            detach(setAccountGroup(this, container_, account, other), "move a group");
          },
          options));
      buttons->addStretch(1);
      askColumn->addLayout(buttons);
      stack->addWidget(ask);
    }
    rows.append(row);
  }
  column_->addWidget(new RowCard(rows, 22));
  // A list update can rebuild the section while an account is being added; reading busy_ here
  // keeps the new button at "Opening…" and without an action.
  add_ = new OutlinePill(
      busy_ ? QStringLiteral("Opening…") : QStringLiteral("Add another account"),
      busy_ ? std::function<void()>() : [this] { detach(addAnother(), "add another account"); },
      PillOptions{.icon = BrivoIcon::add, .key = "accounts-add-another"});
  column_->addWidget(add_);
}

// Adds one account at a time: a second call while busy returns at once. Every outcome that gets
// past the check on self ends by clearing the flag and rendering again, which gives the button its
// label and action back.
QCoro::Task<> AccountsSection::addAnother() {
  if (busy_) co_return;
  QPointer<AccountsSection> self(this);
  busy_ = true;
  // Changed in place, so the button that was tapped need not be rebuilt in the middle of its own
  // tap.
  if (add_) {
    add_->setLabel(QStringLiteral("Opening…"));
    add_->setOnTap({});
  }
  const QString slug = app_.slug;
  const QString name = app_.name.isEmpty() ? toolkitName(slug) : app_.name;
  auto accounts = container_.read(accountsProvider);
  const auto add = [&accounts, &slug] { return accounts->addAnother(slug, AppEntry::appPage); };
  const auto [added, failure] = co_await settle(add);
  // The section may have been closed during the sign-in; from here on its members and toasts need
  // it alive.
  if (!self) co_return;
  if (failure) {
    logAppError(AppAction::connect, failure, slug);
    BrivoToast::show(this, accountsErrorText(failure, name), ToastKind::error);
  } else {
    switch (added->outcome) {
      case AddAccountOutcome::added:
        // Without an address the app's name fills in, giving for example "Gmail is connected." for
        // an app of that name.
        BrivoToast::show(this, added->address.value_or(name) + QStringLiteral(" is connected."),
                         ToastKind::success);
        break;
      case AddAccountOutcome::alreadyConnected:
        BrivoToast::show(this, added->address
                                   ? *added->address + QStringLiteral(" is already connected.")
                                   : QStringLiteral("That account is already connected."));
        break;
      // Nothing was added and nothing failed, so the section just returns to its idle state.
      case AddAccountOutcome::notAdded:
        break;
      case AddAccountOutcome::openedOutside:
        BrivoToast::show(this, QStringLiteral("Finish signing in to ") + name +
                                   QStringLiteral(" in your browser, then come back."));
        break;
      case AddAccountOutcome::failed:
        BrivoToast::show(this, QStringLiteral("Couldn't open the sign-in page for ") + name + '.',
                         ToastKind::error);
        break;
    }
  }
  // Cleared before render(), which would otherwise draw the button busy again. The list is read
  // afresh, as it may have changed during the await.
  busy_ = false;
  const AsyncValue<QList<Account>> state = container_.readState(accountsProvider);
  const QList<Account>* list = state.valueOrNull();
  render(list ? *list : QList<Account>());
}

// ---- the group

QCoro::Task<> setAccountGroup(QPointer<QWidget> context, ProviderContainer& container,
                              Account account, AccountGroup group) {
  auto accounts = container.read(accountsProvider);
  const auto change = [&accounts, &account, group] {
    return accounts->setGroup(account.id, group);
  };
  // A failure ends here, in the log and a toast, and does not reach the caller. On success nothing
  // is drawn: the rows and the sheet follow the list.
  const auto [failure] = co_await settle(change);
  if (!failure) co_return;
  logLine(QStringLiteral("[accounts] group ") + account.id + QStringLiteral(" failed: ") +
          errorText(failure));
  // The widget that asked may have gone meanwhile; then the failure is only logged.
  if (context) BrivoToast::show(context, QString::fromUtf8(kChangeFailed), ToastKind::error);
}

// ---- the sheet

namespace {

// The sheet's content: follows the account in the list, runs one action at a time.
class AccountSheet final : public QWidget {
 public:
  AccountSheet(BrivoSheet& sheet, ProviderContainer& container, Account account)
      : sheet_(&sheet),
        container_(container),
        account_(std::move(account)),
        column_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("account-sheet"));
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(14);
    // Any change of the list redraws the sheet; the state passed in is ignored because render()
    // reads it again through list().
    sub_ = container_.listen(
        accountsProvider, [this](const AsyncValue<QList<Account>>&) { render(); }, Fire::now);
  }

 private:
  QList<Account> list() const {
    const AsyncValue<QList<Account>> state = container_.readState(accountsProvider);
    const QList<Account>* list = state.valueOrNull();
    return list ? *list : QList<Account>();
  }
  // Looks the account up by id, so a changed group or fallback shows at once. If it has left the
  // list, as after a disconnect, the copy given at opening stands in.
  Account shown() const {
    for (const Account& a : list())
      if (a.id == account_.id) return a;
    return account_;
  }

  void render() {
    // Hidden at once: until they go, the old rows would still be found and tapped.
    clearLayout(column_);
    const Account account = shown();
    auto* title = new StyledText(account.address, TextStyle{.size = 20, .weight = 600},
                                 [](const AppPalette& p) { return p.ink; });
    title->setMaxLines(1);
    title->setObjectName(QStringLiteral("account-sheet-title"));
    column_->addWidget(title);
    // The pill's index is the group's numeric value and is cast back on a tap, so the order of
    // these labels must match the values of AccountGroup.
    auto* groups = new SegmentedPills(
        {labelOf(AccountGroup::personal), labelOf(AccountGroup::work)}, int(account.group),
        [this](int index) {
          const auto group = AccountGroup(index);
          // Read at the time of the tap, not of the render. Tapping the group already set, or any
          // group during another action, sends nothing.
          const Account now = shown();
          if (busy_ || group == now.group) return;
          detach(setAccountGroup(this, container_, now, group), "account sheet group");
        });
    groups->setObjectName(QStringLiteral("account-sheet-groups"));
    column_->addWidget(groups);
    const QList<Account> all = list();
    for (const AccountFallback& fallback : account.fallbacks) {
      const auto use = std::find_if(all.begin(), all.end(),
                                    [&](const Account& a) { return a.id == fallback.use; });
      // A fallback names the account it borrows by id; if that one is not in the list there is no
      // address to show, so the line is left out.
      if (use == all.end()) continue;
      auto* row = new QWidget;
      auto* line = new QHBoxLayout(row);
      line->setContentsMargins(0, 0, 0, 0);
      line->addWidget(new StyledText(toolkitName(fallback.app) + QStringLiteral(": using ") +
                                         use->address + QStringLiteral("'s until you connect one"),
                                     TextStyle{.size = 13, .lineHeight = 1.35},
                                     [](const AppPalette& p) { return p.muted; }),
                      1);
      auto* stop = new TextAction(
          QStringLiteral("Stop"), busy_ ? std::function<void()>() : [this, app = fallback.app] {
            detach(stopFallback(app), "stop a fallback");
          });
      stop->setObjectName(QStringLiteral("account-sheet-stop-") + fallback.app);
      line->addWidget(stop);
      column_->addWidget(row);
    }
    column_->addWidget(new OutlinePill(
        QStringLiteral("Disconnect"),
        busy_ ? std::function<void()>() : [this] { detach(disconnect(), "disconnect an account"); },
        PillOptions{.key = "account-sheet-disconnect"}));
  }

  // Renders as well, because the buttons take their action, or none, from busy_ when they are
  // built.
  void setBusy(bool busy) {
    busy_ = busy;
    render();
  }

  QCoro::Task<> stopFallback(QString app) {
    QPointer<AccountSheet> self(this);
    // Copied before setBusy(), whose render replaces the rows, including the button that started
    // this. The app comes by value for the same reason.
    const Account account = shown();
    setBusy(true);
    auto accounts = container_.read(accountsProvider);
    const auto stop = [&accounts, &account, &app] {
      return accounts->stopFallback(account.id, app);
    };
    const auto [failure] = co_await settle(stop);
    if (failure) {
      logLine(QStringLiteral("[accounts] stop fallback ") + account.id + ' ' + app +
              QStringLiteral(" failed: ") + errorText(failure));
      if (self) BrivoToast::show(self, QString::fromUtf8(kChangeFailed), ToastKind::error);
    }
    // Reached after success and failure alike, so the buttons work again either way.
    if (self) self->setBusy(false);
  }

  QCoro::Task<> disconnect() {
    QPointer<AccountSheet> self(this);
    const Account account = shown();
    const bool yes = co_await confirm(
        this, QStringLiteral("Disconnect"), QStringLiteral("Disconnect ") + account.address + '?',
        QStringLiteral("Brivo will stop reading its mail and calendar. Your other accounts stay."),
        true);
    // The sheet can close while the question is open. Busy is set only after a yes, so declining
    // leaves everything as it was.
    if (!yes || !self) co_return;
    setBusy(true);
    auto accounts = container_.read(accountsProvider);
    const auto run = [&accounts, &account] { return accounts->disconnect(account.id); };
    const auto [failure] = co_await settle(run);
    if (!failure) {
      // On success the sheet closes and stays busy until then, which prevents a second disconnect.
      // The check on self comes first, as sheet_ is one of its members.
      if (self && sheet_) sheet_->dismiss();
      co_return;
    }
    logAppError(AppAction::disconnect, failure, account.id);
    if (!self) co_return;
    // Only a failure gives the buttons back, so that the user can try again.
    setBusy(false);
    BrivoToast::show(this, QString::fromUtf8(kDisconnectFailed), ToastKind::error);
  }

  QPointer<BrivoSheet> sheet_;
  ProviderContainer& container_;
  Account account_;
  QVBoxLayout* column_;
  bool busy_ = false;
  // Declared last and so destroyed first, before the fields that its callback reads.
  Subscription sub_;
};

}  // namespace

QCoro::Task<> showAccountSheet(QWidget* context, ProviderContainer& container, Account account) {
  // The account is copied into the builder but the container is held by reference, so the
  // container must outlive the sheet.
  const BrivoSheet::Builder builder = [&container, account](BrivoSheet& sheet) -> QWidget* {
    return new AccountSheet(sheet, container, account);
  };
  co_await showBrivoSheet<bool>(context, builder);
}

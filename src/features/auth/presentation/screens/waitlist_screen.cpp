/*
 * Shows a held-back account and runs the four things its user can do: check again, redeem a code,
 * sign out, delete the account. render() derives the whole page from the session, the access
 * value, codeError_ and the flags checking_, redeeming_ and leaving_. Each action sets its flag,
 * renders, awaits the provider's work, and touches members again only if the screen still exists.
 * leaving_ is shared by sign-out and deletion and takes the handlers off all four buttons.
 */
#include "features/auth/presentation/screens/waitlist_screen.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "core/design/mascot_orb.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/di/core_providers.h"
#include "core/errors/app_exception.h"
#include "core/errors/detach.h"
#include "core/errors/error_text.h"
#include "core/errors/settle.h"
#include "core/utils/log.h"
#include "core/widgets/app_logo.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/page_layout.h"
#include "core/widgets/text_action.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/auth/presentation/providers/notification_permission_hook.h"
#include "features/invite/data/pending_invite.h"

namespace {

// Blank means empty or only spaces. The match is returned as it stands, untrimmed: with no email,
// a name of two spaces and the id "u1", the result is "u1". With no match it is an empty string.
QString firstNonBlank(std::initializer_list<std::optional<QString>> candidates) {
  for (const auto& c : candidates)
    if (c && !c->trimmed().isEmpty()) return *c;
  return {};
}

// Gives both pill buttons the same measurements, so that only the key differs.
PillOptions wideOptions(const QString& key) {
  return {.height = 48, .fontSize = 15, .padding = 22, .key = key};
}

}  // namespace

WaitlistScreen::WaitlistScreen(ProviderContainer& container, QWidget* parent)
    : AuthScreenFrame(parent), container_(container) {
  setObjectName(QStringLiteral("WaitlistScreen"));
  QWidget* host = columnWidget();
  QVBoxLayout* items = column();

  items->addWidget(new AppLogo(40, host), 0, Qt::AlignLeft);
  addSpace(28);
  orb_ = new MascotOrb(MascotState::needsYou, 120, host);
  items->addWidget(orb_, 0, Qt::AlignHCenter);
  addSpace(28);
  // The title, message and identity start empty; their words depend on the access and session and
  // come from render().
  title_ = new StyledText(
      {}, displayStyle(QColor(), 30).withWeight(400), [](const AppPalette& p) { return p.ink; },
      host);
  title_->setObjectName(QStringLiteral("waitlist-title"));
  items->addWidget(title_);
  addSpace(12);
  message_ = new StyledText(
      {}, TextStyle{.size = 15, .lineHeight = 1.55}, [](const AppPalette& p) { return p.muted; },
      host);
  message_->setObjectName(QStringLiteral("waitlist-message"));
  items->addWidget(message_);
  // A widget of its own, so that the 10 above the identity line disappears with it.
  identityGap_ = new QWidget(host);
  identityGap_->setFixedHeight(10);
  items->addWidget(identityGap_);
  identity_ = new StyledText(
      {}, TextStyle{.size = 13}, [](const AppPalette& p) { return p.muted; }, host);
  identity_->setObjectName(QStringLiteral("waitlist-identity"));
  identity_->setMaxLines(1);
  items->addWidget(identity_);
  addSpace(28);

  // Field, error, button and the space below them share one parent, so render() hides them all
  // with one call.
  codeBlock_ = new QWidget(host);
  auto* codeBox = new QVBoxLayout(codeBlock_);
  codeBox->setContentsMargins(0, 0, 0, 0);
  codeBox->setSpacing(0);
  const auto store = container.tryRead(sharedPreferencesProvider);
  // A code still pending wins over one that was refused; the refused one is offered so the user
  // can correct it instead of typing it again. With neither, the field starts empty.
  std::optional<QString> prefill = PendingInvite::pending(store);
  if (!prefill) prefill = PendingInvite::refused(store);
  code_ = new BrivoField({.hint = QStringLiteral("Have an invite code?"),
                          .key = QStringLiteral("waitlist-code"),
                          .capitalization = TextCapitalization::characters,
                          .action = KeyboardAction::go,
                          .onSubmit = [this](const QString&) { detach(redeem(), "invite redeem"); },
                          .text = prefill.value_or(QString())},
                         codeBlock_);
  // The flags are added to those the field already has, not put in their place. Word prediction
  // would get in the way of a code, which is seldom a dictionary word.
  if (QLineEdit* line = code_->lineEdit())
    line->setInputMethodHints(line->inputMethodHints() | Qt::ImhNoPredictiveText |
                              Qt::ImhNoAutoUppercase);
  codeBox->addWidget(code_);
  codeErrorText_ = new StyledText(
      {}, TextStyle{.size = 13, .lineHeight = 1.4}, [](const AppPalette& p) { return p.danger; },
      codeBlock_);
  codeErrorText_->setObjectName(QStringLiteral("waitlist-code-error"));
  // The 6 above the error is inside the label, so no gap is left when the label is hidden.
  codeErrorText_->setContentsMargins(20, 6, 20, 0);
  codeBox->addWidget(codeErrorText_);
  codeBox->addSpacing(10);
  // Made without a tap handler; render() installs one and takes it away again while work is
  // running.
  redeem_ = new OutlinePill(QStringLiteral("Use code"), {}, wideOptions("waitlist-redeem"));
  redeem_->setParent(codeBlock_);
  codeBox->addWidget(redeem_);
  codeBox->addSpacing(12);
  items->addWidget(codeBlock_);

  checkBlock_ = new QWidget(host);
  auto* checkBox = new QVBoxLayout(checkBlock_);
  checkBox->setContentsMargins(0, 0, 0, 0);
  check_ = new InkPill(QStringLiteral("Check again"), {}, wideOptions("waitlist-check"));
  check_->setParent(checkBlock_);
  checkBox->addWidget(check_);
  items->addWidget(checkBlock_);

  addSpace(18);
  auto* leave = new QHBoxLayout;
  // The text buttons carry 10 of padding each: 20 between their words.
  leave->setSpacing(0);
  leave->addStretch(1);
  signOut_ = new TextAction(QStringLiteral("Sign out"), {}, {}, host);
  signOut_->setObjectName(QStringLiteral("waitlist-sign-out"));
  delete_ = new TextAction(QStringLiteral("Delete account"), {},
                           {.color = [](const AppPalette& p) { return p.danger; }}, host);
  delete_->setObjectName(QStringLiteral("waitlist-delete"));
  leave->addWidget(signOut_);
  leave->addWidget(delete_);
  leave->addStretch(1);
  items->addLayout(leave);

  // Both subscriptions lead to render(): the session feeds the identity line, the access feeds the
  // rest. They come after the widgets are built because render() uses all of them.
  session_ = container.listen(authSessionProvider,
                              [this](const std::optional<AuthSession>&) { render(); });
  access_ = container.listen(accountAccessProvider,
                             [this](const AsyncValue<AccountAccess>&) { render(); });
  render();
}

AccountAccess WaitlistScreen::access() const {
  const AsyncValue<AccountAccess> value = container_.readState(accountAccessProvider);
  if (const AccountAccess* held = value.valueOrNull()) return *held;
  AccountAccess waiting;
  waiting.state = AccessState::waitlisted;
  waiting.canRedeemInvite = false;
  return waiting;
}

// Must run after each change to a flag or to codeError_, since nothing else carries them to the
// widgets. A turned-off account loses the code block and the check button, but keeps sign-out and
// deletion.
void WaitlistScreen::render() {
  const AccountAccess held = access();
  const bool disabled = held.state == AccessState::disabled;
  orb_->setState(disabled ? MascotState::thinking : MascotState::needsYou);
  title_->setText(disabled ? QStringLiteral("This account is turned off.")
                           : QStringLiteral("You're on the list."));
  // The turned-off text comes first, so a message held with the access cannot replace it. For a
  // waitlisted account a non-empty message is used, otherwise the built-in one.
  QString message;
  if (disabled)
    message = QStringLiteral(
        "Brivo has turned this account off. If you think that's a mistake, get in touch with us.");
  else if (held.message && !held.message->isEmpty())
    message = *held.message;
  else
    message = QStringLiteral(
        "Brivo is letting people in a few at a time. We'll let you know as soon as you're in.");
  message_->setText(message);

  const std::optional<AuthSession> session = container_.readState(authSessionProvider);
  // Without a session, or with one whose three values are all blank, the line and its gap are
  // hidden.
  const QString identity =
      session ? firstNonBlank({session->email, session->name, session->userId}) : QString();
  identity_->setText(identity.isEmpty() ? QString() : QStringLiteral("Signed in as ") + identity);
  identity_->setVisible(!identity.isEmpty());
  identityGap_->setVisible(!identity.isEmpty());

  // Both conditions are needed: a disabled account hides the block even if its access still allows
  // redemption.
  codeBlock_->setVisible(held.canRedeemInvite && !disabled);
  codeErrorText_->setText(codeError_.value_or(QString()));
  codeErrorText_->setVisible(codeError_.has_value());
  redeem_->setLabel(redeeming_ ? QStringLiteral("Checking…") : QStringLiteral("Use code"));
  // An empty function leaves the button without an action, so a second tap cannot start the same
  // work twice. A running check does not block this button, but leaving does.
  redeem_->setOnTap(redeeming_ || leaving_ ? std::function<void()>()
                                           : [this] { detach(redeem(), "invite redeem"); });

  checkBlock_->setVisible(!disabled);
  check_->setLabel(checking_ ? QStringLiteral("Checking…") : QStringLiteral("Check again"));
  check_->setOnTap(checking_ || leaving_ ? std::function<void()>()
                                         : [this] { detach(check(), "access check"); });

  // Only leaving_ counts here: the user can still sign out or delete while a check or a redemption
  // is waiting.
  signOut_->setOnTap(leaving_ ? std::function<void()>()
                              : [this] { detach(signOut(), "waitlist sign-out"); });
  delete_->setOnTap(leaving_ ? std::function<void()>()
                             : [this] { detach(deleteAccount(), "waitlist account deletion"); });
}

// Qt sends a show event each time the widget is shown again, so shown_ limits the permission
// request to the first.
void WaitlistScreen::showEvent(QShowEvent* event) {
  AuthScreenFrame::showEvent(event);
  if (shown_) return;
  shown_ = true;
  // After the first frame: a permission prompt must not hold up the page.
  QPointer<WaitlistScreen> self(this);
  // A queued call runs once control is back in the event loop, not inside this handler.
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (self) self->askPermissionOnce();
      },
      Qt::QueuedConnection);
}

// The access is read when the queued call runs, not when the screen was shown. A turned-off
// account is not asked, and since shown_ is already set, showing the screen again does not bring
// the question back.
void WaitlistScreen::askPermissionOnce() {
  if (access().state == AccessState::disabled) return;
  // Set before the hook runs, so it records the attempt and not its outcome.
  permissionAsked_ = true;
  try {
    // The hook may hold no function, and then nothing is asked. An exception is only logged,
    // because the page works without the permission.
    if (const auto& ask = container_.read(notificationPermissionHookProvider)->ask) ask(container_);
  } catch (const std::exception& e) {
    logLine(QStringLiteral("[push] permission not asked: ") + errorText(e));
  }
}

// Asks for the access again and tells the user only when nothing has changed for the better.
QCoro::Task<> WaitlistScreen::check() {
  QPointer<WaitlistScreen> self(this);
  checking_ = true;
  render();
  auto access = container_.read(accountAccessProvider);
  co_await access->refresh();
  // Members must not be touched past this point if the screen went away during the refresh.
  if (!self) co_return;
  checking_ = false;
  render();
  // The local variable hides the method of the same name, hence this->. The method reads the state
  // afresh after the refresh; an active account gets no toast, since the guard is about to move
  // the user on.
  if (this->access().state != AccessState::active)
    BrivoToast::show(this, QStringLiteral("Not yet. We'll let you know."));
}

// Reached from the button and from submitting the field, so the text is checked here and not by
// the callers.
QCoro::Task<> WaitlistScreen::redeem() {
  QPointer<WaitlistScreen> self(this);
  const QString code = code_->text().trimmed();
  // Too short a code is answered without a call to the service: " ab1 " is trimmed to 3 characters
  // and refused, while "ab12" has the required 4 and goes on.
  if (code.size() < kMinCodeLength) {
    codeError_ = QStringLiteral("Enter the code from your invite.");
    render();
    co_return;
  }
  redeeming_ = true;
  // The old error goes before the wait, so it does not stand beside the "Checking…" label.
  codeError_.reset();
  render();
  auto access = container_.read(accountAccessProvider);
  // settle hands back the failure as a value, so one path below resets the flag for both outcomes.
  const auto [failure] = co_await settle(access->redeemInvite(code));
  if (!self) co_return;
  if (failure) codeError_ = describeError(failure);
  redeeming_ = false;
  render();
}

QCoro::Task<> WaitlistScreen::signOut() {
  QPointer<WaitlistScreen> self(this);
  // Stays true after a success, so no button can be used in the time before the screen is
  // replaced.
  leaving_ = true;
  render();
  auto actions = container_.read(accountActionsProvider);
  const auto [failure] = co_await settle(actions->signOut(SignOutReason::user));
  // On success the guard replaces this screen. A failure must not leave every button disabled
  // for good: the user gets the buttons back and is told, as after a failed deletion.
  if (!self || !failure) co_return;
  leaving_ = false;
  render();
  showError(this, failure);
}

// The same steps as signOut(), with a confirmation first.
QCoro::Task<> WaitlistScreen::deleteAccount() {
  QPointer<WaitlistScreen> self(this);
  const bool confirmed = co_await confirm(
      this, QStringLiteral("Delete"), QStringLiteral("Delete your account?"),
      QStringLiteral("This deletes your Brivo account and your sign-in. It cannot be undone."),
      true);
  // The screen may also have gone while the dialog was open. leaving_ is not set until after this
  // test, so a cancelled dialog leaves the page as it was.
  if (!confirmed || !self) co_return;
  leaving_ = true;
  render();
  auto actions = container_.read(accountActionsProvider);
  const auto [failure] = co_await settle(actions->deleteAccount());
  // As in signOut(), only a failure gives the buttons back.
  if (!self || !failure) co_return;
  leaving_ = false;
  render();
  showError(this, failure);
}

/*
 * Builds the sign-in column once, then only shows, hides and refills parts of it. What it shows
 * follows from the session, the auth service, signingIn_ and error_, which render() turns into
 * widget state. render() runs at the end of construction, on session changes, and in signIn()
 * before and after the awaited call. signIn() does not navigate: once the session provider holds a
 * value, the checking row takes the button's place.
 */
#include "features/auth/presentation/screens/login_screen.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "core/design/brand.h"
#include "core/design/mascot_orb.h"
#include "core/design/styled_text.h"
#include "core/design/surfaces.h"
#include "core/errors/app_exception.h"
#include "core/errors/detach.h"
#include "features/auth/domain/auth_service.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/auth/presentation/widgets/keyring_notice.h"
#include "features/auth/presentation/widgets/legal_line.h"
#include "features/auth/presentation/widgets/progress_ring.h"

namespace {

// A gap made as a widget can be hidden together with its neighbour, which plain layout spacing
// cannot.
QWidget* space(int height, QWidget* parent) {
  auto* gap = new QWidget(parent);
  gap->setFixedHeight(height);
  return gap;
}

}  // namespace

LoginScreen::LoginScreen(ProviderContainer& container, QWidget* parent)
    : AuthScreenFrame(parent), container_(container) {
  setObjectName(QStringLiteral("LoginScreen"));
  QWidget* host = columnWidget();
  QVBoxLayout* items = column();

  items->addWidget(new BrivoWordmark(30, host), 0, Qt::AlignLeft);
  addSpace(28);
  items->addWidget(new MascotOrb(MascotState::idle, 148, host), 0, Qt::AlignHCenter);
  addSpace(32);
  auto* title = new StyledText(
      QStringLiteral("A smaller,\nbrighter you."), displayStyle(QColor(), 34).withWeight(400),
      [](const AppPalette& p) { return p.ink; }, host);
  title->setObjectName(QStringLiteral("login-title"));
  items->addWidget(title);
  addSpace(12);
  items->addWidget(new StyledText(
      QStringLiteral("Brivo plans, finds, books and remembers, and it "
                     "does it on your own accounts. Sign in so it "
                     "knows whose."),
      TextStyle{.size = 15, .lineHeight = 1.55}, [](const AppPalette& p) { return p.muted; },
      host));
  addSpace(32);

  // Starts empty; render() fills it from error_ and shows the panel only while there is an error.
  errorLabel_ = new StyledText({}, TextStyle{.size = 13, .lineHeight = 1.4},
                               [](const AppPalette& p) { return p.danger; });
  errorPanel_ = new GlassBox(errorLabel_, 16, QMargins(16, 12, 16, 12), 24, {}, host);
  errorPanel_->setObjectName(QStringLiteral("login-error"));
  items->addWidget(errorPanel_);
  errorGap_ = space(12, host);
  items->addWidget(errorGap_);

  // This row, the Google button and the unavailable text are added one after another, but render()
  // leaves just one of them visible, so they take turns in one place.
  checking_ = new QWidget(host);
  checking_->setObjectName(QStringLiteral("login-checking"));
  checking_->setFixedHeight(52);
  auto* checkingRow = new QHBoxLayout(checking_);
  checkingRow->setContentsMargins(0, 0, 0, 0);
  checkingRow->setSpacing(12);
  // The stretches at both ends keep the ring and its text together in the middle of the row.
  checkingRow->addStretch(1);
  // Both centred on the row's middle line: the text alone would take the row's whole height.
  checkingRow->addWidget(new ProgressRing(
                             18, 2, [](const AppPalette& p) { return p.muted; }, checking_),
                         0, Qt::AlignVCenter);
  checkingRow->addWidget(new StyledText(
                             QStringLiteral("Checking your access…"), TextStyle{.size = 14},
                             [](const AppPalette& p) { return p.muted; }, checking_),
                         0, Qt::AlignVCenter);
  checkingRow->addStretch(1);
  items->addWidget(checking_);

  // A tap handler cannot await, so the task is handed to detach with a label.
  google_ = new SignInButton(
      SignInProvider::google, [this] { detach(signIn(SignInProvider::google), "sign-in"); }, false,
      false, host);
  items->addWidget(google_);

  unavailable_ = new StyledText(
      QStringLiteral("Sign-in is unavailable: Firebase did not start."), TextStyle{.size = 14},
      [](const AppPalette& p) { return p.danger; }, host);
  unavailable_->setObjectName(QStringLiteral("login-unavailable"));
  unavailable_->setAlignment(Qt::AlignHCenter);
  items->addWidget(unavailable_);

  addSpace(18);
  items->addWidget(new LegalLine(container, host));
  addSpace(24);
  auto* tagline = new BrandLabel(QStringLiteral("Your AI. On your side."), QColor(), 10, host);
  tagline->setColorFn([](const AppPalette& p) { return ColorFade::fade(p.muted, 0.7); });
  tagline->setAlignment(Qt::AlignHCenter);
  items->addWidget(tagline);

  // Subscribed last, because render() uses the widgets made above and would meet unset pointers
  // any earlier.
  session_ = container.listen(authSessionProvider,
                              [this](const std::optional<AuthSession>&) { render(); });
  // Sets the first state directly, without waiting for a session change.
  render();
}

// Recomputes everything from the current state, so it can be called at any time after construction
// and must be called after each change to error_ or signingIn_.
void LoginScreen::render() {
  errorLabel_->setText(error_.value_or(QString()));
  errorPanel_->setVisible(error_.has_value());
  errorGap_->setVisible(error_.has_value());

  const bool signedIn = container_.readState(authSessionProvider).has_value();
  // An absent service counts as one that cannot sign in, so the user gets the unavailable text
  // instead of a button.
  const auto auth = container_.tryRead(authServiceProvider);
  const bool canSignIn = auth && auth->canSignIn();
  // Exactly one of the three is visible. A session gives the checking row whatever the service
  // says; without one, canSignIn chooses between the button and the unavailable text.
  checking_->setVisible(signedIn);
  google_->setVisible(!signedIn && canSignIn);
  unavailable_->setVisible(!signedIn && !canSignIn);
  // The first flag says that Google itself is signing in, the second that some provider is. During
  // an Apple sign-in they are false and true.
  google_->setState(signingIn_ == SignInProvider::google, signingIn_.has_value());
}

QCoro::Task<> LoginScreen::signIn(SignInProvider provider) {
  // The screen may be deleted while the sign-in is awaited; the guarded pointer then turns null.
  QPointer<LoginScreen> self(this);
  auto auth = container_.read(authServiceProvider);
  // Set and rendered before the await, so the button shows the running sign-in and the last error
  // is gone while it runs.
  signingIn_ = provider;
  error_.reset();
  render();
  // Held in the coroutine and not in error_, since the catch blocks can run after the screen has
  // been deleted.
  std::optional<QString> failure;
  try {
    if (provider == SignInProvider::google)
      co_await auth->signInWithGoogle();
    else
      co_await auth->signInWithApple();
  } catch (const AppException& e) {
    failure = e.message();
  } catch (const std::exception&) {
    // Not one of ours, so its text is not for the user.
    failure = QStringLiteral("Sign-in failed. Try again.");
  }
  if (!self) co_return;
  // The order of the tests matters: the notice is taken only after a sign-in that did not fail and
  // left a current user, so a failed attempt does not use it up.
  if (!failure && auth->current() && auth->takeNotKeptNotice()) KeyringNotice::showOver(this);
  if (failure) error_ = failure;
  signingIn_.reset();
  render();
}

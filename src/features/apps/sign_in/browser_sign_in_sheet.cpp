/*
 * Draws one app's browser sign-in as a sheet with a single exchangeable body. render() reads the
 * notifier's state, the account record and the sheet's own choices, builds the view for the
 * current step and swaps it in below the header. The views hold no state of their own: their
 * buttons call the notifier or change a member, and the provider listeners or a direct call lead
 * back to render(). Typed text outlives a redraw because keepField() copies it from the old field
 * into the new one. showBrowserSignIn() prepares the state first, then opens the sheet and waits
 * for its result.
 */
#include "features/apps/sign_in/browser_sign_in_sheet.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/brivo_icons.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/errors/detach.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/navigator.h"
#include "core/widgets/brivo_loader.h"
#include "core/widgets/brivo_sheet.h"
#include "core/widgets/keep_in_vault.h"
#include "features/apps/presentation/widgets/sign_in_parts.h"
#include "features/settings/presentation/providers/me_provider.h"
#include "features/settings/presentation/providers/settings_lists.h"

namespace {

constexpr int kButtonHeight = 48;
// The identity provider's own id for Google accounts.
constexpr auto kGoogleProvider = "google.com";

// The colour is given as a function of the palette rather than as a fixed value, so the same label
// can be drawn under different palettes. A key becomes the object name; without one the name stays
// unset.
StyledText* text(const QString& words, TextStyle style, bool muted, const QString& key = {}) {
  auto* t = new StyledText(words, style,
                           [muted](const AppPalette& p) { return muted ? p.muted : p.ink; });
  if (!key.isEmpty()) t->setObjectName(key);
  return t;
}

PillOptions pill(const QString& key = {}) {
  return PillOptions{.height = kButtonHeight, .key = key};
}

// Passing the view to the layout's constructor also installs it as the view's layout. render()
// relies on this when it fetches next->layout() and appends the stop link to it.
QVBoxLayout* columnOf(QWidget* view) {
  auto* column = new QVBoxLayout(view);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  return column;
}

// The working step's box: the loader and what the sign-in does now, on the quiet fill.
class WorkingBox final : public QWidget {
 public:
  explicit WorkingBox(const QString& words) {
    setObjectName(QStringLiteral("sign-in-working"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(18, 16, 18, 16);
    row->setSpacing(12);
    row->addWidget(new BrivoLoader(18), 0, Qt::AlignVCenter);
    row->addWidget(text(words, TextStyle{.size = 15}, false, QStringLiteral("sign-in-narration")),
                   1);
  }

 protected:
  // The fill is looked up in the palette on each paint, so a repaint after a palette change uses
  // the new colour. Without NoPen the rounded box would get an outline.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppPalette::of(this).secondary);
    p.drawRoundedRect(QRectF(rect()), 20, 20);
  }
};

}  // namespace

// app_ is declared before notifier_, so it is already set when the notifier is looked up by
// app_.id; the parameter itself has been moved from by then. Swapping the two members in the class
// would break this.
BrowserSignInSheet::BrowserSignInSheet(ProviderContainer& container, BrowserApp app,
                                       QWidget* parent)
    : QWidget(parent),
      container_(container),
      app_(std::move(app)),
      notifier_(container.read(browserSignInProvider(app_.id))),
      column_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("browser-sign-in"));
  column_->setContentsMargins(20, 4, 20, 20);
  column_->setSpacing(16);
  column_->addWidget(new SignInHeader(app_));
  column_->addWidget(new SignInPromise);
  // The listener ignores the value it is handed, since render() reads the state from the notifier
  // itself. That way a redraw caused by the account record or a local choice sees the same source.
  subscriptions_.push_back(container_.listen(browserSignInProvider(app_.id),
                                             [this](const BrowserSignIn&) { render(); }));
  subscriptions_.push_back(container_.listen(meProvider, [this](const AsyncValue<AppUser>& value) {
    // A Google account's own address fills an empty e-mail field.
    const AppUser* me = value.valueOrNull();
    // emailView() does the same fill when it builds the field; this one serves a record that
    // arrives while the field already stands. Text the user has typed is left alone. The fill
    // precedes render(), so a redraw carries the address over.
    if (me && email_ && email_->text().isEmpty() &&
        me->provider == QLatin1String(kGoogleProvider) && me->email)
      email_->lineEdit()->setText(*me->email);
    render();
  }));
  render();
}

BrowserSignInSheet::~BrowserSignInSheet() = default;

// Gives a copy, because the pointer from valueOrNull() leads into the local value, which ends with
// this call. While the record has no value the answer is empty, and callers then leave out
// whatever depends on the account.
std::optional<AppUser> BrowserSignInSheet::user() const {
  const AsyncValue<AppUser> me = container_.readState(meProvider);
  if (const AppUser* u = me.valueOrNull()) return *u;
  return std::nullopt;
}

// Must be called while the old field still exists, that is, before render() retires the old body.
// Once that body is deleted the QPointer turns null, so a field that comes back after another step
// starts empty. The text is set before the view connects its signals, which is why the views call
// their sync() once by hand.
SignInField* BrowserSignInSheet::keepField(QPointer<SignInField>& slot, SignInField* made) {
  if (slot) made->lineEdit()->setText(slot->text());
  slot = made;
  return made;
}

// Does not wait for the sign-in to finish: progress and errors come back through the notifier's
// state and the listener that calls render().
void BrowserSignInSheet::startWith(SignInMethod method, SignInStart input) {
  detach(notifier_->start(method, std::move(input)), "browser sign-in start");
}

void BrowserSignInSheet::submitCode() {
  // Enter in the field comes here without passing the button, so the button's conditions are
  // tested again. Trimming serves only the test for emptiness: "  " is not sent, while " 12 " goes
  // out with its spaces, which may belong to a password.
  if (!code_ || code_->text().trimmed().isEmpty() || notifier_->state().busy) return;
  const std::optional<AppUser> me = user();
  const bool save = me && me->signInChoice && saveToVault_;
  const QString typed = code_->text();
  detach(notifier_->submitCode(typed, save), "browser sign-in code");
}

void BrowserSignInSheet::closeThenOpen(const QString& location) {
  // The navigator is fetched before the signal, because the signal may bring the sheet down; after
  // it this method touches no member.
  auto navigator = container_.read(navigatorProvider);
  emit closeRequested(false);
  navigator->push(location);
}

// Leaves the sheet open underneath, so the user comes back to the sign-in where it stands.
void BrowserSignInSheet::openOver(const QString& location) {
  container_.read(navigatorProvider)->push(location);
}

// Safe to call at will: when nothing in the shape has changed it returns before building anything.
// It works on a copy of the state that ends with the call, so callbacks made in the views must
// copy what they need from it.
void BrowserSignInSheet::render() {
  const BrowserSignIn s = notifier_->state();
  // A new question never shows the answer to the one before.
  if (s.cardId != cardId_) {
    cardId_ = s.cardId;
    // This has to come before the view is built, since keepField() would otherwise carry the old
    // answer into the new field. While cardId stays the same, for instance after an error on the
    // same question, the typed text is kept.
    if (code_) code_->clear();
  }
  const std::optional<AppUser> me = user();
  // A fingerprint of what the views draw from. The bars keep neighbouring texts apart: narration
  // "a" without an error gives "a|", an error "a" without narration gives "|a". A view that comes
  // to depend on another value needs it added here, or a change to that value alone will not
  // redraw; the saved passwords are handled by clearing shape_ instead.
  const QString shape =
      QString::number(int(s.step)) + u'|' + QString::number(int(passwordMode_)) + u'|' +
      s.narration.value_or(QString()) + u'|' + s.error.value_or(QString()) + u'|' +
      QString::number(int(s.busy)) + QString::number(int(s.asksApproval)) + u'|' +
      s.secret.value_or(QString()) + u'|' + s.question.value_or(QString()) + u'|' +
      s.conversationId.value_or(QString()) + u'|' + QString::number(int(me.has_value())) +
      QString::number(int(me && me->signInChoice)) + QString::number(int(saveToVault_)) +
      QString::number(int(savePassword_)) + u'|' +
      QString::number(int(me && me->offersPassword([this](const QString& site) {
        return app_.isOn(vaultSiteHost(site));
      })));
  // Skipping an equal shape keeps the present widgets, and with them focus and cursor position.
  // The first call has no body yet and therefore goes on regardless.
  if (body_ && shape == shape_) return;
  shape_ = shape;

  QWidget* next = nullptr;
  switch (s.step) {
    case SignInStep::start:
      // passwordMode_ is tested first and is not reset when the step changes, so a sign-in that
      // returns to the start step shows the password form again until the user picks "Use a code
      // instead".
      next = passwordMode_ ? passwordView(s) : app_.takesEmail() ? emailView(s) : startView(s);
      break;
    case SignInStep::working:
      next = workingView(s);
      break;
    case SignInStep::needsCode:
      next = codeView(s);
      break;
    case SignInStep::needsYou:
      next = needsYouView(s);
      break;
    case SignInStep::done:
      next = doneView();
      break;
    case SignInStep::failed:
      next = failedView(s);
      break;
  }
  const bool underWay = s.step == SignInStep::working || s.step == SignInStep::needsCode ||
                        s.step == SignInStep::needsYou;
  // While an answer is being sent the link is left out. The cast below holds because the views of
  // these three steps get their layout from columnOf(); a view with another kind of layout would
  // break it.
  if (underWay && !s.busy) {
    auto* stop = new SignInLink(QStringLiteral("Stop connecting"), [this] {
      notifier_->restart();
      emit closeRequested(false);
    });
    stop->setObjectName(QStringLiteral("sign-in-stop"));
    static_cast<QVBoxLayout*>(next->layout())->addWidget(stop, 0, Qt::AlignHCenter);
  }
  if (body_) {
    // replaceWidget() hands back the old layout item, which the caller owns, hence the delete. The
    // old body itself goes by deleteLater(), because render() often runs inside a click handler of
    // a button in that very body. Hiding it keeps it off the screen until then.
    delete column_->replaceWidget(body_, next);
    body_->hide();
    body_->deleteLater();
  } else {
    // Index 1 lies between the header at 0 and the promise, which moves on to 2.
    column_->insertWidget(1, next);
  }
  body_ = next;
}

// Offers the phone number first, then the password way if the account allows it for a site of this
// app, then Google and Apple.
QWidget* BrowserSignInSheet::startView(const BrowserSignIn& s) {
  auto* view = new QWidget;
  auto* column = columnOf(view);
  auto* field = keepField(
      phone_, new SignInField(QStringLiteral("sign-in-phone"), QStringLiteral("Mobile number"),
                              SignInKeyboard::phone, false, false));
  column->addWidget(field);
  if (s.error) column->addWidget(new SignInError(*s.error));
  // Enter calls this directly even when the button is disabled, so the number is checked here too.
  // The text is sent as typed; mobileDigits() only decides whether it counts as a number.
  const auto go = [this] {
    if (phone_ && mobileDigits(phone_->text()))
      startWith(SignInMethod::phone, SignInStart{.phone = phone_->text()});
  };
  auto* next =
      new InkPill(QStringLiteral("Continue"), go, pill(QStringLiteral("sign-in-continue")));
  // Keeps the button in step with the field. The button is the context object of the connection,
  // so the connection ends when the button is destroyed.
  const auto sync = [next, field] { next->setEnabled(mobileDigits(field->text()).has_value()); };
  sync();
  connect(field, &SignInField::textChanged, next, sync);
  connect(field, &SignInField::submitted, this, go);
  column->addWidget(next);
  const std::optional<AppUser> me = user();
  if (me &&
      me->offersPassword([this](const QString& site) { return app_.isOn(vaultSiteHost(site)); })) {
    column->addWidget(new OutlinePill(
        QStringLiteral("Use a password · Brivo Vault"),
        [this] {
          // The mode belongs to the sheet and no provider announces it, so render() has to be
          // called by hand.
          passwordMode_ = true;
          render();
        },
        pill(QStringLiteral("sign-in-password-way"))));
    column->addWidget(new VaultLine);
  }
  column->addWidget(new OutlinePill(
      QStringLiteral("Continue with Google"), [this] { startWith(SignInMethod::google); },
      pill(QStringLiteral("sign-in-google"))));
  column->addWidget(new OutlinePill(
      QStringLiteral("Continue with Apple"), [this] { startWith(SignInMethod::apple); },
      pill(QStringLiteral("sign-in-apple"))));
  return view;
}

QWidget* BrowserSignInSheet::emailView(const BrowserSignIn& s) {
  auto* view = new QWidget;
  auto* column = columnOf(view);
  auto* field =
      keepField(email_, new SignInField(QStringLiteral("sign-in-email"), QStringLiteral("Email"),
                                        SignInKeyboard::email, false, false));
  // Runs on each rebuild, after keepField() has restored the text: an address the user typed
  // stays, while a field they emptied is filled again at the next redraw.
  if (field->text().isEmpty())
    if (const auto me = user(); me && me->provider == QLatin1String(kGoogleProvider) && me->email)
      field->lineEdit()->setText(*me->email);
  column->addWidget(field);
  if (s.error) column->addWidget(new SignInError(*s.error));
  // Sends the address that emailAddress() returned rather than the raw text, unlike the phone
  // view.
  const auto go = [this] {
    if (!email_) return;
    if (const auto address = emailAddress(email_->text()))
      startWith(SignInMethod::email, SignInStart{.email = *address});
  };
  auto* next =
      new InkPill(QStringLiteral("Continue"), go, pill(QStringLiteral("sign-in-continue")));
  const auto sync = [next, field] { next->setEnabled(emailAddress(field->text()).has_value()); };
  sync();
  connect(field, &SignInField::textChanged, next, sync);
  connect(field, &SignInField::submitted, this, go);
  column->addWidget(next);
  return view;
}

QWidget* BrowserSignInSheet::passwordView(const BrowserSignIn& s) {
  // Listening begins with the first showing of this form and only once, so a sheet that never
  // shows it does not listen to the saved passwords. The list is not part of the shape, so shape_
  // is cleared to make render() rebuild when it changes.
  if (!passwords_.active())
    passwords_ =
        container_.listen(passwordsProvider, [this](const AsyncValue<QList<SavedPassword>>&) {
          shape_.clear();
          render();
        });
  auto* view = new QWidget;
  auto* column = columnOf(view);
  const AsyncValue<QList<SavedPassword>> saved = container_.readState(passwordsProvider);
  std::optional<SavedPassword> login;
  // While the list is loading or has failed, login stays empty and the plain form is shown; the
  // listener above redraws once a list arrives.
  if (const QList<SavedPassword>* list = saved.valueOrNull()) login = vaultLoginFor(app_, *list);
  if (login) {
    // Only the useSaved flag is passed on; neither the user name nor the password goes through
    // this sheet. The row below shows the account name in masked form.
    column->addWidget(new InkPill(
        QStringLiteral("Use saved login"),
        [this] { startWith(SignInMethod::password, SignInStart{.useSaved = true}); },
        pill(QStringLiteral("sign-in-use-saved"))));
    auto* from = new QWidget;
    auto* row = new QHBoxLayout(from);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addStretch(1);
    row->addWidget(new OnePasswordMark(14), 0, Qt::AlignVCenter);
    row->addWidget(text(maskedAccount(login->username) +
                            QStringLiteral(" · from Brivo Vault, secured by 1Password"),
                        TextStyle{.size = 12}, true, QStringLiteral("sign-in-saved-account")));
    row->addStretch(1);
    column->addWidget(from);
    column->addWidget(
        text(QStringLiteral("Or sign in with another account"), TextStyle{.size = 13}, true));
  }
  auto* account = keepField(account_, new SignInField(QStringLiteral("sign-in-account"),
                                                      QStringLiteral("Email or mobile number"),
                                                      SignInKeyboard::email, false, false));
  auto* password = keepField(
      password_, new SignInField(QStringLiteral("sign-in-password"), QStringLiteral("Password"),
                                 SignInKeyboard::visiblePassword, true, false));
  column->addWidget(account);
  column->addWidget(password);
  // savePassword_ is part of the shape, so a toggle rebuilds the whole form, and keepField()
  // brings both typed texts across.
  column->addWidget(new SaveToVault(app_.name, savePassword_, [this](bool value) {
    savePassword_ = value;
    render();
  }));
  if (s.error) column->addWidget(new SignInError(*s.error));
  // The account is trimmed but the password is not, since spaces may be part of it: " ann " is
  // sent as "ann", while "a b " stays as it is.
  const auto go = [this] {
    if (!account_ || !password_) return;
    const QString who = account_->text().trimmed();
    if (who.isEmpty() || password_->text().isEmpty()) return;
    startWith(SignInMethod::password,
              SignInStart{.account = who, .password = password_->text(), .save = savePassword_});
  };
  // With a saved login on offer, that one has the filled button and this one is only outlined. The
  // cast gives both branches of the conditional a common type.
  PillButton* signIn =
      login ? static_cast<PillButton*>(new OutlinePill(
                  QStringLiteral("Sign in"), go, pill(QStringLiteral("sign-in-with-password"))))
            : new InkPill(QStringLiteral("Sign in"), go,
                          pill(QStringLiteral("sign-in-with-password")));
  const auto sync = [signIn, account, password] {
    signIn->setEnabled(!account->text().trimmed().isEmpty() && !password->text().isEmpty());
  };
  sync();
  connect(account, &SignInField::textChanged, signIn, sync);
  connect(password, &SignInField::textChanged, signIn, sync);
  // Enter submits from the password field only; in the account field it has no handler here.
  connect(password, &SignInField::submitted, this, go);
  column->addWidget(signIn);
  auto* useCode = new SignInLink(QStringLiteral("Use a code instead"), [this] {
    passwordMode_ = false;
    render();
  });
  useCode->setObjectName(QStringLiteral("sign-in-use-code"));
  column->addWidget(useCode, 0, Qt::AlignLeft);
  return view;
}

QWidget* BrowserSignInSheet::workingView(const BrowserSignIn& s) {
  auto* view = new QWidget;
  auto* column = columnOf(view);
  column->addWidget(
      new WorkingBox(s.narration.value_or(QStringLiteral("Signing in to ") + app_.name)));
  column->addWidget(text(QStringLiteral("Brivo is signing in on ") + app_.name +
                             QStringLiteral(" in its own browser. This takes a minute."),
                         TextStyle{.size = 13}, true));
  if (s.conversationId) {
    // The id is copied because the state behind s is gone by the time the link is clicked.
    const QString id = *s.conversationId;
    auto* see = new SignInLink(QStringLiteral("See the page"),
                               [this, id] { openOver(AppRoutes::browser(id)); });
    see->setObjectName(QStringLiteral("sign-in-see-page"));
    column->addWidget(see, 0, Qt::AlignLeft);
  }
  return view;
}

// One view for three kinds of secret: a password, a captcha and a sent code. They share the code_
// slot, so it is the change of cardId in render() that stops one answer from turning up under the
// next question.
QWidget* BrowserSignInSheet::codeView(const BrowserSignIn& s) {
  auto* view = new QWidget;
  auto* column = columnOf(view);
  const bool password = s.secret == QLatin1String("password");
  const bool captcha = s.secret == QLatin1String("captcha");
  QString label;
  // The first match wins: password, captcha, then a known masked phone number, and only after
  // these the question that came with the state. A question is therefore not shown when the masked
  // number is known.
  if (password)
    label = QStringLiteral("Enter your ") + app_.name + QStringLiteral(" password");
  else if (captcha)
    label = s.question.value_or(QStringLiteral("Type the characters shown"));
  else if (const auto masked = s.maskedPhone())
    label = QStringLiteral("Enter the code sent to ") + *masked;
  else
    label = s.question.value_or(QStringLiteral("Enter the code ") + app_.name +
                                QStringLiteral(" sent"));
  column->addWidget(text(label, TextStyle{.size = 15, .weight = 500}, false,
                         QStringLiteral("sign-in-code-label")));
  const SignInKeyboard keyboard =
      password || captcha ? SignInKeyboard::visiblePassword : SignInKeyboard::number;
  auto* field = keepField(
      code_, new SignInField(QStringLiteral("sign-in-code"),
                             password ? QStringLiteral("Password") : QStringLiteral("Code"),
                             keyboard, password, true));
  column->addWidget(field);
  const std::optional<AppUser> me = user();
  if (password && me && me->signInChoice) {
    // While the answer is being sent the box gets an empty callback, so the choice cannot change
    // any more; submitCode() has already read it.
    auto* vault = new SaveToVault(
        app_.name, saveToVault_,
        s.busy ? std::function<void(bool)>() : std::function<void(bool)>([this](bool value) {
          saveToVault_ = value;
          render();
        }));
    column->addWidget(vault);
  }
  if (s.error) column->addWidget(new SignInError(*s.error));
  auto* verify = new InkPill(
      s.busy ? QStringLiteral("Sending…") : QStringLiteral("Verify"), [this] { submitCode(); },
      pill(QStringLiteral("sign-in-verify")));
  // Copied for the lambda, which runs on later edits when s no longer exists.
  const bool busy = s.busy;
  const auto sync = [verify, field, busy] {
    verify->setEnabled(!busy && !field->text().trimmed().isEmpty());
  };
  sync();
  connect(field, &SignInField::textChanged, verify, sync);
  connect(field, &SignInField::submitted, this, [this] { submitCode(); });
  column->addWidget(verify);
  // Restarts without closing the sheet, unlike the stop link, so the user can begin again right
  // here.
  auto* again = new SignInLink(s.method == SignInMethod::phone ? QStringLiteral("Change number")
                                                               : QStringLiteral("Start again"),
                               [this] { notifier_->restart(); });
  again->setObjectName(QStringLiteral("sign-in-restart"));
  column->addWidget(again, 0, Qt::AlignLeft);
  return view;
}

// An approval is answered in the sheet itself. Otherwise the user is sent to the conversation's
// browser, which opens over the sheet, or to the chat, which closes it. With neither an approval
// nor a conversation, only the question, a possible error and the stop link remain.
QWidget* BrowserSignInSheet::needsYouView(const BrowserSignIn& s) {
  auto* view = new QWidget;
  auto* column = columnOf(view);
  column->addWidget(
      text(s.question.value_or(app_.name + QStringLiteral(" needs something from you.")),
           TextStyle{.size = 15}, false, QStringLiteral("sign-in-question")));
  if (s.error) column->addWidget(new SignInError(*s.error));
  if (s.asksApproval) {
    auto* yes = new InkPill(
        QStringLiteral("Yes, continue"),
        [this] { detach(notifier_->answerApproval(true), "browser sign-in approval"); },
        pill(QStringLiteral("sign-in-approve")));
    auto* no = new OutlinePill(
        QStringLiteral("No"),
        [this] { detach(notifier_->answerApproval(false), "browser sign-in approval"); },
        pill(QStringLiteral("sign-in-deny")));
    // Both buttons are disabled while an answer is on its way, so a second one cannot follow it.
    yes->setEnabled(!s.busy);
    no->setEnabled(!s.busy);
    column->addWidget(yes);
    column->addWidget(no);
  } else if (s.conversationId) {
    const QString id = *s.conversationId;
    column->addWidget(new InkPill(
        QStringLiteral("Open Brivo's browser"), [this, id] { openOver(AppRoutes::browser(id)); },
        pill(QStringLiteral("sign-in-open-browser"))));
    column->addWidget(new OutlinePill(
        QStringLiteral("Answer in chat"), [this, id] { closeThenOpen(AppRoutes::thread(id)); },
        pill(QStringLiteral("sign-in-answer-in-chat"))));
  }
  return view;
}

QWidget* BrowserSignInSheet::doneView() {
  auto* view = new QWidget;
  auto* column = columnOf(view);
  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  row->addWidget(
      new IconView(BrivoIcon::checkCircle, 22, [](const AppPalette& p) { return p.success; }));
  row->addWidget(
      text(app_.name + QStringLiteral(" is connected"), TextStyle{.size = 16, .weight = 500}, false,
           QStringLiteral("sign-in-connected")),
      1);
  column->addLayout(row);
  column->addWidget(text(QStringLiteral("Brivo stays signed in, so it can get things done on ") +
                             app_.name + QStringLiteral(" without asking you to log in."),
                         TextStyle{.size = 13}, true));
  // Closing any other way gives false to the caller of showBrowserSignIn(), even though the app is
  // connected by now.
  column->addWidget(new InkPill(
      QStringLiteral("Done"), [this] { emit closeRequested(true); },
      pill(QStringLiteral("sign-in-done"))));
  return view;
}

QWidget* BrowserSignInSheet::failedView(const BrowserSignIn& s) {
  auto* view = new QWidget;
  auto* column = columnOf(view);
  column->addWidget(
      new SignInError(s.error.value_or(QStringLiteral("Brivo couldn't sign in. Try again."))));
  // The sheet stays open: restart() changes the notifier's state, and the listener draws the step
  // that follows.
  column->addWidget(new InkPill(
      QStringLiteral("Try again"), [this] { notifier_->restart(); },
      pill(QStringLiteral("sign-in-retry"))));
  if (s.conversationId) {
    const QString id = *s.conversationId;
    column->addWidget(new OutlinePill(
        QStringLiteral("See what happened"), [this, id] { closeThenOpen(AppRoutes::thread(id)); },
        pill(QStringLiteral("sign-in-what-happened"))));
  }
  return view;
}

QCoro::Task<bool> showBrowserSignIn(QWidget* context, ProviderContainer& container,
                                    BrowserApp app) {
  // Comes before the sheet is built, because the constructor renders at once and would otherwise
  // show the end of the previous sign-in.
  container.read(browserSignInProvider(app.id))->freshIfEnded();
  // The phone ending, the sign-in choice and the password sites may have changed meanwhile: the
  // record is fetched again, and everyone reading it keeps the one they have until it comes.
  if (MeNotifier* me = container.existing(meProvider))
    detach(me->reload(), "account record reload");
  ProviderContainer* c = &container;
  // The builder and this coroutine use the container by address, so the caller must keep it alive
  // until the task completes. The app is copied into the builder.
  const BrivoSheet::Builder build = [c, app](BrivoSheet& sheet) -> QWidget* {
    auto* content = new BrowserSignInSheet(*c, app);
    QObject::connect(content, &BrowserSignInSheet::closeRequested, &sheet,
                     [s = QPointer(&sheet)](bool result) {
                       if (s) s->popWith(std::any(result));
                     });
    return content;
  };
  // A sheet dismissed without a result gives an empty optional, which counts as false.
  const std::optional<bool> result = co_await showBrivoSheet<bool>(context, build);
  co_return result.value_or(false);
}

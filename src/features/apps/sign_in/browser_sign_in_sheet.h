#pragma once

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "core/di/provider_container.h"
#include "features/apps/domain/browser_app.h"
#include "features/apps/sign_in/browser_sign_in.h"
#include "features/auth/domain/app_user.h"

class QVBoxLayout;
class SignInField;
class BrowserSignInNotifier;

// The sheet in which the user connects one browser app: it draws the app's sign-in as it stands
// and calls the sign-in's operations, so closing it never stops a sign-in. What it holds of its
// own: whether the password form is shown, the keep-in-vault choice and the fields, which go
// with it.
class BrowserSignInSheet final : public QWidget {
  Q_OBJECT
 public:
  BrowserSignInSheet(ProviderContainer& container, BrowserApp app, QWidget* parent = nullptr);
  ~BrowserSignInSheet() override;

  const BrowserApp& app() const { return app_; }
  bool passwordMode() const { return passwordMode_; }

 signals:
  // The sheet is done: true only from "Done".
  void closeRequested(bool result);

 private:
  void render();
  QWidget* startView(const BrowserSignIn& s);
  QWidget* emailView(const BrowserSignIn& s);
  QWidget* passwordView(const BrowserSignIn& s);
  QWidget* workingView(const BrowserSignIn& s);
  QWidget* codeView(const BrowserSignIn& s);
  QWidget* needsYouView(const BrowserSignIn& s);
  QWidget* doneView();
  QWidget* failedView(const BrowserSignIn& s);
  // Keeps what the field holds when the view is drawn again.
  SignInField* keepField(QPointer<SignInField>& slot, SignInField* made);
  void startWith(SignInMethod method, SignInStart input = {});
  void submitCode();
  void closeThenOpen(const QString& location);
  void openOver(const QString& location);
  std::optional<AppUser> user() const;

  ProviderContainer& container_;
  BrowserApp app_;
  std::shared_ptr<BrowserSignInNotifier> notifier_;
  QVBoxLayout* column_;
  QWidget* body_ = nullptr;
  QString shape_;
  bool passwordMode_ = false;
  bool saveToVault_ = true;
  bool savePassword_ = true;  // the password form's own choice
  std::optional<QString> cardId_;
  QPointer<SignInField> phone_;
  QPointer<SignInField> email_;
  QPointer<SignInField> account_;
  QPointer<SignInField> password_;
  QPointer<SignInField> code_;
  std::vector<Subscription> subscriptions_;
  Subscription passwords_;
};

// Opens the sign-in sheet of the app over the context: a sign-in that ended starts afresh, one
// under way shows where it stands. Completes with true only when the user closed it with "Done".
QCoro::Task<bool> showBrowserSignIn(QWidget* context, ProviderContainer& container, BrowserApp app);

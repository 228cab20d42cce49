#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <optional>

#include "core/di/provider_container.h"
#include "features/auth/presentation/screens/auth_screen_frame.h"
#include "features/auth/presentation/widgets/sign_in_button.h"

class GlassBox;
class StyledText;

// The sign-in page (route "/login"): Google sign-in and its failures, and the wait for the
// access once the identity platform holds the user. The router's guard moves the user on.
class LoginScreen : public AuthScreenFrame {
  Q_OBJECT
 public:
  explicit LoginScreen(ProviderContainer& container, QWidget* parent = nullptr);

  std::optional<SignInProvider> signingIn() const { return signingIn_; }
  std::optional<QString> errorText() const { return error_; }

  QCoro::Task<> signIn(SignInProvider provider);

  SignInButton* googleButton() const { return google_; }
  QWidget* errorPanel() const { return errorPanel_; }
  QWidget* checkingRow() const { return checking_; }
  StyledText* unavailableText() const { return unavailable_; }

 private:
  void render();

  ProviderContainer& container_;
  Subscription session_;
  std::optional<SignInProvider> signingIn_;
  std::optional<QString> error_;

  QWidget* errorPanel_;
  StyledText* errorLabel_;
  QWidget* errorGap_;
  QWidget* checking_;
  SignInButton* google_;
  StyledText* unavailable_;
};

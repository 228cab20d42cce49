#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <optional>

#include "core/di/provider_container.h"
#include "features/auth/domain/account_access.h"
#include "features/auth/presentation/screens/auth_screen_frame.h"

class BrivoField;
class MascotOrb;
class PillButton;
class StyledText;
class TextAction;

// Shown while the account is held back (route "/waitlist"): waitlisted, with an invite-code field
// when the service allows redemption, or turned off. It offers to check again, to sign out and to
// delete the account; the router's guard moves the user on when the access changes.
class WaitlistScreen : public AuthScreenFrame {
  Q_OBJECT
 public:
  static constexpr int kMinCodeLength = 4;

  explicit WaitlistScreen(ProviderContainer& container, QWidget* parent = nullptr);

  bool checking() const { return checking_; }
  bool redeeming() const { return redeeming_; }
  bool leaving() const { return leaving_; }
  std::optional<QString> codeError() const { return codeError_; }

  QCoro::Task<> check();
  QCoro::Task<> redeem();
  QCoro::Task<> signOut();
  QCoro::Task<> deleteAccount();

  BrivoField* codeField() const { return code_; }
  StyledText* codeErrorText() const { return codeErrorText_; }
  PillButton* redeemButton() const { return redeem_; }
  PillButton* checkButton() const { return check_; }
  TextAction* signOutButton() const { return signOut_; }
  TextAction* deleteButton() const { return delete_; }
  StyledText* titleText() const { return title_; }
  StyledText* messageText() const { return message_; }
  StyledText* identityText() const { return identity_; }
  MascotOrb* orb() const { return orb_; }
  // Whether the notification permission was asked for after the first frame.
  bool permissionAsked() const { return permissionAsked_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  AccountAccess access() const;
  void render();
  void askPermissionOnce();

  ProviderContainer& container_;
  Subscription session_;
  Subscription access_;
  bool checking_ = false;
  bool redeeming_ = false;
  bool leaving_ = false;
  std::optional<QString> codeError_;
  bool shown_ = false;
  bool permissionAsked_ = false;

  MascotOrb* orb_;
  StyledText* title_;
  StyledText* message_;
  QWidget* identityGap_;
  StyledText* identity_;
  QWidget* codeBlock_;
  BrivoField* code_;
  StyledText* codeErrorText_;
  PillButton* redeem_;
  QWidget* checkBlock_;
  PillButton* check_;
  TextAction* signOut_;
  TextAction* delete_;
};

#pragma once

#include <qcoro/qcorotask.h>

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/design/motion.h"
#include "core/di/provider_container.h"
#include "features/auth/domain/app_user.h"
#include "features/auth/domain/auth_session.h"

class InitialAvatar;
class StyledText;
class TextAction;
class PillButton;
class QVBoxLayout;

// The signed-in account at the foot of the drawer (key "account-card"): the name, and when
// expanded the e-mail with sign-out and account deletion behind a confirmation.
class DrawerAccountCard : public QWidget {
  Q_OBJECT
 public:
  static constexpr Clock::Duration kResize{180};

  // closeDrawer runs before sign-out; errorContext is where a failure is shown once the drawer
  // (and this card with it) has gone.
  DrawerAccountCard(ProviderContainer& container, std::function<void()> closeDrawer,
                    QWidget* errorContext, QWidget* parent = nullptr);

  bool expanded() const { return expanded_; }
  bool confirming() const { return confirming_; }
  bool deleting() const { return deleting_; }

  QString name() const { return name_; }
  QString email() const { return email_; }
  QAbstractButton* accountRow() const { return row_; }
  TextAction* signOutButton() const { return signOut_; }
  TextAction* deleteButton() const { return delete_; }
  QAbstractButton* confirmDeleteButton() const { return confirmDelete_; }
  PillButton* keepButton() const { return keep_; }
  StyledText* deleteText() const { return choiceText_; }

  // The confirmation's sentence for an e-mail (or "this account" without one).
  static QString deleteSentence(const QString& email);

 signals:
  // The panel under the account row grew (or shrank, below zero) by that many pixels.
  void panelGrew(int pixels);

 protected:
  bool event(QEvent* event) override;

 private:
  void render();
  void renderPanel();
  int panelHeight() const;
  void setPanelHeight(int height);
  void toggle();
  QCoro::Task<> signOut();
  QCoro::Task<> deleteAccount();

  ProviderContainer& container_;
  std::function<void()> closeDrawer_;
  QPointer<QWidget> errorContext_;
  Subscription session_;
  Subscription me_;
  bool expanded_ = false;
  bool confirming_ = false;
  bool deleting_ = false;
  QString name_;
  QString email_;
  QColor avatarColor_;

  QAbstractButton* row_;
  InitialAvatar* avatar_ = nullptr;
  QWidget* avatarSlot_;
  StyledText* nameText_;
  QWidget* panel_;
  QVBoxLayout* panelBox_;
  StyledText* emailText_;
  QWidget* actions_;
  TextAction* signOut_;
  TextAction* delete_;
  QWidget* choice_;
  StyledText* choiceText_;
  QAbstractButton* confirmDelete_;
  PillButton* keep_;
  ClockAnimation* resize_;
  int panelFrom_ = 0;
};

#pragma once

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>
#include <memory>

#include "features/settings/presentation/providers/settings_lists.h"
#include "features/settings/presentation/widgets/settings_parts.h"

class QLineEdit;

// A password as typed into the open form: masked until Show, with hints that keep it out of
// input-method prediction and history. It holds nothing but what was typed in this form; the
// form clears it when it goes. Empty is refused; blanks are a password like any other.
class PasswordField : public FormField {
  Q_OBJECT
 public:
  PasswordField(const QString& label, const QString& key, QWidget* parent = nullptr);
  ~PasswordField() override;

  QLineEdit* lineEdit() const;
  bool hidden() const { return hidden_; }
  IconAction* revealButton() const { return reveal_; }
  void setHidden(bool hidden);
  void clear();

 private:
  PasswordField(const QString& label, const QString& key, IconAction* reveal, QWidget* parent);

  IconAction* reveal_;
  bool hidden_ = true;
};

// Saves a site password: the site and the user name are trimmed, the password goes as typed.
class AddPasswordForm : public QWidget {
  Q_OBJECT
 public:
  explicit AddPasswordForm(ProviderContainer& container, QWidget* parent = nullptr);

  QCoro::Task<> save();

  bool saving() const { return saving_; }
  FormField* siteField() const { return site_; }
  FormField* usernameField() const { return username_; }
  PasswordField* passwordField() const { return password_; }
  InkPill* saveButton() const { return save_; }

 private:
  void render();

  ProviderContainer& container_;
  FormField* site_;
  FormField* username_;
  PasswordField* password_;
  InkPill* save_;
  bool saving_ = false;
};

// Sets a new password for a saved entry; the site and user name stay as they are.
class ChangePasswordForm : public QWidget {
  Q_OBJECT
 public:
  ChangePasswordForm(ProviderContainer& container, SavedPassword password,
                     QWidget* parent = nullptr);

  QCoro::Task<> save();

  const SavedPassword& entry() const { return entry_; }
  bool saving() const { return saving_; }
  PasswordField* passwordField() const { return password_; }
  InkPill* saveButton() const { return save_; }

 private:
  void render();

  ProviderContainer& container_;
  SavedPassword entry_;
  PasswordField* password_;
  InkPill* save_;
  bool saving_ = false;
};

// The site passwords Brivo may type for the user (route "/passwords"). A stored password is never
// shown again: there is nothing here that could show or copy one.
class PasswordsScreen : public SettingsListPage {
  Q_OBJECT
 public:
  explicit PasswordsScreen(ProviderContainer& container, QWidget* parent = nullptr);

  void openAdd();
  void openChange(const SavedPassword& password);

 private:
  static QWidget* buildAddArea(PasswordsScreen* screen);
  QWidget* buildRow(const SavedPassword& password);
  QCoro::Task<> deletePassword(SavedPassword password);

  ProviderContainer& container_;
  std::unique_ptr<SettingsListBinding<PasswordsNotifier>> binding_;
};

// The sites where the service keeps the assistant's browser signed in (route "/sign-ins").
class SavedSessionsScreen : public SettingsListPage {
  Q_OBJECT
 public:
  explicit SavedSessionsScreen(ProviderContainer& container, QWidget* parent = nullptr);

 private:
  QWidget* buildRow(const SavedSession& session);
  QCoro::Task<> removeSession(SavedSession session);
  void chooseEmptyTexts();

  ProviderContainer& container_;
  std::unique_ptr<SettingsListBinding<SavedSessionsNotifier>> binding_;
};

#pragma once

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>
#include <memory>

#include "features/settings/presentation/providers/settings_lists.h"
#include "features/settings/presentation/widgets/settings_parts.h"

class QLineEdit;
class QVBoxLayout;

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

// What both password forms share: a column that ends with the password field and a Save pill,
// one save at a time, and the typed password wiped once the service has it.
class PasswordSheetForm : public QWidget {
  Q_OBJECT
 public:
  virtual QCoro::Task<> save() = 0;

  bool saving() const { return saving_; }
  PasswordField* passwordField() const { return password_; }
  InkPill* saveButton() const { return save_; }

 protected:
  PasswordSheetForm(ProviderContainer& container, const QString& key, QWidget* parent);

  QVBoxLayout* column() const { return column_; }
  // Ends the column with the password field and Save; Return in the field saves too.
  void addPasswordAndSave(PasswordField* password);
  // Sends the save that start makes of the password list; success wipes the password and closes
  // the sheet, a failure is shown and the form stays for another try.
  QCoro::Task<> store(std::function<QCoro::Task<>(PasswordsNotifier&)> start);

  ProviderContainer& container_;
  PasswordField* password_ = nullptr;

 private:
  void render();

  QVBoxLayout* column_;
  InkPill* save_ = nullptr;
  bool saving_ = false;
};

// Saves a site password: the site and the user name are trimmed, the password goes as typed.
class AddPasswordForm : public PasswordSheetForm {
  Q_OBJECT
 public:
  explicit AddPasswordForm(ProviderContainer& container, QWidget* parent = nullptr);

  QCoro::Task<> save() override;

  FormField* siteField() const { return site_; }
  FormField* usernameField() const { return username_; }

 private:
  FormField* site_;
  FormField* username_;
};

// Sets a new password for a saved entry; the site and user name stay as they are.
class ChangePasswordForm : public PasswordSheetForm {
  Q_OBJECT
 public:
  ChangePasswordForm(ProviderContainer& container, SavedPassword password,
                     QWidget* parent = nullptr);

  QCoro::Task<> save() override;

  const SavedPassword& entry() const { return entry_; }

 private:
  SavedPassword entry_;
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

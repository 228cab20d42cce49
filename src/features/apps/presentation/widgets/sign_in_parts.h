#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

#include "core/design/styled_text.h"
#include "core/widgets/keep_in_vault.h"
#include "core/widgets/text_action.h"
#include "features/apps/domain/browser_app.h"

class QLineEdit;

// The pieces every sign-in step is made of: the in-app sheet and the in-chat sheet draw them
// alike, so none of them depends on either sheet.

// A browser app's square: its shipped logo, else its initial on the primary colour.
class BrowserAppBadge final : public QWidget {
  Q_OBJECT
 public:
  BrowserAppBadge(const BrowserApp& app, qreal size, QWidget* parent = nullptr);

  bool showsLogo() const { return !logo_.isNull(); }
  // The initial's size: 0.36 of the side for one character, 0.30 for two.
  static qreal initialSize(const BrowserApp& app, qreal size);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  BrowserApp app_;
  qreal size_;
  QImage logo_;
};

// Brivo's mark, a short line and the app's badge, then "Connect to" the app over its reason.
class SignInHeader final : public QWidget {
  Q_OBJECT
 public:
  explicit SignInHeader(const BrowserApp& app, QWidget* parent = nullptr);
};

// What a sign-in field takes: which keys, and whether the text is hidden.
enum class SignInKeyboard { text, phone, email, number, visiblePassword };

// A rounded field of a sign-in step. The number keyboard lets only digits in; an obscured field
// shows a dot for each character. The element key names the text field inside.
class SignInField final : public QWidget {
  Q_OBJECT
 public:
  SignInField(const QString& key, const QString& hint, SignInKeyboard keyboard, bool obscure,
              bool autofocus, QWidget* parent = nullptr);

  QLineEdit* lineEdit() const { return edit_; }
  QString text() const;
  void clear();

 signals:
  void textChanged(const QString& text);
  void submitted();

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void restyle();

  QLineEdit* edit_;
  bool autofocus_;
};

// An error line under a step, in the danger colour.
class SignInError final : public StyledText {
  Q_OBJECT
 public:
  explicit SignInError(const QString& text, QWidget* parent = nullptr);
};

// A small text button of a step; disabled without a tap action.
class SignInLink final : public TextAction {
  Q_OBJECT
 public:
  SignInLink(const QString& label, std::function<void()> onTap, QWidget* parent = nullptr);
};

// "Keep in Brivo Vault" for the site's password, under the key "sign-in-save-to-vault".
class SaveToVault final : public KeepInVault {
  Q_OBJECT
 public:
  SaveToVault(const QString& site, bool value, std::function<void(bool)> onChanged = {},
              QWidget* parent = nullptr);
};

// The lock and the promise at the foot of every sign-in.
class SignInPromise final : public QWidget {
  Q_OBJECT
 public:
  static constexpr auto kText =
      "Brivo never keeps your codes. Signing in doesn't allow any purchase without your OK.";
  explicit SignInPromise(QWidget* parent = nullptr);
};

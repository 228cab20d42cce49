#pragma once

#include <QWidget>
#include <functional>

#include "core/design/design_utils.h"

class StyledText;

// The password manager's round mark: a blue disc with a white bar.
class OnePasswordMark : public QWidget {
  Q_OBJECT
 public:
  explicit OnePasswordMark(qreal size, QWidget* parent = nullptr);
  // The bar at a size: clamp(size ÷ 6, 2, 4) wide, size ÷ 2 high.
  static QSizeF barSize(qreal size);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  qreal size_;
};

// A check box in the theme's colours; it shows a value its owner keeps.
class VaultCheck : public Tappable {
  Q_OBJECT
 public:
  explicit VaultCheck(QWidget* parent = nullptr);
  QSize sizeHint() const override { return QSize(40, 40); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void nextCheckState() override {}
};

// The offer to keep a site's password in the vault.
class KeepInVault : public Tappable {
  Q_OBJECT
 public:
  // Without a change action the row is read-only.
  KeepInVault(const QString& site, bool value, std::function<void(bool)> onChanged = {},
              QWidget* parent = nullptr);

  bool value() const { return value_; }
  VaultCheck* checkBox() const { return check_; }
  StyledText* detailText() const { return detail_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool value_;
  std::function<void(bool)> onChanged_;
  VaultCheck* check_;
  StyledText* detail_;
};

// "Passwords kept in Brivo Vault · secured by 1Password".
class VaultLine : public QWidget {
  Q_OBJECT
 public:
  explicit VaultLine(QWidget* parent = nullptr);
};

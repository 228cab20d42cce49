#pragma once

#include <QWidget>
#include <functional>

#include "core/design/design_utils.h"

class StyledText;

// The round back button: a card-colour circle with a back arrow.
class BackCircle : public Tappable {
  Q_OBJECT
 public:
  explicit BackCircle(std::function<void()> onTap, qreal diameter = 36, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  void setDiameter(qreal diameter);
  qreal diameter() const { return diameter_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  qreal diameter_;
};

enum class PageHeaderVariant { back, backLink };

struct PageHeaderOptions {
  QString subtitle;
  QWidget* trailing = nullptr;
  std::function<void()> onBack;  // default: goBack with the fallback "/"
  qreal titleSize = 18;
  QString backLinkLabel = QStringLiteral("Back");
};

// The header inside a page: a back circle with the title (variant back) or a small text link
// (variant backLink). Beside the shell's floating menu button it keeps clear of it.
class PageHeader : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMenuIndent = 52;
  static constexpr int kMenuMinHeight = 44;
  // Beside the menu button the back circle takes the button's size, so the two read as a pair.
  static constexpr int kBackBesideMenu = 44;

  PageHeader(PageHeaderVariant variant, const QString& title, PageHeaderOptions options = {},
             QWidget* parent = nullptr);

  PageHeaderVariant variant() const { return variant_; }
  QAbstractButton* backButton() const { return back_; }
  StyledText* titleText() const { return title_; }
  StyledText* subtitleText() const { return subtitle_; }
  // Whether the header currently leaves room for the menu button.
  bool clearsMenu() const { return clearsMenu_; }

 protected:
  bool event(QEvent* event) override;

 private:
  void syncMenuRoom();
  void back();

  PageHeaderVariant variant_;
  PageHeaderOptions options_;
  QAbstractButton* back_ = nullptr;
  StyledText* title_ = nullptr;
  StyledText* subtitle_ = nullptr;
  bool clearsMenu_ = false;
};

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
// (variant backLink). Every page's header follows one rule: a row as high as the shell's menu
// button and level with it, the back circle first; beside the menu button (where the shell shows
// it) the row starts clear of it, else at the page's margin. Titles and back circles so sit at
// the same place on every page.
class PageHeader : public QWidget {
  Q_OBJECT
 public:
  // The menu button's width and the gap after it.
  static constexpr int kMenuIndent = 52;
  // The menu button's height: the row is never lower.
  static constexpr int kRowHeight = 44;
  // How far a title too long for its row may shrink before it is cut.
  static constexpr qreal kMinTitleSize = 16;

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
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void syncMenuRoom();
  void fitTitle();
  void back();

  PageHeaderVariant variant_;
  PageHeaderOptions options_;
  QAbstractButton* back_ = nullptr;
  StyledText* title_ = nullptr;
  StyledText* subtitle_ = nullptr;
  bool clearsMenu_ = false;
};

// The header row of a page that leads with a bare back circle (and perhaps a trailing button)
// instead of a titled header: as high as a PageHeader's row, so the circle sits where a
// PageHeader's would on a page without the menu button.
QWidget* backCircleRow(QWidget* back, QWidget* trailing = nullptr);

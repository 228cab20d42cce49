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
  qreal titleSize = 18;          // PageHeader::kTitleSize
  QString backLinkLabel = QStringLiteral("Back");
  QWidget* leading = nullptr;  // between the back circle and the title (a thread's avatar)
};

// The header of every page: a back circle with the title (variant back) or a small text link
// (variant backLink). One rule places it on every page:
// - the row is as high as the shell's menu button and level with it; the back circle, the
//   leading and the trailing elements are centred on it;
// - beside the menu button (where the shell shows it) the row starts clear of it, else at the
//   page's margin;
// - the title's baseline sits at one height in the row whatever its size and whether or not a
//   subtitle follows; a subtitle hangs below the title and makes the header taller, never moves
//   the title up.
// A page whose own heading stands below the row (a big page title) gives no title: the row then
// holds the back circle and its trailing element alone, where a titled header's would be.
class PageHeader : public QWidget {
  Q_OBJECT
 public:
  // The menu button's width and the gap after it.
  static constexpr int kMenuIndent = 52;
  // The menu button's height: the row is never lower.
  static constexpr int kRowHeight = 44;
  static constexpr int kBackDiameter = 36;
  // Between the back circle, the leading element, the title and the trailing element.
  static constexpr int kGap = 12;
  // The title's size on every page; the trusted people's pages keep the larger one their list
  // was drawn with, so one title never changes size between the list and its form.
  static constexpr qreal kTitleSize = 18;
  static constexpr qreal kLargeTitleSize = 20;
  // How far a title too long for its row may shrink before it is cut.
  static constexpr qreal kMinTitleSize = 16;

  PageHeader(PageHeaderVariant variant, const QString& title, PageHeaderOptions options = {},
             QWidget* parent = nullptr);

  // Where every title's baseline sits, from the top of the header.
  static int titleBaseline();

  PageHeaderVariant variant() const { return variant_; }
  QAbstractButton* backButton() const { return back_; }
  StyledText* titleText() const { return title_; }
  StyledText* subtitleText() const { return subtitle_; }
  QWidget* trailing() const { return options_.trailing; }
  // Whether the header currently leaves room for the menu button.
  bool clearsMenu() const { return clearsMenu_; }

  void setTitle(const QString& title);
  // An empty subtitle hides it.
  void setSubtitle(const QString& subtitle);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Places {
    QRect back, leading, trailing, title, subtitle;
    int height = kRowHeight;
  };
  Places placesFor(int width) const;
  void place();
  void syncMenuRoom();
  void fitTitle(int width);
  void watchPart(QWidget* part);
  void back();

  PageHeaderVariant variant_;
  PageHeaderOptions options_;
  QAbstractButton* back_ = nullptr;
  StyledText* title_ = nullptr;
  StyledText* subtitle_ = nullptr;
  bool clearsMenu_ = false;
};

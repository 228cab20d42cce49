#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/design/app_palette.h"

class QPainter;

// The marks the design system draws, from the Material Symbols faces.
enum class BrivoIcon {
  check,
  priorityHigh,
  infoI,
  notifications,
  menu,
  arrowBack,
  search,
  close,
  chevronRight,
  expandMore,
  locationOn,
  myLocation,
  mic,
  chatBubble,
  call,
  calendar,
  sunny,
  bolt,
  group,
  creditCard,
  sparkles,
  giftCard,
  schedule,
  key,
  wifiOff,
  add,
  lightMode,
  darkMode,
  backHand,
  checkCircle,
  campaign,
  notificationsOff,
  contentCopy,
  share,
  refresh,
  deleteOutline,
  lock,
  edit,
  login,
  visibility,
  visibilityOff,
  moreVert,
  expandLess,
  arrowDownward,
  arrowUpward,
  stop,
  sync,
  attachFile,
  link,
  pictureAsPdf,
  description,
  slideshow,
  tableChart,
  draft,
  brokenImage,
  graphicEq,
  cloud,
  photoCamera,
  photoLibrary,
  publicGlobe,
  pauseCircle,
  warning,
  arrowForward,
  send,
  zoomIn,
  payments,
  timer,
  hourglass,
  history,
  block,
  info,
  accountBalance,
  mail,
  error,
  restaurant,
  flight,
  fitnessCenter,
  favorite,
  work,
  shoppingBag,
  shoppingBasket,
  eco,
  localPizza,
  setMeal,
  eventSeat,
  wbSunny,
  person,
  pool,
  sportsTennis,
  rocketLaunch,
  coffee,
  diamond,
  nutrition,
  shoppingCart,
  wallet,
  home,
  directionsCar,
  star,
  medication,
  menuBook,
  musicNote,
  sell,
  smartToy,
  shield,
  contentPaste,
  openInNew,
  chevronLeft,
  personAdd,
  storefront,
  linkOff,
  merge,
  save,
  bookmark,
  bookmarkAdded,
  trendingUp,
  repeat,
  target,
};

enum class IconStyle { outlined, rounded };

// The face's ligature name of the mark ("arrow_back", "credit_card") and its code point.
QString iconName(BrivoIcon icon);
char32_t iconCodepoint(BrivoIcon icon);
std::optional<BrivoIcon> iconNamed(const QString& name);

// Draws the mark centred in box at size logical pixels.
void paintIcon(QPainter& painter, const QRectF& box, BrivoIcon icon, const QColor& color,
               qreal size, IconStyle style = IconStyle::outlined);
// The same for any code point of the icon face (marks a feature names by its own code points).
void paintIconGlyph(QPainter& painter, const QRectF& box, char32_t codepoint, const QColor& color,
                    qreal size, IconStyle style = IconStyle::outlined);

// One mark as a widget. Its colour is read from the palette on every paint, so it follows the
// theme; containers may restyle it (a chip gives its icons the label's colour and size 14).
class IconView : public QWidget {
  Q_OBJECT
 public:
  using ColorFn = std::function<QColor(const AppPalette&)>;
  IconView(BrivoIcon icon, qreal size, ColorFn color = {}, QWidget* parent = nullptr);

  BrivoIcon icon() const { return icon_; }
  qreal iconSize() const { return size_; }
  void setIcon(BrivoIcon icon);
  void setIconSize(qreal size);
  void setColorFn(ColorFn color);
  void setStyle(IconStyle style);
  QColor currentColor() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  BrivoIcon icon_;
  qreal size_;
  ColorFn color_;
  IconStyle style_ = IconStyle::outlined;
};

/*
 * Maps each mark to its ligature name and code point, and draws it as a single character of an
 * icon font. The constexpr table is indexed directly by the enum value, which a compile-time check
 * of its order makes possible. Drawing runs from IconView::paintEvent through paintIcon, which
 * looks up the code point, to paintIconGlyph, which picks the font family and places the glyph.
 * Features with code points of their own can enter at paintIconGlyph.
 */
#include "core/design/brivo_icons.h"

#include <QPainter>
#include <array>

#include "core/design/brivo_fonts.h"
#include "core/design/brivo_icon_table.h"
#include "core/design/text_style.h"

namespace {

// The name is what iconNamed compares with and the code point is what gets drawn, so the two must
// belong to the same glyph.
struct IconEntry {
  BrivoIcon icon;
  const char* name;
  char32_t codepoint;
};

// Code points of the Material Symbols faces (the same in Outlined and Rounded); each name is the
// faces' ligature for its code point.
constexpr std::array<IconEntry, std::size_t(BrivoIcon::target) + 1> kIcons{{
    {BrivoIcon::check, "check", 0xE5CA},
    {BrivoIcon::priorityHigh, "priority_high", 0xE645},
    {BrivoIcon::infoI, "info_i", 0xF59B},
    {BrivoIcon::notifications, "notifications", 0xE7F4},
    {BrivoIcon::menu, "menu", 0xE5D2},
    {BrivoIcon::arrowBack, "arrow_back", 0xE5C4},
    {BrivoIcon::search, "search", 0xE8B6},
    {BrivoIcon::close, "close", 0xE5CD},
    {BrivoIcon::chevronRight, "chevron_right", 0xE5CC},
    {BrivoIcon::expandMore, "expand_more", 0xE5CF},
    {BrivoIcon::locationOn, "location_on", 0xE0C8},
    {BrivoIcon::myLocation, "my_location", 0xE55C},
    {BrivoIcon::mic, "mic", 0xE029},
    {BrivoIcon::chatBubble, "chat_bubble", 0xE0CA},
    {BrivoIcon::call, "call", 0xE0B0},
    {BrivoIcon::calendar, "calendar_today", 0xE935},
    {BrivoIcon::sunny, "sunny", 0xE81A},
    {BrivoIcon::bolt, "bolt", 0xEA0B},
    {BrivoIcon::group, "group", 0xE7EF},
    {BrivoIcon::creditCard, "credit_card", 0xE870},
    {BrivoIcon::sparkles, "auto_awesome", 0xE65F},
    {BrivoIcon::giftCard, "card_giftcard", 0xE8B1},
    {BrivoIcon::schedule, "schedule", 0xE192},
    {BrivoIcon::key, "key", 0xE73C},
    {BrivoIcon::wifiOff, "wifi_off", 0xE648},
    {BrivoIcon::add, "add", 0xE145},
    {BrivoIcon::lightMode, "light_mode", 0xE518},
    {BrivoIcon::darkMode, "dark_mode", 0xE51C},
    {BrivoIcon::backHand, "back_hand", 0xE764},
    {BrivoIcon::checkCircle, "check_circle", 0xE86C},
    {BrivoIcon::campaign, "campaign", 0xEF49},
    {BrivoIcon::notificationsOff, "notifications_off", 0xE7F6},
    {BrivoIcon::contentCopy, "content_copy", 0xE14D},
    {BrivoIcon::share, "share", 0xE80D},
    {BrivoIcon::refresh, "refresh", 0xE5D5},
    {BrivoIcon::deleteOutline, "delete", 0xE872},
    {BrivoIcon::lock, "lock", 0xE897},
    {BrivoIcon::edit, "edit", 0xE3C9},
    {BrivoIcon::login, "login", 0xEA77},
    {BrivoIcon::visibility, "visibility", 0xE8F4},
    {BrivoIcon::visibilityOff, "visibility_off", 0xE8F5},
    {BrivoIcon::moreVert, "more_vert", 0xE5D4},
    {BrivoIcon::expandLess, "expand_less", 0xE5CE},
    {BrivoIcon::arrowDownward, "arrow_downward", 0xE5DB},
    {BrivoIcon::arrowUpward, "arrow_upward", 0xE5D8},
    {BrivoIcon::stop, "stop", 0xE047},
    {BrivoIcon::sync, "sync", 0xE627},
    {BrivoIcon::attachFile, "attach_file", 0xE226},
    {BrivoIcon::link, "link", 0xE157},
    {BrivoIcon::pictureAsPdf, "picture_as_pdf", 0xE415},
    {BrivoIcon::description, "description", 0xE873},
    {BrivoIcon::slideshow, "slideshow", 0xE41B},
    {BrivoIcon::tableChart, "table_chart", 0xE265},
    {BrivoIcon::draft, "draft", 0xE66D},
    {BrivoIcon::brokenImage, "broken_image", 0xE3AD},
    {BrivoIcon::graphicEq, "graphic_eq", 0xE1B8},
    {BrivoIcon::cloud, "cloud", 0xE2BD},
    {BrivoIcon::photoCamera, "photo_camera", 0xE412},
    {BrivoIcon::photoLibrary, "photo_library", 0xE413},
    {BrivoIcon::publicGlobe, "public", 0xE80B},
    {BrivoIcon::pauseCircle, "pause_circle", 0xE1A2},
    {BrivoIcon::warning, "warning", 0xE002},
    {BrivoIcon::arrowForward, "arrow_forward", 0xE5C8},
    {BrivoIcon::send, "send", 0xE163},
    {BrivoIcon::zoomIn, "zoom_in", 0xE8FF},
    {BrivoIcon::payments, "payments", 0xEF63},
    {BrivoIcon::timer, "timer", 0xE425},
    {BrivoIcon::hourglass, "hourglass_empty", 0xE88B},
    {BrivoIcon::history, "history", 0xE889},
    {BrivoIcon::block, "block", 0xE14B},
    {BrivoIcon::info, "info", 0xE88E},
    {BrivoIcon::accountBalance, "account_balance", 0xE84F},
    {BrivoIcon::mail, "mail", 0xE158},
    {BrivoIcon::error, "error", 0xE000},
    {BrivoIcon::restaurant, "restaurant", 0xE56C},
    {BrivoIcon::flight, "flight", 0xE539},
    {BrivoIcon::fitnessCenter, "fitness_center", 0xEB43},
    {BrivoIcon::favorite, "favorite", 0xE87D},
    {BrivoIcon::work, "work", 0xE8F9},
    {BrivoIcon::shoppingBag, "shopping_bag", 0xF1CC},
    {BrivoIcon::shoppingBasket, "shopping_basket", 0xE8CB},
    {BrivoIcon::eco, "eco", 0xEA35},
    {BrivoIcon::localPizza, "local_pizza", 0xE552},
    {BrivoIcon::setMeal, "set_meal", 0xF1EA},
    {BrivoIcon::eventSeat, "event_seat", 0xE903},
    {BrivoIcon::wbSunny, "wb_sunny", 0xE430},
    {BrivoIcon::person, "person", 0xE7FD},
    {BrivoIcon::pool, "pool", 0xEB48},
    {BrivoIcon::sportsTennis, "sports_tennis", 0xEA32},
    {BrivoIcon::rocketLaunch, "rocket_launch", 0xEB9B},
    {BrivoIcon::coffee, "coffee", 0xEFEF},
    {BrivoIcon::diamond, "diamond", 0xEAD5},
    {BrivoIcon::nutrition, "nutrition", 0xE110},
    {BrivoIcon::shoppingCart, "shopping_cart", 0xE547},
    {BrivoIcon::wallet, "account_balance_wallet", 0xE850},
    {BrivoIcon::home, "home", 0xE88A},
    {BrivoIcon::directionsCar, "directions_car", 0xE531},
    {BrivoIcon::star, "star", 0xE838},
    {BrivoIcon::medication, "medication", 0xF033},
    {BrivoIcon::menuBook, "menu_book", 0xEA19},
    {BrivoIcon::musicNote, "music_note", 0xE3A1},
    {BrivoIcon::sell, "sell", 0xE54E},
    {BrivoIcon::smartToy, "smart_toy", 0xF06C},
    {BrivoIcon::shield, "shield", 0xE9E0},
    {BrivoIcon::contentPaste, "content_paste", 0xE14F},
    {BrivoIcon::openInNew, "open_in_new", 0xE895},
    {BrivoIcon::chevronLeft, "chevron_left", 0xE5CB},
    {BrivoIcon::personAdd, "person_add", 0xE7FE},
    {BrivoIcon::storefront, "storefront", 0xEA12},
    {BrivoIcon::linkOff, "link_off", 0xE16F},
    {BrivoIcon::merge, "merge", 0xEB98},
    {BrivoIcon::save, "save", 0xE161},
    {BrivoIcon::bookmark, "bookmark", 0xE866},
    {BrivoIcon::bookmarkAdded, "bookmark_added", 0xE599},
    {BrivoIcon::trendingUp, "trending_up", 0xE8E5},
    {BrivoIcon::repeat, "repeat", 0xE040},
    {BrivoIcon::target, "target", 0xE719},
}};

// One entry per mark, at the mark's own place: a mark left out of the table fails to build.
constexpr bool inDeclaredOrder() {
  // The array's size comes from target, so target must stay the last mark of the enum. A forgotten
  // row shifts those after it and leaves a zeroed entry at the end; its icon is value 0, check,
  // which does not match the last index, so the check fails even if only the final row is missing.
  for (std::size_t i = 0; i < kIcons.size(); ++i)
    if (int(kIcons[i].icon) != int(i)) return false;
  return true;
}
static_assert(inDeclaredOrder(), "the icon table lists every mark once, in declared order");

// A plain index without a bounds check: it relies on the order asserted above and on icon being a
// declared mark, not a number cast to the enum.
const IconEntry& entry(BrivoIcon icon) { return kIcons[std::size_t(icon)]; }

}  // namespace

QString iconName(BrivoIcon icon) { return QString::fromLatin1(entry(icon).name); }

char32_t iconCodepoint(BrivoIcon icon) { return entry(icon).codepoint; }

// Reads the marks from the table itself, so a new row appears here without further work.
QList<BrivoIcon> allIcons() {
  QList<BrivoIcon> icons;
  for (const auto& e : kIcons) icons.append(e.icon);
  return icons;
}

// A linear search with an exact, case-sensitive match on the face's name, not the enumerator's:
// "auto_awesome" finds sparkles, while "sparkles" finds nothing and gives nullopt.
std::optional<BrivoIcon> iconNamed(const QString& name) {
  for (const auto& e : kIcons)
    if (name == QLatin1String(e.name)) return e.icon;
  return std::nullopt;
}

void paintIconGlyph(QPainter& painter, const QRectF& box, char32_t codepoint, const QColor& color,
                    qreal size, IconStyle style) {
  // The first call for a style may search for and register its font file, so the first paint with
  // it can take longer than later ones.
  const QString family = iconFontFamily(style == IconStyle::rounded);
  if (family.isEmpty()) return;  // without the face a stray letter would be worse than nothing
  QFont font(family);
  setLogicalPixelSize(font, size);
  // Hinting would pull the outlines to whole pixels and change a mark's shape from one size to
  // another.
  font.setHintingPreference(QFont::PreferNoHinting);
  // Goes through UCS-4 so that a code point above 0xFFFF becomes a proper surrogate pair; a single
  // QChar could not hold it.
  const QString glyph = QString::fromUcs4(&codepoint, 1);
  // The font and pen changed below are the caller's, so they are put back before returning. The
  // early return above comes before the save and needs no restore.
  painter.save();
  painter.setFont(font);
  painter.setPen(color);
  // The faces draw each mark inside the em square that sits on the baseline.
  const QFontMetricsF fm(font);
  const qreal em = size;
  // Centres by the glyph's measured advance: in a box from 0 to 48, an advance of 24 gives x = 24
  // - 12 = 12.
  const qreal x = box.center().x() - fm.horizontalAdvance(glyph) / 2;
  // drawText takes the baseline, not the top. For size 24 in a box 48 high the baseline is 24 + 12
  // = 36, so the em square spans 12 to 36 and is centred. The font's ascent and descent are left
  // out because they need not add up to the em.
  const qreal baseline = box.center().y() + em / 2;
  painter.drawText(QPointF(x, baseline), glyph);
  painter.restore();
}

void paintIcon(QPainter& painter, const QRectF& box, BrivoIcon icon, const QColor& color,
               qreal size, IconStyle style) {
  paintIconGlyph(painter, box, iconCodepoint(icon), color, size, style);
}

IconView::IconView(BrivoIcon icon, qreal size, ColorFn color, QWidget* parent)
    : QWidget(parent), icon_(icon), size_(size), color_(std::move(color)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void IconView::setIcon(BrivoIcon icon) {
  icon_ = icon;
  update();
}

// The size feeds sizeHint, so the layout must be told as well; the other setters change only the
// look and just repaint.
void IconView::setIconSize(qreal size) {
  size_ = size;
  updateGeometry();
  update();
}

void IconView::setColorFn(ColorFn color) {
  color_ = std::move(color);
  update();
}

void IconView::setStyle(IconStyle style) {
  style_ = style;
  update();
}

// An empty function means ink. The test is needed because calling an empty std::function throws.
QColor IconView::currentColor() const {
  const AppPalette p = AppPalette::of(this);
  return color_ ? color_(p) : p.ink;
}

// Rounded up so that a fractional size is not cut off: 14.5 asks for 15 by 15.
QSize IconView::sizeHint() const {
  const int s = qCeil(size_);
  return {s, s};
}

// The whole widget is the box, so the mark stays centred at its own size even when the widget is
// larger than its hint.
void IconView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  paintIcon(p, rect(), icon_, currentColor(), size_, style_);
}

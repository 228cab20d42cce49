/*
 * Draws the shell's icons as characters of an icon font. One table ties each ShellIcon to its
 * ligature name and code point, and the lookups and the painting go through it. paintShellIcon()
 * does the drawing on a given painter; ShellIconView wraps it as a fixed-size widget that supplies
 * its own rectangle, colour and size.
 */
#include "app/shell/shell_icons.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>
#include <array>

#include "core/design/brivo_fonts.h"
#include "core/design/text_style.h"

namespace {

struct Entry {
  ShellIcon icon;
  const char* name;
  char32_t codepoint;
};

// Code points of the Material Symbols faces, checked against the ligatures of the shipped face.
constexpr std::array<Entry, 17> kIcons{{
    {ShellIcon::mic, "mic", 0xE029},
    {ShellIcon::chatBubble, "chat_bubble", 0xE0CA},
    {ShellIcon::call, "call", 0xE0B0},
    {ShellIcon::calendar, "calendar_today", 0xE935},
    {ShellIcon::sunny, "sunny", 0xE81A},
    {ShellIcon::bolt, "bolt", 0xEA0B},
    {ShellIcon::locationOn, "location_on", 0xE0C8},
    {ShellIcon::group, "group", 0xE7EF},
    {ShellIcon::creditCard, "credit_card", 0xE870},
    {ShellIcon::sparkles, "auto_awesome", 0xE65F},
    {ShellIcon::giftCard, "card_giftcard", 0xE8B1},
    {ShellIcon::schedule, "schedule", 0xE192},
    {ShellIcon::key, "key", 0xE73C},
    {ShellIcon::wifiOff, "wifi_off", 0xE648},
    {ShellIcon::add, "add", 0xE145},
    {ShellIcon::lightMode, "light_mode", 0xE518},
    {ShellIcon::darkMode, "dark_mode", 0xE51C},
}};

const Entry& entry(ShellIcon icon) {
  for (const Entry& e : kIcons)
    if (e.icon == icon) return e;
  // An icon without a table entry falls back to the first one, mic, so a new ShellIcon value needs
  // its line in kIcons to show its own mark.
  return kIcons[0];
}

}  // namespace

QString shellIconName(ShellIcon icon) { return QString::fromLatin1(entry(icon).name); }

char32_t shellIconCodepoint(ShellIcon icon) { return entry(icon).codepoint; }

void paintShellIcon(QPainter& painter, const QRectF& box, ShellIcon icon, const QColor& color,
                    qreal size) {
  const QString family = iconFontFamily(false);
  if (family.isEmpty()) return;  // without the face a stray letter would be worse than nothing
  QFont font(family);
  setLogicalPixelSize(font, size);
  font.setHintingPreference(QFont::PreferNoHinting);
  const char32_t cp = shellIconCodepoint(icon);
  const QString glyph = QString::fromUcs4(&cp, 1);
  painter.save();
  painter.setFont(font);
  painter.setPen(color);
  // The face draws each mark inside the em square that sits on the baseline.
  const QFontMetricsF fm(font);
  const qreal x = box.center().x() - fm.horizontalAdvance(glyph) / 2;
  // A size of 24 in a box 40 high puts the baseline at 20 + 12 = 32, so the em square fills 8 to
  // 32, centred.
  const qreal baseline = box.center().y() + size / 2;
  painter.drawText(QPointF(x, baseline), glyph);
  painter.restore();
}

ShellIconView::ShellIconView(ShellIcon icon, qreal size, ColorFn color, QWidget* parent)
    : QWidget(parent), icon_(icon), size_(size), color_(std::move(color)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ShellIconView::setIcon(ShellIcon icon) {
  icon_ = icon;
  // The size hint depends on size_ alone, so a new icon needs a repaint but no new layout.
  update();
}

QSize ShellIconView::sizeHint() const {
  // Rounded up so a fractional size is not cut: 18.5 asks for 19 pixels.
  const int s = qCeil(size_);
  return {s, s};
}

void ShellIconView::paintEvent(QPaintEvent*) {
  const AppPalette palette = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // An empty color_ means the palette's ink.
  paintShellIcon(p, rect(), icon_, color_ ? color_(palette) : palette.ink, size_);
}

/*
 * Builds themes from palettes and ties them to widgets. applyTo keeps a copy of the theme in one
 * map keyed by the root widget, and both `of` functions find it by walking up from the widget they
 * are given. The copy is stored before the Qt palette, the font and the change event go out, so a
 * widget reacting to any of these already finds the new theme.
 */
#include "core/design/app_theme.h"

#include <QApplication>
#include <QHash>
#include <QWidget>

#include "core/design/brivo_fonts.h"

namespace {

// Themes attached to widgets; an entry goes with its widget.
QHash<const QObject*, std::shared_ptr<const AppTheme>>& attached() {
  static QHash<const QObject*, std::shared_ptr<const AppTheme>> themes;
  return themes;
}

TextStyle style(qreal size, int weight = 400, qreal letterSpacing = 0, qreal lineHeight = 0) {
  return TextStyle{
      .size = size, .weight = weight, .letterSpacing = letterSpacing, .lineHeight = lineHeight};
}

TextTheme textTheme(const AppPalette& p) {
  TextTheme t;
  // Sizes are the design generation's defaults; the weights and spacing are ours.
  t.displayLarge = style(57, 400, -0.25);
  t.displayMedium = style(45);
  t.displaySmall = style(36);
  t.headlineLarge = style(32);
  t.headlineMedium = style(28, 500, -0.6, 1.15);
  t.headlineSmall = style(24, 500, -0.5, 1.2);
  t.titleLarge = style(22, 500);
  t.titleMedium = style(16, 500, 0.15);
  t.titleSmall = style(14, 500, 0.1);
  t.bodyLarge = style(16, 400, 0.5);
  t.bodyMedium = style(14, 400, 0.25);
  t.bodySmall = style(12, 400, 0.4);
  t.labelLarge = style(14, 500, 0.1);
  t.labelMedium = style(12, 500, 0.5);
  t.labelSmall = style(11, 500, 0.5);
  // The ink is copied into the styles here, so assigning another palette to a finished theme
  // leaves its text colours as they were; build a new one with fromPalette instead.
  for (TextStyle* s :
       {&t.displayLarge, &t.displayMedium, &t.displaySmall, &t.headlineLarge, &t.headlineMedium,
        &t.headlineSmall, &t.titleLarge, &t.titleMedium, &t.titleSmall, &t.bodyLarge, &t.bodyMedium,
        &t.bodySmall, &t.labelLarge, &t.labelMedium, &t.labelSmall})
    s->color = p.ink;
  return t;
}

void sendThemeChange(QWidget* widget) {
  QEvent event(themeChangeEventType());
  QCoreApplication::sendEvent(widget, &event);
  widget->update();
  // findChildren searches the whole subtree, so deeper widgets are told too, including those under
  // a nested root with a theme of its own.
  for (QWidget* child : widget->findChildren<QWidget*>()) {
    QCoreApplication::sendEvent(child, &event);
    child->update();
  }
}

}  // namespace

QEvent::Type themeChangeEventType() {
  // Registered once, on first use, so senders and receivers compare against the same number.
  static const auto type = QEvent::Type(QEvent::registerEventType());
  return type;
}

Brightness brightnessOf(const AppPalette& palette) {
  // HSL lightness from 0 to 1: the built-in dark background comes to about 0.05 and the light one
  // to about 0.94.
  return palette.background.lightnessF() < 0.5 ? Brightness::dark : Brightness::light;
}

AppTheme AppTheme::fromPalette(const AppPalette& palette, Brightness brightness) {
  AppTheme theme;
  theme.brightness = brightness;
  theme.palette = palette;
  theme.text = textTheme(palette);
  return theme;
}

AppTheme AppTheme::light() { return fromPalette(AppPalette::light(), Brightness::light); }

AppTheme AppTheme::dark() { return fromPalette(AppPalette::dark(), Brightness::dark); }

const AppTheme* AppTheme::of(const QWidget* context) {
  const auto& themes = attached();
  // Starts at the widget itself, so the innermost theme wins. A dialog with a parent widget
  // inherits through it. The pointer returned holds only until that root is themed again, detached
  // or destroyed.
  for (const QWidget* w = context; w; w = w->parentWidget()) {
    auto it = themes.constFind(w);
    if (it != themes.constEnd()) return it->get();
  }
  return nullptr;
}

QPalette AppTheme::qtPalette() const {
  const AppPalette p =
      palette ? *palette
              : (brightness == Brightness::dark ? AppPalette::dark() : AppPalette::light());
  QPalette q;
  auto both = [&q](QPalette::ColorRole role, const QColor& c) {
    q.setColor(QPalette::Active, role, c);
    q.setColor(QPalette::Inactive, role, c);
  };
  // These roles look the same in all three groups. Text and selection colours are set further
  // down, because they change when a widget is disabled.
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    q.setColor(group, QPalette::Window, p.background);
    q.setColor(group, QPalette::Base, p.card);
    q.setColor(group, QPalette::AlternateBase, p.cardHigh);
    q.setColor(group, QPalette::Button, p.card);
    q.setColor(group, QPalette::ToolTipBase, p.card);
    q.setColor(group, QPalette::ToolTipText, p.ink);
    q.setColor(group, QPalette::PlaceholderText, p.muted);
    q.setColor(group, QPalette::Light, p.cardHigh);
    q.setColor(group, QPalette::Midlight, p.secondary);
    q.setColor(group, QPalette::Mid, p.muted);
    q.setColor(group, QPalette::Dark, p.muted);
    // value(0) gives a default shadow when the list is empty, where indexing would be out of
    // bounds.
    q.setColor(group, QPalette::Shadow, p.shadowSmall.value(0).color);
    q.setColor(group, QPalette::Link, p.ink);
    q.setColor(group, QPalette::LinkVisited, p.ink);
    q.setColor(group, QPalette::BrightText, p.onPrimary);
  }
  both(QPalette::WindowText, p.ink);
  both(QPalette::Text, p.ink);
  both(QPalette::ButtonText, p.ink);
  both(QPalette::Highlight, ColorFade::fade(p.accent, ThemeMetrics::selectionOpacity));
  both(QPalette::HighlightedText, p.ink);
  q.setColor(QPalette::Disabled, QPalette::WindowText, p.muted);
  q.setColor(QPalette::Disabled, QPalette::Text, p.muted);
  q.setColor(QPalette::Disabled, QPalette::ButtonText, p.muted);
  // Half the strength of the live selection, 0.3 against 0.6.
  q.setColor(QPalette::Disabled, QPalette::Highlight, ColorFade::fade(p.accent, 0.3));
  q.setColor(QPalette::Disabled, QPalette::HighlightedText, p.muted);
  return q;
}

QFont AppTheme::font() const { return text.bodyMedium.font(); }

void AppTheme::applyTo(QWidget* root) const {
  if (!root) return;
  auto& themes = attached();
  // One connection per root is enough: theming it again replaces the entry, and the first
  // connection still removes it. By the time destroyed is emitted only the QObject part is left,
  // so the handler uses the pointer purely as a key.
  if (!themes.contains(root))
    QObject::connect(root, &QObject::destroyed, [](QObject* gone) { attached().remove(gone); });
  themes.insert(root, std::make_shared<const AppTheme>(*this));
  root->setPalette(qtPalette());
  root->setFont(font());
  sendThemeChange(root);
}

void AppTheme::detach(QWidget* root) {
  // A root without an entry of its own is left alone and nothing is sent. Otherwise only the entry
  // goes; the Qt palette and font set by applyTo stay on the root, and AppPalette::of judges by
  // that palette when no outer theme is found.
  if (!root || !attached().remove(root)) return;
  sendThemeChange(root);
}

// A null widget is allowed: it has no theme, and a default QPalette then supplies the
// application's colours.
AppPalette AppPalette::of(const QWidget* context) {
  if (const AppTheme* theme = AppTheme::of(context)) {
    if (theme->palette) return *theme->palette;
    return theme->brightness == Brightness::dark ? dark() : light();
  }
  // No theme of ours: judge by the colours the widget would paint its window with.
  const QColor window =
      context ? context->palette().color(QPalette::Window) : QPalette().color(QPalette::Window);
  return window.lightnessF() < 0.5 ? dark() : light();
}

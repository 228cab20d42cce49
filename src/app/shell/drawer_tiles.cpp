/*
 * Provides the drawer's rows and its closing version line. DrawerTile holds an icon, a label and
 * an optional count, and paints the background, ink and badge pill beneath those child widgets
 * itself. ThemeToggleTile reuses it, swapping icon and label whenever the theme mode or the
 * desktop's appearance changes. BuildLine reads the version and environment once, when it is made,
 * and shows them as one muted line.
 */
#include "app/shell/drawer_tiles.h"

#include <QHBoxLayout>
#include <QPainter>

#include "core/analytics/posthog_payloads.h"
#include "core/config/app_config.h"
#include "core/design/app_theme.h"
#include "core/design/design_context.h"
#include "core/design/styled_text.h"
#include "core/design/theme_mode.h"
#include "core/errors/detach.h"
#include "core/errors/error_text.h"
#include "core/platform/system_appearance.h"
#include "core/utils/log.h"

namespace {
constexpr int kTileHeight = 44;
constexpr qreal kTileRadius = 14;
}  // namespace

// Version "1.2.0" with build "45" gives "1.2.0 (45)"; without a build the version stands alone.
QString versionText(const QString& version, const QString& build) {
  return build.isEmpty() ? version : version + QStringLiteral(" (") + build + QLatin1Char(')');
}

const Provider<QString> appVersionProvider([](Ref&) {
  const AppVersion current = AppVersion::current();
  return versionText(current.version, current.build);
});

// Joins the parts that apply: "1.2.0 (45)" with label "dev" gives "v1.2.0 (45) · dev", and with
// "prod" just "v1.2.0 (45)". A missing or empty version is left out along with its "v".
QString buildLineText(const std::optional<QString>& version, const QString& envLabel) {
  QStringList parts;
  if (version && !version->isEmpty()) parts << QStringLiteral("v") + *version;
  if (envLabel != QLatin1String("prod")) parts << envLabel;
  return parts.join(QStringLiteral(" · "));
}

// ---- tile

DrawerTile::DrawerTile(BrivoIcon icon, const QString& label, bool active, int count,
                       std::function<void()> onTap, QWidget* parent)
    : Tappable(parent), active_(active), fill_(new ClockAnimation(this, kFillChange)) {
  setText(label);
  setAccessibleName(label);
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(kTileHeight);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 0, 12, 0);
  row->setSpacing(12);
  icon_ = new IconView(
      icon, 20, [](const AppPalette& p) { return p.ink; }, this);
  label_ = new StyledText(
      label, {}, [](const AppPalette& p) { return p.ink; }, this);
  label_->setMaxLines(1);
  label_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  badge_ = new StyledText(
      {}, TextStyle{.size = 12, .weight = 600}, [](const AppPalette& p) { return p.onPrimary; },
      this);
  badge_->setObjectName(QStringLiteral("intents-badge"));
  badge_->setAlignment(Qt::AlignCenter);
  row->addWidget(icon_, 0, Qt::AlignVCenter);
  row->addWidget(label_, 0, Qt::AlignVCenter);
  row->addWidget(badge_, 0, Qt::AlignVCenter);
  row->addStretch(1);
  // The children cover much of the tile, so they let the mouse through and the tile itself gets
  // the hover and the click.
  for (QWidget* part :
       {static_cast<QWidget*>(icon_), static_cast<QWidget*>(label_), static_cast<QWidget*>(badge_)})
    part->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The badge is a pill of its own: painted by the tile behind the count.
  badge_->setContentsMargins(7, 1, 7, 1);
  connect(fill_, &ClockAnimation::valueChanged, this, [this] { update(); });
  // The handler is moved into the connection and may be empty, in which case a click does nothing
  // here.
  connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
    if (onTap) onTap();
  });
  // Sets the fill directly, so a tile created active appears filled instead of fading in.
  fill_->setValue(active ? 1 : 0);
  setCount(count);
  restyle();
}

QString DrawerTile::label() const { return label_->text(); }

// Gives null while the count is 0, although the widget itself exists for the tile's whole life.
QWidget* DrawerTile::badge() const { return count_ > 0 ? badge_ : nullptr; }

// Repeating the current state returns early and leaves a running fade alone. Otherwise the fill
// fades while the label's weight switches at once.
void DrawerTile::setActive(bool active) {
  if (active == active_) return;
  active_ = active;
  if (animationsDisabled(this))
    fill_->setValue(active ? 1 : 0);
  else if (active)
    fill_->forward();
  else
    fill_->reverse();
  restyle();
}

void DrawerTile::setCount(int count) {
  // Negative counts become 0, which hides the badge: -3 is treated like 0.
  count_ = qMax(0, count);
  badge_->setText(QString::number(count_));
  badge_->setVisible(count_ > 0);
  // The pill belongs to the tile's own painting, so changing the badge alone would not be enough
  // to redraw it.
  update();
}

// The visible label, the button text and the accessible name are set together so that screen
// readers announce what is shown.
void DrawerTile::setContent(BrivoIcon icon, const QString& label) {
  icon_->setIcon(icon);
  label_->setText(label);
  setText(label);
  setAccessibleName(label);
}

void DrawerTile::restyle() {
  label_->setTextStyle(TextStyle{.size = 14, .weight = active_ ? 500 : 400});
}

// The width is just a starting wish, as the size policy lets the tile expand; the height is fixed.
QSize DrawerTile::sizeHint() const { return {200, kTileHeight}; }

void DrawerTile::paintEvent(QPaintEvent*) {
  const AppPalette palette = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QPainterPath shape = roundedPath(rect(), kTileRadius);
  // The animation value serves as the opacity of the fill, so halfway through a change it is
  // painted at 0.5.
  if (fill_->value() > 0) p.fillPath(shape, ColorFade::fade(palette.secondary, fill_->value()));
  paintInk(p, shape, palette.ink);
  if (count_ > 0) {
    // The pill is one pixel taller than the badge at top and bottom: a badge 20 by 16 gets a pill
    // 20 by 18. It is painted after the fill and ink, and the digits, being a child widget, land
    // on top of it.
    const QRectF pill = QRectF(badge_->geometry()).adjusted(0, -1, 0, 1);
    p.fillPath(stadiumPath(pill), palette.primary);
  }
}

// ---- theme toggle

ThemeToggleTile::ThemeToggleTile(ProviderContainer& container, QWidget* parent)
    : DrawerTile(BrivoIcon::darkMode, QStringLiteral("Dark mode"), false, 0, {}, parent),
      container_(container) {
  setObjectName(QStringLiteral("theme-toggle"));
  connect(this, &QAbstractButton::clicked, this, [this] { toggle(); });
  // What the app looks like depends on both the chosen mode and the desktop, so a change in either
  // one renders the tile again.
  mode_ = container.listen(themeModeProvider, [this](const ThemeMode&) { render(); });
  auto appearance = container.read(systemAppearanceProvider);
  connect(appearance.get(), &SystemAppearance::changed, this, [this] { render(); });
  render();
}

// Answers for the brightness actually in effect, combining the stored mode with the desktop's
// scheme, not for the mode alone.
bool ThemeToggleTile::appIsDark() const {
  const ThemeMode mode = container_.readState(themeModeProvider);
  const ColorScheme desktop = container_.read(systemAppearanceProvider)->colorScheme();
  return brightnessFor(mode, desktop) == Brightness::dark;
}

// The tile names the theme a tap would switch to, so a dark app offers "Light mode".
void ThemeToggleTile::render() {
  if (appIsDark())
    setContent(BrivoIcon::lightMode, QStringLiteral("Light mode"));
  else
    setContent(BrivoIcon::darkMode, QStringLiteral("Dark mode"));
}

void ThemeToggleTile::toggle() {
  // Picks the opposite of what is on screen and stores it as an explicit mode. The tile is not
  // redrawn here; the listener on the mode does that once it changes.
  const ThemeMode next = appIsDark() ? ThemeMode::light : ThemeMode::dark;
  detach(container_.read(themeModeProvider)->set(next), "theme mode");
}

// ---- build line

BuildLine::BuildLine(ProviderContainer& container, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("drawer-build-line"));
  auto* box = new QHBoxLayout(this);
  box->setContentsMargins(0, 4, 0, 0);
  // Read once without listening, so the line keeps the text it was built with.
  const std::optional<QString> version = *container.read(appVersionProvider);
  QString env;
  try {
    env = AppConfig::envLabel();
  } catch (const std::exception& e) {
    // A refused environment never gets this far; start-up stops first.
    logLine(QStringLiteral("[drawer] no environment label: ") + errorText(e));
  }
  label_ = new StyledText(
      buildLineText(version, env), TextStyle{.size = 11},
      [](const AppPalette& p) { return p.muted; }, this);
  label_->setAlignment(Qt::AlignHCenter);
  label_->setMaxLines(1);
  box->addWidget(label_);
}

QString BuildLine::text() const { return label_->text(); }

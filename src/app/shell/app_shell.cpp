/*
 * Frames the pages with an offline banner, a menu button, a scrim, an edge that reacts to swipes,
 * and a drawer made anew each time it opens. setLocation is the way in for the current path and
 * passes it to the menu button and any open drawer. layoutFloating places the parts that no layout
 * manages, whenever the body is resized or the location or banner text changes. Closing runs from
 * closeDrawer to the overlay, which deletes itself once it has slid out.
 */
#include "app/shell/app_shell.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "app/shell/app_drawer.h"
#include "app/shell/offline_banner.h"
#include "core/design/app_palette.h"
#include "core/design/design_context.h"
#include "core/design/menu_button.h"
#include "features/calls/presentation/providers/call_mode_provider.h"
#include "features/location/presentation/share_location_on_open.h"

// The drawer over the shell: a scrim that closes it when tapped, and the drawer sliding in from
// the leading edge. Closing slides it out and then deletes it, so its state goes with it.
class DrawerOverlay : public QWidget {
 public:
  static constexpr Clock::Duration kSlide{250};
  static constexpr qreal kScrimOpacity = 0.32;

  DrawerOverlay(ProviderContainer& container, AppShell* shell, const QString& path)
      : QWidget(shell), motion_(new ClockAnimation(this, kSlide)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    QPointer<AppShell> owner(shell);
    // The shell serves as the error context because it stays when this overlay is deleted.
    drawer_ = new AppDrawer(
        container, path,
        [owner] {
          if (owner) owner->closeDrawer();
        },
        shell, this);
    QObject::connect(motion_, &ClockAnimation::valueChanged, this, [this] { place(); });
    // Without the check, a dismissed signal that no close had caused would delete the overlay.
    QObject::connect(motion_, &ClockAnimation::dismissed, this, [this] {
      if (closing_) deleteLater();
    });
    setGeometry(shell->rect());
    if (animationsDisabled(shell))
      motion_->setValue(1);
    else
      motion_->forward();
    // Gives the drawer its starting position without waiting for the first step of the animation.
    place();
    show();
    raise();
    // Key presses go to the focused widget, so Escape closes the drawer from the start.
    setFocus();
  }

  // Null while sliding out, so the shell no longer hands new paths to a drawer that is leaving.
  AppDrawer* drawer() const { return closing_ ? nullptr : drawer_; }
  bool closing() const { return closing_; }

  // Can be called repeatedly; only the first call counts. From then on clicks pass through to the
  // page. Deletion is deferred because close is reached from the drawer's own code, such as goTo,
  // which is still running.
  void close() {
    if (closing_) return;
    closing_ = true;
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (animationsDisabled(this)) {
      hide();
      deleteLater();
      return;
    }
    motion_->reverse();
  }

  // The drawer's left edge runs from -320 at t = 0 to 0 at t = 1. The scrim in paintEvent follows
  // the motion without easing, up to an alpha of 82 (255 * 0.32, rounded).
  void place() {
    const qreal t = Ease::outCubic(motion_->value());
    drawer_->setGeometry(qRound(-AppDrawer::kWidth * (1 - t)), 0, AppDrawer::kWidth, height());
    update();
  }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(),
                            QColor(0, 0, 0, qRound(255 * kScrimOpacity * motion_->value())));
  }
  void mousePressEvent(QMouseEvent* event) override {
    // Presses the drawer's widgets do not accept travel up to this overlay, so their position is
    // checked before they count as a tap on the scrim.
    if (!drawer_->geometry().contains(event->position().toPoint())) {
      if (auto* shell = static_cast<AppShell*>(parentWidget())) shell->closeDrawer();
    }
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape) {
      if (auto* shell = static_cast<AppShell*>(parentWidget())) shell->closeDrawer();
      return;
    }
    QWidget::keyPressEvent(event);
  }

 private:
  AppDrawer* drawer_;
  ClockAnimation* motion_;
  bool closing_ = false;
};

namespace {

constexpr int kMenuLeft = 16;
constexpr int kMenuTop = 12;

// Holds the column and the floating elements, which are placed by hand on every resize.
class ShellBody : public QWidget {
 public:
  std::function<void()> onResize;

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (onResize) onResize();
  }
};

}  // namespace

// ---- shell

AppShell::AppShell(ProviderContainer& container, QWidget* pages, QWidget* parent)
    : ShellFrame(parent), container_(container) {
  setObjectName(QStringLiteral("app-shell"));
  ProviderScope::attach(this, container);
  auto* body = new ShellBody;
  body->onResize = [this] { layoutFloating(); };
  body_ = body;
  column_ = new QWidget(body_);
  column_->setObjectName(QStringLiteral("shell-column"));
  auto* stack = new QVBoxLayout(column_);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);
  banner_ = new OfflineBanner(container, column_);
  menuVisibility_ = new MenuVisibility(true, pages, column_);
  stack->addWidget(banner_);
  stack->addWidget(menuVisibility_, 1);
  scrim_ = new StatusBarScrim(body_);
  edgeSwipe_ = new EdgeSwipeArea([this] { openDrawer(); }, body_);
  menuButton_ = new AppMenuButton(container, body_);

  // The shell's own layout holds only this widget; the body was handed to it and is not added
  // separately.
  locationShare_ = new ShareLocationOnOpen(container, body_, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(locationShare_);
  connect(banner_, &OfflineBanner::textChanged, this, [this] { syncScrim(); });
  syncScrim();
}

AppShell::~AppShell() = default;

// The path is also kept for the next drawer to be opened. showMenu governs the button and the
// swipe edge together, so a page without the button cannot be swiped to the drawer either.
void AppShell::setLocation(const QString& path, bool showMenu) {
  path_ = path;
  showMenu_ = showMenu;
  menuVisibility_->setMenuVisible(showMenu);
  menuButton_->setPath(path);
  menuButton_->setVisible(showMenu);
  edgeSwipe_->setVisible(showMenu);
  if (AppDrawer* open = drawer()) open->setPath(path);
  layoutFloating();
}

// A drawer that is sliding out does not count as open, so a new overlay can be made at once; the
// old one still deletes itself at the end of its slide.
void AppShell::openDrawer() {
  if (isDrawerOpen()) return;
  overlay_ = new DrawerOverlay(container_, this, path_);
}

void AppShell::closeDrawer() {
  if (overlay_) overlay_->close();
}

bool AppShell::isDrawerOpen() const { return overlay_ && !overlay_->closing(); }

AppDrawer* AppShell::drawer() const { return overlay_ ? overlay_->drawer() : nullptr; }

// The scrim shows only while the banner has no text and the top inset gives it a height.
void AppShell::syncScrim() {
  const int inset = safeAreaInsets(this).top();
  scrim_->setVisible(!banner_->text() && StatusBarScrim::heightFor(inset) > 0);
  layoutFloating();
}

void AppShell::resizeEvent(QResizeEvent* event) {
  ShellFrame::resizeEvent(event);
  // The overlay is in no layout, so it has to follow the shell's size by hand.
  if (overlay_) overlay_->setGeometry(rect());
}

void AppShell::layoutFloating() {
  const QSize size = body_->size();
  const int columnWidth = qMin(kMaxColumnWidth, size.width());
  // Centres the column once the body is wider than kMaxColumnWidth; the scrim still spans the
  // body, and the swipe edge stays at its left side.
  column_->setGeometry((size.width() - columnWidth) / 2, 0, columnWidth, size.height());
  const int inset = safeAreaInsets(this).top();
  scrim_->setGeometry(0, 0, size.width(), StatusBarScrim::heightFor(inset));
  edgeSwipe_->setGeometry(0, 0, EdgeSwipeArea::kWidth, size.height());
  menuButton_->adjustSize();
  menuButton_->move(kMenuLeft, inset + kMenuTop);
  // The last one raised is on top: the menu button lies above the swipe edge, so it gets the
  // presses where the two overlap.
  scrim_->raise();
  edgeSwipe_->raise();
  menuButton_->raise();
}

void AppShell::paintEvent(QPaintEvent*) {
  QPainter(this).fillRect(rect(), AppPalette::of(this).background);
}

ShellFrame* makeAppShell(QWidget* pages, ProviderContainer& container) {
  return new AppShell(container, pages);
}

// ---- menu button

AppMenuButton::AppMenuButton(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("app-menu-button"));
  setAttribute(Qt::WA_TranslucentBackground);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  rebuild(false);
}

QAbstractButton* AppMenuButton::button() const {
  // The cast holds because rebuild puts nothing but a MenuButton in inner_.
  return inner_ ? static_cast<MenuButton*>(inner_)->button() : nullptr;
}

void AppMenuButton::setPath(const QString& path) {
  // A repeated path changes nothing, except "/" without an active subscription, which still has to
  // start watching.
  if (path == path_ && (path != QLatin1String("/") || callModeSub_.active())) return;
  path_ = path;
  if (path == QLatin1String("/")) {
    // Watching keeps the home call mode alive while the button can end it.
    callModeSub_ = container_.listen(
        callModeProvider(std::nullopt), [this](const bool& on) { rebuild(on); }, Fire::now);
  } else {
    callModeSub_.close();
    rebuild(false);
  }
}

// Replaces the button only when the mode changes; the first call always makes one, as inner_ is
// still null.
void AppMenuButton::rebuild(bool callMode) {
  if (inner_ && callMode == callMode_) return;
  callMode_ = callMode;
  delete inner_;
  std::function<void()> onBack;
  if (callMode) {
    onBack = [this] {
      // Looked up at the tap, not captured, so a mode that has gone by then is simply skipped.
      if (auto* mode = container_.existing(callModeProvider(std::nullopt))) mode->end();
    };
  }
  auto* button = new MenuButton(std::move(onBack), this);
  layout()->addWidget(button);
  inner_ = button;
  // The shell places this widget by hand, so it must take the new button's size itself.
  adjustSize();
}

// ---- scrim

StatusBarScrim::StatusBarScrim(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("status-bar-scrim"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_TranslucentBackground);
}

void StatusBarScrim::paintEvent(QPaintEvent*) {
  const QColor background = AppPalette::of(this).background;
  const int inset = safeAreaInsets(this).top();
  QLinearGradient fade(0, 0, 0, height());
  QColor clear = background;
  clear.setAlpha(0);
  fade.setColorAt(0, background);
  // Solid down to the inset, then fading out: an inset of 24 in a height of 48 puts the stop at
  // 0.5. A zero height would otherwise divide by zero.
  fade.setColorAt(height() > 0 ? qreal(inset) / height() : 0, background);
  fade.setColorAt(1, clear);
  QPainter(this).fillRect(rect(), fade);
}

// ---- edge swipe

EdgeSwipeArea::EdgeSwipeArea(std::function<void()> onSwipe, QWidget* parent)
    : QWidget(parent), onSwipe_(std::move(onSwipe)) {
  setObjectName(QStringLiteral("drawer-edge"));
  setAttribute(Qt::WA_TranslucentBackground);
}

void EdgeSwipeArea::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) pressedAt_ = event->globalPosition();
}

void EdgeSwipeArea::mouseMoveEvent(QMouseEvent* event) {
  if (!pressedAt_) return;
  if (event->globalPosition().x() - pressedAt_->x() >= kSwipeDistance) {
    // Cleared before the callback, so one press opens the drawer at most once however far it goes
    // on. Leftward movement gives a negative distance.
    pressedAt_.reset();
    if (onSwipe_) onSwipe_();
  }
}

void EdgeSwipeArea::mouseReleaseEvent(QMouseEvent*) { pressedAt_.reset(); }

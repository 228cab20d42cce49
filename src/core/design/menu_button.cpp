/*
 * Provides the floating menu or back button, the flag telling a page whether that button shows
 * over it, and the insets that keep page content clear of it. Both the flag and the drawer are
 * found by walking up the parent chain, so results depend on where a widget sits at the time of
 * the call. Flag changes are announced downwards with a custom event, after which readers ask
 * MenuVisibility::of again.
 */
#include "core/design/menu_button.h"

#include <QPainter>
#include <QVBoxLayout>

#include "core/design/brivo_icons.h"
#include "core/design/design_context.h"
#include "core/design/design_utils.h"
#include "core/design/surfaces.h"

MenuVisibility::MenuVisibility(bool visible, QWidget* child, QWidget* parent)
    : QWidget(parent), visible_(visible) {
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  if (child) box->addWidget(child);
}

bool MenuVisibility::of(const QWidget* context) {
  // The walk starts at the parent, so a MenuVisibility passed as context finds an enclosing flag
  // and not itself. A null context gives the default, true.
  for (const QWidget* w = context ? context->parentWidget() : nullptr; w; w = w->parentWidget())
    if (auto* flag = qobject_cast<const MenuVisibility*>(w)) return flag->visible_;
  return true;
}

QEvent::Type MenuVisibility::changeEventType() {
  // registerEventType hands out a new number per call; the static keeps one for the whole process,
  // so sender and receivers agree.
  static const auto type = QEvent::Type(QEvent::registerEventType());
  return type;
}

bool MenuVisibility::mayHaveChanged(const QEvent* event) {
  return event->type() == changeEventType() || event->type() == QEvent::ParentChange ||
         event->type() == QEvent::Show;
}

void MenuVisibility::setMenuVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  QEvent event(changeEventType());
  // sendEvent delivers before it returns, so visible_ must already hold the new value for
  // receivers that read the flag in their handler. It also makes the stack-allocated event valid
  // here. The search is recursive and reaches widgets at any depth.
  for (QWidget* w : findChildren<QWidget*>()) QCoreApplication::sendEvent(w, &event);
}

namespace {

class MenuIconButton : public Tappable {
 public:
  MenuIconButton(BrivoIcon icon, QWidget* parent) : Tappable(parent), icon_(icon) {
    setAttribute(Qt::WA_TranslucentBackground);
  }
  QSize sizeHint() const override { return QSize(44, 44); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const AppPalette pal = AppPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    paintInk(p, circle, pal.ink);
    paintIcon(p, rect(), icon_, pal.ink, 20);
  }

 private:
  BrivoIcon icon_;
};

}  // namespace

MenuButton::MenuButton(std::function<void()> onBack, QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  // An empty function selects the menu variant; icon, object name, tooltip and click action all
  // follow from this one choice.
  const bool back = static_cast<bool>(onBack);
  auto* button = new MenuIconButton(back ? BrivoIcon::arrowBack : BrivoIcon::menu, nullptr);
  button_ = button;
  button->setObjectName(back ? QStringLiteral("menu-back") : QStringLiteral("open-drawer"));
  button->setToolTip(back ? QStringLiteral("Back") : QStringLiteral("Open menu"));
  button->setAccessibleName(button->toolTip());
  if (back)
    connect(button, &QAbstractButton::clicked, this, std::move(onBack));
  else
    connect(button, &QAbstractButton::clicked, this, [this] { openDrawer(this); });
  auto* glass = new GlassBox(button, 22, {}, 24, {}, this);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(glass);
  setFixedSize(kSize, kSize);
}

// A top safe inset of 24 gives 36.
int MenuButton::clearance(const QWidget* context) { return safeAreaInsets(context).top() + 12; }

void MenuButton::openDrawer(QWidget* context) {
  for (QWidget* w = context; w; w = w->parentWidget()) {
    // The search includes context itself and passes over hosts without a drawer, going on to outer
    // ones. If none has a drawer, the call does nothing.
    if (auto* host = dynamic_cast<DrawerHost*>(w); host && host->hasDrawer()) {
      host->openDrawer();
      return;
    }
  }
}

QMargins screenListPadding(const QWidget* context) {
  // Safe insets of 24 at the top and 34 at the bottom give margins of 20, 36, 20 and 74.
  return QMargins(20, MenuButton::clearance(context), 20, safeAreaInsets(context).bottom() + 40);
}

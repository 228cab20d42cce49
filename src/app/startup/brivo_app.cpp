#include "app/startup/brivo_app.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/router/router_providers.h"
#include "app/startup/analytics_identity.h"
#include "core/design/design_context.h"
#include "core/design/design_utils.h"
#include "core/design/motion.h"
#include "core/design/theme_mode.h"
#include "core/platform/system_appearance.h"
#include "core/widgets/brivo_toast.h"
#include "features/auth/data/account_data.h"
#include "features/auth/presentation/providers/account_janitor.h"
#include "features/events/presentation/connection_supervisor.h"
#include "features/events/presentation/events_controller.h"
#include "features/notifications/presentation/app_badge_sync.h"
#include "features/notifications/presentation/push_controller.h"

namespace {

bool isTextField(const QWidget* widget) {
  return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
         qobject_cast<const QPlainTextEdit*>(widget);
}

// A press that lands on something that takes focus itself (a field, a button) is that control's.
bool claimedByControl(const QWidget* widget) {
  for (; widget; widget = widget->parentWidget()) {
    if (qobject_cast<const QAbstractButton*>(widget) || isTextField(widget)) return true;
    if (widget->focusPolicy() & Qt::ClickFocus) return true;
    if (widget->isWindow()) break;
  }
  return false;
}

// Holds the router's root navigator, so that a screen's "back" finds the router above it.
class RouterHost final : public QWidget, public NavigationHost {
 public:
  RouterHost(std::shared_ptr<AppRouter> router, QWidget* parent)
      : QWidget(parent), router_(std::move(router)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(router_->rootNavigator());
  }
  bool isRouter() const override { return true; }
  bool canPop() const override { return router_->canPop(); }
  void pop() override { router_->pop(); }
  void go(const QString& location) override { router_->go(location); }

 private:
  std::shared_ptr<AppRouter> router_;
};

}  // namespace

BrivoApp::BrivoApp(std::unique_ptr<ProviderContainer> container, QWidget* parent)
    : QWidget(parent), container_(std::move(container)) {
  setObjectName(QStringLiteral("brivo-app"));
  ProviderScope::attach(window(), *container_);
  // The router builds the first page before it joins this window: with the theme's typeface as
  // the application's, that page is measured in it from the start, and the system's default face
  // is never loaded.
  QApplication::setFont(AppTheme::light().font());

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  // Kept for the life of the application, whether or not a screen watches them.
  kept_.push_back(container_->keep(eventsConnectionProvider));
  kept_.push_back(container_->keep(connectionSupervisorProvider));
  kept_.push_back(container_->keep(accountJanitorProvider));
  kept_.push_back(container_->keep(pushControllerProvider));
  kept_.push_back(container_->keep(appBadgeSyncProvider));
  kept_.push_back(container_->keep(routerProvider));

  themeFade_ = new ClockAnimation(this, kThemeChange);
  connect(themeFade_, &ClockAnimation::valueChanged, this, &BrivoApp::paintTheme);
  followTheme(false);
  kept_.push_back(
      container_->listen(themeModeProvider, [this](const ThemeMode&) { followTheme(true); }));
  connect(container_->read(systemAppearanceProvider).get(), &SystemAppearance::changed, this,
          [this] { followTheme(true); });

  new AnalyticsIdentity(*container_, this);
  new AnalyticsProfile(*container_, this);

  auto router = container_->read(routerProvider);
  layout->addWidget(new RouterHost(router, this));

  kept_.push_back(
      container_->listen(noticeProvider, [navigator = QPointer<QWidget>(router->rootNavigator())](
                                             const std::optional<AppNotice>& notice) {
        // Without the navigator there is nowhere to show it.
        if (!notice || !navigator) return;
        BrivoToast::showIn(navigator, noticeText(notice->title, notice->body), ToastKind::notice);
      }));
  qApp->installEventFilter(this);
}

BrivoApp::~BrivoApp() {
  qApp->removeEventFilter(this);
  ProviderScope::detach(window());
  // Pages hold subscriptions into the container: they go first.
  for (auto* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete child;
  kept_.clear();
  container_.reset();
}

QString BrivoApp::noticeText(const QString& title, const QString& body) {
  QStringList parts;
  for (const auto& part : {title, body})
    if (!part.trimmed().isEmpty()) parts.append(part);
  return parts.join(QLatin1Char('\n'));
}

void BrivoApp::followTheme(bool animate) {
  const auto mode = container_->readState(themeModeProvider);
  const auto desktop = container_->read(systemAppearanceProvider)->colorScheme();
  brightness_ = brightnessFor(mode, desktop);
  from_ = shown_;
  to_ = brightness_ == Brightness::dark ? AppPalette::dark() : AppPalette::light();
  if (!animate) {
    themeFade_->setValue(1);
    paintTheme(1);
    return;
  }
  themeFade_->setValue(0);
  themeFade_->forward();
}

void BrivoApp::paintTheme(double t) {
  shown_ = t >= 1 ? to_ : from_.lerp(&to_, t);
  AppTheme::fromPalette(shown_, brightness_).applyTo(window());
}

bool BrivoApp::eventFilter(QObject* watched, QEvent* event) {
  // A tap on empty space puts the keyboard away; a tap on a control is the control's.
  if (event->type() == QEvent::MouseButtonPress) {
    auto* target = qobject_cast<QWidget*>(watched);
    auto* focused = QApplication::focusWidget();
    if (target && focused && isTextField(focused) && isAncestorOf(target) &&
        !claimedByControl(target))
      focused->clearFocus();
  }
  return QWidget::eventFilter(watched, event);
}

#include "app/startup/brivo_app.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/router/router_providers.h"
#include "features/auth/data/account_data.h"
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
}  // namespace

BrivoApp::BrivoApp(std::unique_ptr<ProviderContainer> container, QWidget* parent)
    : QWidget(parent), container_(std::move(container)) {
  setObjectName(QStringLiteral("brivo-app"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  kept_.push_back(container_->keep(accountJanitorProvider));
  kept_.push_back(container_->keep(pushControllerProvider));
  kept_.push_back(container_->keep(routerProvider));

  auto router = container_->read(routerProvider);
  layout->addWidget(router->rootNavigator());

  qApp->installEventFilter(this);
}

BrivoApp::~BrivoApp() {
  qApp->removeEventFilter(this);
  // Pages hold subscriptions into the container: they go first.
  for (auto* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete child;
  kept_.clear();
  container_.reset();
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

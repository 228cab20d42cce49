/*
 * Supplies the parts of navigation that work without a router: default behaviour for optional
 * operations, the lookup of a widget's navigator, and a fallback navigator that logs requested
 * locations and moves nowhere.
 */
#include "core/navigation/navigator.h"

#include <QVariant>
#include <QWidget>

#include "core/utils/log.h"

namespace {

class NoNavigator final : public Navigator {
 public:
  void go(const QString& location) override { ignored(location); }
  void push(const QString& location) override { ignored(location); }
  bool canPop() const override { return false; }
  void pop() override {}
  void back(const QString& fallback) override { ignored(fallback); }
  QString location() const override { return QStringLiteral("/"); }

 private:
  static void ignored(const QString& location) {
    logLine(QStringLiteral("[router] no navigator for ") + location);
  }
};

}  // namespace

QCoro::Task<> Navigator::pushAndWait(QString location) {
  push(location);
  co_return;
}

void Navigator::remove(const QWidget*) {}

Navigator* Navigator::of(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    const QVariant held = w->property(kNavigatorProperty);
    // The nearest widget carrying the property ends the search, even when its value is no
    // Navigator; the cast then gives null and outer widgets are not tried.
    if (held.isValid()) return dynamic_cast<Navigator*>(held.value<QObject*>());
  }
  return nullptr;
}

const Provider<Navigator> navigatorProvider([](Ref&) -> std::shared_ptr<Navigator> {
  return std::make_shared<NoNavigator>();
});

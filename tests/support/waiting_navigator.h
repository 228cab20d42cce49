#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include "core/navigation/navigator.h"
#include "core/utils/object_wait.h"

// Remembers where it was sent; a page pushed to be waited for stays open until the test pops it.
class WaitingNavigator final : public QObject, public Navigator {
 public:
  QStringList went;
  QStringList pushed;
  void go(const QString& location) override { went << location; }
  void push(const QString& location) override { pushed << location; }
  QCoro::Task<> pushAndWait(QString location) override {
    pushed << location;
    QPointer<QObject> page = new QObject;
    open_ = page;
    co_await untilDestroyed(page);
  }
  bool canPop() const override { return open_ != nullptr; }
  void pop() override { delete open_.data(); }
  void back(const QString&) override { pop(); }
  QString location() const override { return pushed.isEmpty() ? "/" : pushed.back(); }

 private:
  QPointer<QObject> open_;
};

#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

// Calls back once, right after the first paint of anything inside `content`: the first frame
// that shows the application rather than an empty window.
class FirstContentFrame final : public QObject {
 public:
  FirstContentFrame(QWidget* content, std::function<void()> painted);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> content_;
  std::function<void()> painted_;
  bool seen_ = false;
};

#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

// Calls back right after the first paint of anything inside `content`: the first frame that
// shows the application rather than an empty window. A callback added once that frame is done
// runs on the next turn of the event loop.
class FirstContentFrame final : public QObject {
 public:
  explicit FirstContentFrame(QWidget* content);

  void whenPainted(std::function<void()> painted);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> content_;
  std::vector<std::function<void()>> waiting_;
  bool seen_ = false;
  bool done_ = false;
};

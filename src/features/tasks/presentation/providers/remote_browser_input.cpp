/*
 * Turns each action on the remote browser into one TasksApi call and returns that call's task
 * without awaiting it, so a failure surfaces where the caller awaits. All but tapCheck and
 * handBack go through input, with a JSON body whose kind names the action.
 */
#include "features/tasks/presentation/providers/remote_browser_input.h"

#include <algorithm>

#include "core/di/provider_container.h"
#include "features/tasks/data/tasks_api.h"

namespace {

// The farthest one gesture scrolls the page, either way.
constexpr double kMaxScroll = 4000;

}  // namespace

const Provider<RemoteBrowserInput> remoteBrowserInputProvider([](Ref& ref) {
  return std::make_shared<RemoteBrowserInput>(ref.watch(tasksApiProvider));
});

QCoro::Task<> RemoteBrowserInput::tap(QString taskId, double x, double y) {
  return api_->input(std::move(taskId), Json{{"kind", "tap"}, {"x", x}, {"y", y}});
}

QCoro::Task<> RemoteBrowserInput::tapCheck(QString taskId, double x, double y) {
  return api_->tap(std::move(taskId), x, y);
}

QCoro::Task<> RemoteBrowserInput::scroll(QString taskId, double dx, double dy) {
  // Only dy changes sign: a dx of 0.5 sends 200, a dy of 0.5 sends -450, and a dy of 5 is held at
  // -4000 instead of -4500.
  const double sx = std::clamp(dx * 400, -kMaxScroll, kMaxScroll);
  const double sy = std::clamp(-(dy * 900), -kMaxScroll, kMaxScroll);
  return api_->input(std::move(taskId), Json{{"kind", "scroll"}, {"dx", sx}, {"dy", sy}});
}

QCoro::Task<> RemoteBrowserInput::type(QString taskId, QString text) {
  return api_->input(std::move(taskId), Json{{"kind", "type"}, {"text", text.toStdString()}});
}

QCoro::Task<> RemoteBrowserInput::pressEnter(QString taskId) {
  return api_->input(std::move(taskId), Json{{"kind", "key"}, {"key", "Enter"}});
}

QCoro::Task<> RemoteBrowserInput::back(QString taskId) {
  return api_->input(std::move(taskId), Json{{"kind", "back"}});
}

QCoro::Task<> RemoteBrowserInput::handBack(QString taskId) {
  return api_->handback(std::move(taskId));
}

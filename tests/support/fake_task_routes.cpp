/*
 * Answers task, workspace-task and browser-frame requests from in-memory lists under one mutex,
 * and plays a scripted browsing run on separate threads. The HTTP handlers pass into route() and
 * workspaceRoute(), which pick an answer from the decoded path segments and the method, while
 * callers and the run fill the same lists through addTask, addStep and updateTask. std::mutex
 * isn't recursive, so code holding mutex_ must not call a method that locks it. The run writes the
 * store before it sends the matching event, so a client that refetches on an event finds the new
 * state. Cancels, shutdown and the end of a run all signal through wake_.
 */
#include "fake_task_routes.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QTimeZone>
#include <QUrl>
#include <algorithm>

#include "fake_routes.h"

using Response = FakeService::Response;
using Json = FakeTasks::Json;
using fake_routes::bodyOf;

namespace {

// Serves for an unknown id, an unknown action and a malformed path alike, so a client can't tell
// them apart by the reply.
Response noSuchTask() {
  return Response::json(404, R"({"error":{"code":"not_found","message":"No such task."}})");
}

// The path's segments after the prefix, each decoded on its own so an id may hold "/".
std::vector<std::string> taskSegments(const FakeService::Request& request,
                                      const std::string& prefix) {
  std::string raw = request.target.empty() ? request.path : request.target;
  // With no "?" find gives npos, and substr then keeps the whole string.
  raw = raw.substr(0, raw.find('?'));
  std::vector<std::string> out;
  // A path outside the prefix gives the same empty list as the bare collection path, so callers
  // must be routed here by the right prefix.
  if (raw.rfind(prefix, 0) != 0) return out;
  // Splitting comes before decoding: "/task-1/cancel" gives "task-1" and "cancel", while "/a%2Fb"
  // stays one segment, "a/b". Empty parts are dropped, so a trailing slash changes nothing.
  const QStringList parts =
      QString::fromStdString(raw.substr(prefix.size())).split(u'/', Qt::SkipEmptyParts);
  for (const QString& part : parts)
    out.push_back(QUrl::fromPercentEncoding(part.toUtf8()).toStdString());
  return out;
}

// A picture of the page `width` pixels wide, its shade drawn from the frame id.
// A page of a desktop site in blocks (no text: the service's thread has no fonts): a bar on top,
// a banner, a row of cards and a button, in a tint of the frame's own.
QByteArray framePicture(const std::string& frameId, int width) {
  // A 16:10 page: 1200 wide gives 750 high, and the narrowest width the frames route allows, 16,
  // gives 10.
  const int height = width * 10 / 16;
  QImage image(width, height, QImage::Format_RGB32);
  // The same id gives the same hue while the program runs; std::hash doesn't promise equal values
  // across runs, so tests shouldn't pin exact colours.
  const int hue = int(std::hash<std::string>{}(frameId) % 360);
  image.fill(QColor(250, 250, 248));
  QPainter p(&image);
  p.setPen(Qt::NoPen);
  // Vertical positions are fractions of the width too, which keeps the layout in proportion at any
  // size. The page is 0.625 widths high, so the button's lower edge at 0.585 still fits.
  const auto at = [width](double f) { return int(width * f); };
  p.fillRect(0, 0, width, at(0.06), QColor::fromHsv(hue, 110, 90));
  p.fillRect(at(0.04), at(0.016), at(0.12), at(0.028), QColor(255, 255, 255, 200));
  p.fillRect(at(0.04), at(0.1), at(0.92), at(0.16), QColor::fromHsv(hue, 60, 235));
  p.fillRect(at(0.08), at(0.15), at(0.4), at(0.025), QColor::fromHsv(hue, 90, 120));
  p.fillRect(at(0.08), at(0.195), at(0.28), at(0.018), QColor::fromHsv(hue, 40, 170));
  // The fourth card starts at 0.04 + 3 * 0.235 = 0.745 and ends at 0.96, level with the banner's
  // right edge.
  for (int i = 0; i < 4; ++i) {
    const int left = at(0.04 + i * 0.235);
    p.fillRect(left, at(0.3), at(0.215), at(0.2), QColor(236, 236, 232));
    p.fillRect(left + at(0.015), at(0.44), at(0.14), at(0.015), QColor(160, 160, 155));
    p.fillRect(left + at(0.015), at(0.47), at(0.09), at(0.012), QColor(195, 195, 190));
  }
  p.fillRect(at(0.04), at(0.54), at(0.2), at(0.045), QColor::fromHsv(hue, 150, 200));
  // Painting has to finish before the image is read for encoding.
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 80);
  return bytes;
}

}  // namespace

// The runs use this object's members, and destroying a std::thread that is still joinable ends the
// program, so they are joined first.
FakeTasks::~FakeTasks() { stopRuns(); }

void FakeTasks::stopRuns() {
  {
    // Set under the lock so that a run which has just tested quit_ but isn't asleep yet can't miss
    // the wake-up. quit_ is left set, so a run started later ends at its first pause.
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  // The threads are moved out and joined without the lock, because play() needs mutex_ to finish
  // and would otherwise never return.
  std::vector<std::thread> runs;
  {
    std::lock_guard lock(mutex_);
    runs.swap(runs_);
  }
  for (auto& run : runs)
    if (run.joinable()) run.join();
}

// A negative offset gives a time in the past, for records that should look older.
std::string FakeTasks::isoNow(std::chrono::milliseconds offset) {
  return QDateTime::currentDateTimeUtc()
      .addMSecs(offset.count())
      .toString(Qt::ISODateWithMs)
      .toStdString();
}

// Returns a copy with the defaults filled in, which is how the caller learns a generated id.
Json FakeTasks::addTask(Json task) {
  std::lock_guard lock(mutex_);
  // The counter is shared with workspace tasks, so the first of each may be "task-1" and "ws-2".
  if (!task.contains("id")) task["id"] = "task-" + std::to_string(++nextId_);
  if (!task.contains("status")) task["status"] = "running";
  if (!task.contains("createdAt")) task["createdAt"] = isoNow();
  tasks_.push_back(task);
  return task;
}

// Steps live in a map beside the tasks, so this works even before a task with that id exists;
// route() shows them only once it does.
Json FakeTasks::addStep(const std::string& taskId, Json step) {
  std::lock_guard lock(mutex_);
  step["taskId"] = taskId;
  steps_[taskId].push_back(step);
  return step;
}

// Merges top-level keys only: a nested object such as "result" is replaced whole. An unknown id
// changes nothing.
void FakeTasks::updateTask(const std::string& taskId, const Json& fields) {
  std::lock_guard lock(mutex_);
  for (Json& t : tasks_)
    if (t.value("id", "") == taskId)
      for (const auto& [key, value] : fields.items()) t[key] = value;
}

// Hands out a copy, since a reference into tasks_ could dangle once another thread appends. An
// unknown id gives JSON null.
Json FakeTasks::task(const std::string& taskId) const {
  std::lock_guard lock(mutex_);
  for (const Json& t : tasks_)
    if (t.value("id", "") == taskId) return t;
  return nullptr;
}

std::vector<Json> FakeTasks::stepsOf(const std::string& taskId) const {
  std::lock_guard lock(mutex_);
  // find() rather than [], which would insert an entry and isn't available on a const map.
  const auto it = steps_.find(taskId);
  return it == steps_.end() ? std::vector<Json>{} : it->second;
}

// Differs from addTask in its start key, "startedAt" instead of "createdAt".
Json FakeTasks::addWorkspaceTask(Json task) {
  std::lock_guard lock(mutex_);
  if (!task.contains("id")) task["id"] = "ws-" + std::to_string(++nextId_);
  if (!task.contains("status")) task["status"] = "running";
  if (!task.contains("startedAt")) task["startedAt"] = isoNow();
  workspace_.push_back(task);
  return task;
}

// Unlike addStep, this leaves the step as given and sets no "taskId".
Json FakeTasks::addWorkspaceStep(const std::string& taskId, Json step) {
  std::lock_guard lock(mutex_);
  workspaceSteps_[taskId].push_back(step);
  return step;
}

// Keeps one frame per conversation; a newer one replaces it.
void FakeTasks::setLatestFrame(const std::string& conversationId, Json frame) {
  std::lock_guard lock(mutex_);
  latestFrames_[conversationId] = std::move(frame);
}

Response FakeTasks::route(const FakeService::Request& request) {
  const auto segments = taskSegments(request, "/v1/tasks");
  // A unique_lock, because the sign-in branch has to release it early.
  std::unique_lock lock(mutex_);
  if (segments.empty()) {
    if (request.method == "POST") {
      const Json body = bodyOf(request);
      if (body.value("keepSignIn", false)) {
        // Released before startSignIn so that it can take mutex_ itself.
        lock.unlock();
        return Response::json(200, Json{{"task", startSignIn(body)}}.dump());
      }
      // This record carries no conversationId, so the listing below finds it only when the
      // request's conversationId is empty. It stays "queued" until something updates it.
      Json task{{"id", "task-" + std::to_string(++nextId_)},
                {"goal", body.value("goal", "")},
                {"startUrl", body.value("startUrl", "")},
                {"keepSignIn", body.value("keepSignIn", false)},
                {"status", "queued"},
                {"steps", 0},
                {"createdAt", isoNow()}};
      tasks_.push_back(task);
      return Response::json(200, Json{{"task", task}}.dump());
    }
    const std::string conversation = request.queryValue("conversationId");
    Json items = Json::array();
    // Tasks are appended, so walking backwards meets the newest first; the list answered holds one
    // item or none.
    for (auto it = tasks_.rbegin(); it != tasks_.rend(); ++it)
      if (it->value("conversationId", "") == conversation) {
        items.push_back(*it);
        break;
      }
    return Response::json(200, Json{{"items", items}}.dump());
  }
  // The iterator points into tasks_ and is good only while the lock is held.
  auto task = std::find_if(tasks_.begin(), tasks_.end(),
                           [&](const Json& t) { return t.value("id", "") == segments[0]; });
  if (task == tasks_.end()) return noSuchTask();
  if (segments.size() == 1 && request.method == "GET") {
    Json steps = Json::array();
    // A task without steps gets an empty list here, so "steps" is an array in either case.
    for (const Json& step : steps_[segments[0]]) steps.push_back(step);
    return Response::json(200, Json{{"task", *task}, {"steps", steps}}.dump());
  }
  if (segments.size() == 2 && request.method == "POST") {
    const std::string& action = segments[1];
    // The status is what pauseRun tests, and the notify ends its wait at once instead of at the
    // end of the interval. The other accepted actions are acknowledged without changing the store.
    if (action == "cancel") {
      (*task)["status"] = "cancelled";
      wake_.notify_all();
    } else if (action != "input" && action != "tap" && action != "handback" &&
               action != "sign-in") {
      return noSuchTask();
    }
    return Response::json(200, "{}");
  }
  return noSuchTask();
}

// Mirrors route() over the workspace lists, but answers the listing under "tasks" instead of
// "items" and returns the changed task on cancel. Cancelling wakes nobody, since pauseRun looks
// only at tasks_.
Response FakeTasks::workspaceRoute(const FakeService::Request& request) {
  const auto segments = taskSegments(request, "/v1/workspace/tasks");
  std::lock_guard lock(mutex_);
  if (segments.empty()) {
    const std::string conversation = request.queryValue("conversationId");
    Json list = Json::array();
    for (auto it = workspace_.rbegin(); it != workspace_.rend(); ++it)
      if (it->value("conversationId", "") == conversation) {
        list.push_back(*it);
        break;
      }
    return Response::json(200, Json{{"tasks", list}}.dump());
  }
  auto task = std::find_if(workspace_.begin(), workspace_.end(),
                           [&](const Json& t) { return t.value("id", "") == segments[0]; });
  if (task == workspace_.end()) return noSuchTask();
  if (segments.size() == 1 && request.method == "GET") {
    Json steps = Json::array();
    for (const Json& step : workspaceSteps_[segments[0]]) steps.push_back(step);
    return Response::json(200, Json{{"task", *task}, {"steps", steps}}.dump());
  }
  if (segments.size() == 2 && segments[1] == "cancel" && request.method == "POST") {
    (*task)["status"] = "cancelled";
    (*task)["endedAt"] = isoNow();
    return Response::json(200, Json{{"task", *task}}.dump());
  }
  return noSuchTask();
}

// Exact and prefix routes lead to the same method, which tells the collection from a single task
// by the segment count. The handlers hold the store by reference.
void installTaskRoutes(FakeService& service, FakeTasks& store) {
  const auto tasks = [&store](const FakeService::Request& r) { return store.route(r); };
  service.on("GET", "/v1/tasks", tasks);
  service.on("POST", "/v1/tasks", tasks);
  service.onPrefix("GET", "/v1/tasks/", tasks);
  service.onPrefix("POST", "/v1/tasks/", tasks);

  const auto workspace = [&store](const FakeService::Request& r) {
    return store.workspaceRoute(r);
  };
  service.on("GET", "/v1/workspace/tasks", workspace);
  service.onPrefix("GET", "/v1/workspace/tasks/", workspace);
  service.onPrefix("POST", "/v1/workspace/tasks/", workspace);

  service.on("GET", "/v1/browser/latest", [&store](const FakeService::Request& r) {
    std::lock_guard lock(store.mutex_);
    const auto it = store.latestFrames_.find(r.queryValue("conversationId"));
    // A conversation without a frame gets status 200 with the body null, not a 404.
    return Response::json(200, it == store.latestFrames_.end() ? "null" : it->second.dump());
  });
  service.onPrefix("GET", "/v1/browser/frames/", [](const FakeService::Request& r) {
    // rfind with position 0 is a starts-with test.
    if (r.header("Authorization").rfind("Bearer ", 0) != 0)
      return Response::json(401, R"({"error":{"code":"unauthorized","message":"Sign in."}})");
    // The picture comes from the id alone, so a frame needn't be stored to be fetched.
    const auto segments = taskSegments(r, "/v1/browser/frames");
    if (segments.size() != 1) return noSuchTask();
    const std::string w = r.queryValue("w");
    // No "w" gives 1200, "5000" gives 2400, and text that isn't a number reads as 0 and becomes
    // 16.
    const int width = std::clamp(w.empty() ? 1200 : std::atoi(w.c_str()), 16, 2400);
    const QByteArray picture = framePicture(segments[0], width);
    return Response{200, picture.toStdString(), "image/jpeg"};
  });
  // Moves the newest sign-in task (or the one named) on: {"stage": ..., "taskId": ..., and the
  // stage's own keys}.
  service.on("POST", "/_fake/sign-in", [&store](const FakeService::Request& r) {
    if (r.header("REMOTE_ADDR") != "" && r.header("REMOTE_ADDR") != "127.0.0.1")
      return Response::json(403, "{}");
    const Json body = bodyOf(r);
    const std::string taskId = body.value("taskId", store.latestSignIn());
    // The whole body goes along as the extra keys, so a stage's own keys sit at the top level
    // beside "stage".
    const Json task = store.signInStage(taskId, body.value("stage", ""), body);
    if (task.is_null()) return noSuchTask();
    return Response::json(200, Json{{"task", task}}.dump());
  });
  service.on("POST", "/_fake/browse-run", [&store](const FakeService::Request& r) {
    if (r.header("REMOTE_ADDR") != "" && r.header("REMOTE_ADDR") != "127.0.0.1")
      return Response::json(403, "{}");
    const std::string conversation = bodyOf(r).value("conversationId", "");
    // Without publish the run's events would reach nobody, so the request is refused.
    if (conversation.empty() || !store.publish)
      return Response::json(400, R"({"error":{"message":"conversationId and an event feed"}})");
    store.startRun(conversation);
    // 202 because the run goes on in its own thread after the reply.
    return Response::json(202, "{}");
  });
}

// Does nothing when publish is unset. play() calls it without holding mutex_, so a callback may
// read the store.
void FakeTasks::send(const std::string& type, const std::string& conversationId, Json data) {
  if (publish)
    publish(Json{{"type", type}, {"conversationId", conversationId}, {"data", std::move(data)}});
}

void FakeTasks::startRun(const std::string& conversationId) {
  std::lock_guard lock(mutex_);
  // Counted before the thread exists, so a waitForRuns call straight after this can't see zero and
  // return early. The finished thread stays in runs_ until stopRuns joins it.
  ++playing_;
  runs_.emplace_back([this, conversationId] { play(conversationId); });
}

void FakeTasks::waitForRuns(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  // Returns at the limit even if a run still plays, and gives no sign of which happened.
  wake_.wait_for(lock, limit, [this] { return playing_ == 0; });
}

bool FakeTasks::pauseRun(const std::string& taskId, std::chrono::milliseconds length) {
  // Reads tasks_ without locking, so it may run only while mutex_ is held; wait_for holds it
  // whenever it tests the predicate.
  const auto cancelled = [&] {
    for (const Json& t : tasks_)
      if (t.value("id", "") == taskId && t.value("status", "") == "cancelled") return true;
    return false;
  };
  std::unique_lock lock(mutex_);
  wake_.wait_for(lock, length, [&] { return quit_ || cancelled(); });
  // Tested again rather than taken from wait_for: true means the full time passed undisturbed.
  return !quit_ && !cancelled();
}

// Runs on a thread from startRun and takes the id by value, as the caller's string may be gone. It
// locks only inside the store methods it calls and at its very end, never across a pause or a
// callback.
void FakeTasks::play(std::string conversationId) {
  // A null narration leaves that key out of the step.
  struct Step {
    const char* action;
    const char* target;
    const char* url;
    const char* narration;
  };
  static const Step kSteps[] = {
      {"navigate", "", "https://www.swiggy.com/", nullptr},
      {"type_e12", R"(input "Search for restaurants = biryani")", "https://www.swiggy.com/search",
       nullptr},
      {"click_e31", R"(link "Paradise Biryani")", "https://www.swiggy.com/restaurants/paradise",
       nullptr},
      {"click_e44", R"(button "Add")", "https://www.swiggy.com/restaurants/paradise", nullptr},
      {"click_e52", R"(button "Checkout")", "https://www.swiggy.com/checkout",
       "Opening the checkout"},
      {"scroll_down", "", "https://www.swiggy.com/checkout", nullptr},
  };
  // Sleeps one interval; false when the service stops or the task was cancelled.
  const auto pause = [this](const std::string& taskId, int intervals = 1) {
    // With the default interval of 700 ms, three intervals wait 2100 ms.
    return pauseRun(taskId, stepInterval * intervals);
  };
  const Json task = addTask({{"conversationId", conversationId},
                             {"goal", "Order a chicken biryani from Paradise on Swiggy"},
                             {"startUrl", "https://www.swiggy.com/"},
                             {"status", "running"},
                             {"steps", 0}});
  const std::string taskId = task["id"];
  send("task.updated", conversationId, Json{{"task", task}});
  int number = 0;
  bool ended = false;
  for (const Step& s : kSteps) {
    // The pause comes before each step, so a cancel or a stop during it leaves no further step or
    // frame behind.
    if (!pause(taskId)) {
      ended = true;
      break;
    }
    ++number;
    // The first run's third frame could be "task-1-f3"; the frames route draws its picture from
    // that id.
    const std::string frameId = taskId + "-f" + std::to_string(number);
    Json step{{"step", number}, {"action", s.action}, {"target", s.target},
              {"url", s.url},   {"frameId", frameId}, {"at", isoNow()}};
    if (s.narration) step["narration"] = s.narration;
    // Takes back the stored copy, so the event below carries "taskId" as well.
    step = addStep(taskId, step);
    // elapsedMs is worked out, not measured: step 3 at 700 ms gives 2100, and the wait for the
    // human check isn't counted.
    updateTask(taskId, {{"steps", number}, {"elapsedMs", number * stepInterval.count()}});
    send("task.step", conversationId, step);
    const Json frame{{"frameId", frameId},
                     {"url", s.url},
                     {"at", step["at"]},
                     {"taskId", taskId},
                     {"step", number}};
    // Stored before the event goes out, so a client that then asks for the latest frame gets this
    // one.
    setLatestFrame(conversationId, frame);
    send("browser.frame", conversationId, frame);
    if (number == 3) {
      // The site asks whether a person is there; the run waits a moment as if the user tapped.
      updateTask(taskId, {{"status", "waiting_user"}});
      // this-> is needed because the local task hides the method, and that local still holds the
      // record as first added.
      send("task.updated", conversationId, Json{{"task", this->task(taskId)}});
      if (postMessage)
        postMessage({{"conversationId", conversationId},
                     {"role", "assistant"},
                     {"text", "Swiggy wants to check that you're a person."},
                     {"card",
                      {{"kind", "human_check"},
                       {"status", "pending"},
                       {"title", "Tap the check on the page"},
                       {"taskId", taskId}}}});
      // Breaking out here skips the update to "running", which would overwrite "cancelled".
      if (!pause(taskId, 3)) {
        ended = true;
        break;
      }
      updateTask(taskId, {{"status", "running"}});
      send("task.updated", conversationId, Json{{"task", this->task(taskId)}});
    }
  }
  // A cancelled or stopped run skips all of this: no final event, no payment card, and its status
  // stays as it was.
  if (!ended) {
    // All six steps were played by now, so number is 6 and the QR frame is the last one, ending in
    // "-f6".
    const Json payment{{"total", "₹499"},
                       {"site", "Swiggy"},
                       {"host", "swiggy.com"},
                       {"url", "https://www.swiggy.com/checkout"},
                       {"qrFrameId", taskId + "-f" + std::to_string(number)}};
    updateTask(taskId, {{"status", "done"},
                        {"outcome", "payment_handover"},
                        {"finalUrl", "https://www.swiggy.com/checkout"},
                        {"result",
                         {{"summary", "Your biryani is in the cart at ₹499."},
                          {"amount", "₹499"},
                          {"payment", payment}}}});
    // Read back from the store, so the event also holds the step count and elapsed time set along
    // the way.
    send("task.updated", conversationId, Json{{"task", this->task(taskId)}});
    if (postMessage)
      postMessage({{"conversationId", conversationId},
                   {"role", "assistant"},
                   {"text", "The order is ready to pay."},
                   {"card",
                    {{"kind", "payment"},
                     {"status", "pending"},
                     {"title", "Pay ₹499 to Swiggy"},
                     {"taskId", taskId},
                     {"payment", payment}}}});
  }
  // Reached on each way out of the loop, so waitForRuns isn't left waiting for a run that was
  // cancelled.
  std::lock_guard lock(mutex_);
  --playing_;
  wake_.notify_all();
}

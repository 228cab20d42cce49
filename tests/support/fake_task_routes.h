#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "fake_service.h"

// The browser-task, workspace-task and browser-frame endpoints over an in-memory store, in the
// service's JSON, and a scripted browser run played over the live events.
//
// Routes: POST /v1/tasks, GET /v1/tasks (newest of a conversation), GET /v1/tasks/<id>, POST
// /v1/tasks/<id>/{input,tap,cancel,handback,sign-in}; GET /v1/workspace/tasks, GET
// /v1/workspace/tasks/<id>, POST /v1/workspace/tasks/<id>/cancel; GET /v1/browser/latest and GET
// /v1/browser/frames/<id>?w=<width> (a JPEG of that width; a bearer token is required). POST
// /_fake/browse-run ({"conversationId"}) starts the scripted run, from the loopback interface only.
class FakeTasks {
 public:
  using Json = nlohmann::ordered_json;

  FakeTasks() = default;
  ~FakeTasks();
  FakeTasks(const FakeTasks&) = delete;
  FakeTasks& operator=(const FakeTasks&) = delete;

  // Sends one live event (type, conversationId, data); the run plays only when it is set.
  std::function<void(Json event)> publish;
  // Stores a message of the conversation and announces it (the run's cards).
  std::function<void(Json message)> postMessage;
  // Between two steps of the scripted run.
  std::chrono::milliseconds stepInterval{700};

  // A task record; missing keys take defaults (running, created now). Newest last.
  Json addTask(Json task);
  // Adds a step to a task's list (its `taskId` is set).
  Json addStep(const std::string& taskId, Json step);
  // Sets the given keys of a stored task.
  void updateTask(const std::string& taskId, const Json& fields);
  Json task(const std::string& taskId) const;
  std::vector<Json> stepsOf(const std::string& taskId) const;

  Json addWorkspaceTask(Json task);
  Json addWorkspaceStep(const std::string& taskId, Json step);
  // The frame GET /v1/browser/latest answers for the conversation.
  void setLatestFrame(const std::string& conversationId, Json frame);

  // Plays a run for the conversation on a thread of its own: the task appears, steps with frames
  // follow, a human check waits a moment, and the run ends at a payment page.
  void startRun(const std::string& conversationId);
  // Ends every run under way and waits for its thread; nothing is sent after it returns.
  void stopRuns();
  // Waits (real time, bounded) until no run plays.
  void waitForRuns(std::chrono::milliseconds limit = std::chrono::seconds(30));

  // Sign-in tasks: a POST /v1/tasks that keeps the sign-in gets a conversation of its own and
  // stays queued until signInStage moves it on (or the script of a local run does).
  // Called with the start page's host when a sign-in task ends done (a saved sign-in, say).
  std::function<void(const std::string& host)> signedIn;
  // Whether the card (its message id) was answered; the local run's script waits for it.
  std::function<bool(const std::string& cardId)> cardAnswered;
  // Local runs: each sign-in plays by itself: running, the code, password or approval it needs
  // (by what it was started with), then done once that was answered.
  bool playSignIns = false;
  // Moves a sign-in task on and announces it: "queued" or "running" (a step narrated by
  // extra["narration"] when given), "code", "password", "captcha", "approval" or "question" (a
  // question of another kind; each waits on a new card, extra["cardId"] and extra["question"]
  // when given, posted to its conversation),
  // "done", "failed", "cancelled" or "interrupted" (extra["error"] and extra["outcome"] when
  // given). Returns the task, or null for an unknown id.
  Json signInStage(const std::string& taskId, const std::string& stage,
                   const Json& extra = Json::object());
  // The newest sign-in task's id, or empty.
  std::string latestSignIn() const;

  // The time as the service writes it: UTC with milliseconds and a Z.
  static std::string isoNow(std::chrono::milliseconds offset = std::chrono::milliseconds(0));

 private:
  friend void installTaskRoutes(FakeService& service, FakeTasks& store);
  FakeService::Response route(const FakeService::Request& request);
  FakeService::Response workspaceRoute(const FakeService::Request& request);
  void play(std::string conversationId);
  // Waits that long; false once the service stops or the task was cancelled.
  bool pauseRun(const std::string& taskId, std::chrono::milliseconds length);
  Json startSignIn(const Json& body);
  void playSignIn(std::string taskId, Json body);
  void send(const std::string& type, const std::string& conversationId, Json data);

  mutable std::mutex mutex_;
  std::vector<Json> tasks_;
  std::map<std::string, std::vector<Json>> steps_;
  std::vector<Json> workspace_;
  std::map<std::string, std::vector<Json>> workspaceSteps_;
  std::map<std::string, Json> latestFrames_;
  long long nextId_ = 0;
  std::vector<std::thread> runs_;
  int playing_ = 0;
  bool quit_ = false;
  std::condition_variable wake_;
};

// Installs the routes; the store must outlive the service's use of them.
void installTaskRoutes(FakeService& service, FakeTasks& store);

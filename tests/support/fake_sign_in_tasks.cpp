// The scripted sign-in tasks of FakeTasks: what a browser sign-in meets on the service.
#include <thread>

#include "fake_task_routes.h"

namespace {

using Json = FakeTasks::Json;

// "https://www.swiggy.com/x" -> "www.swiggy.com".
std::string hostOf(const std::string& url) {
  std::string rest = url;
  if (const auto scheme = rest.find("://"); scheme != std::string::npos)
    rest = rest.substr(scheme + 3);
  return rest.substr(0, rest.find_first_of("/:?#"));
}

}  // namespace

// Stores a queued task and, when playSignIns is set, starts a thread that plays it through. The
// caller gets a copy that stays "queued" whatever the thread does later.
Json FakeTasks::startSignIn(const Json& body) {
  Json task;
  {
    std::lock_guard lock(mutex_);
    // The task and its conversation share one number: with the counter at 4 they become "task-5"
    // and "sign-in-5".
    const std::string id = "task-" + std::to_string(++nextId_);
    task = Json{{"id", id},
                {"conversationId", "sign-in-" + std::to_string(nextId_)},
                {"goal", body.value("goal", "")},
                {"startUrl", body.value("startUrl", "")},
                {"keepSignIn", true},
                {"status", "queued"},
                {"steps", 0},
                {"createdAt", isoNow()}};
    tasks_.push_back(task);
    if (playSignIns) {
      // Counted before the thread exists, so the decrement at the end of playSignIn always has its
      // match. The thread uses this object, which must therefore outlive it.
      ++playing_;
      runs_.emplace_back([this, id, body] { playSignIn(id, body); });
    }
  }
  return task;
}

std::string FakeTasks::latestSignIn() const {
  std::lock_guard lock(mutex_);
  // Tasks are appended, so walking backwards meets the newest first. Only those flagged keepSignIn
  // count, which startSignIn sets.
  for (auto it = tasks_.rbegin(); it != tasks_.rend(); ++it)
    if (it->value("keepSignIn", false)) return it->value("id", "");
  return {};
}

// Moves a task to a stage in two parts: the record changes under the lock, then the hooks and the
// event run after it is released, so a hook may call methods that take the lock. An unknown task
// gives null and announces nothing.
Json FakeTasks::signInStage(const std::string& taskId, const std::string& stage,
                            const Json& extra) {
  Json task;
  Json card;
  std::string startUrl;
  {
    std::lock_guard lock(mutex_);
    auto found = std::find_if(tasks_.begin(), tasks_.end(),
                              [&](const Json& t) { return t.value("id", "") == taskId; });
    if (found == tasks_.end()) return nullptr;
    Json& t = *found;
    // Each stage clears the previous question; only a stage that asks something puts a new one in.
    t.erase("pending");
    const std::string conversation = t.value("conversationId", "");
    if (stage == "running" || stage == "queued") {
      t["status"] = stage;
      if (extra.contains("narration")) {
        auto& steps = steps_[taskId];
        // Steps count from 1, so a task with two recorded steps gets number 3, and its own "steps"
        // total follows. Without a narration only the status changes.
        const int number = int(steps.size()) + 1;
        steps.push_back(Json{{"taskId", taskId},
                             {"step", number},
                             {"action", "navigate"},
                             {"url", t.value("startUrl", "")},
                             {"narration", extra["narration"]},
                             {"at", isoNow()}});
        t["steps"] = number;
      }
    } else if (stage == "code" || stage == "password" || stage == "captcha" ||
               stage == "approval" || stage == "question") {
      const bool approval = stage == "approval";
      // Code, password and captcha ask for a secret; approval and question do not.
      const bool secret = !approval && stage != "question";
      t["status"] = approval ? "waiting_approval" : "waiting_user";
      // Card ids draw on the same counter as tasks: with it at 1, task-1 gets "task-1-q2". The
      // default is worked out even when extra supplies a cardId, so the counter moves on either
      // way.
      const std::string cardId = extra.value("cardId", taskId + "-q" + std::to_string(++nextId_));
      const std::string question = extra.value(
          "question", approval ? std::string("Allow Brivo to continue?")
                      : secret ? std::string("Enter the code the site sent")
                               : std::string("Which of your addresses is this account on?"));
      Json pending{{"question", question},
                   {"cardId", cardId},
                   {"kind", approval ? "approval"
                            : secret ? "secret"
                                     : "question"}};
      // Here "secret" names the kind, "otp" for a code and otherwise the stage's own name, while
      // the card below carries it as a boolean.
      if (secret) pending["secret"] = stage == "code" ? "otp" : stage;
      t["pending"] = pending;
      card = Json{{"id", cardId},
                  {"conversationId", conversation},
                  {"role", "card"},
                  {"text", ""},
                  {"card",
                   {{"kind", approval ? "approval" : "question"},
                    {"status", "pending"},
                    {"title", question},
                    {"secret", secret},
                    {"taskId", taskId}}}};
    } else {
      t["status"] = stage;
      for (const char* key : {"error", "outcome"})
        if (extra.contains(key)) t[key] = extra[key];
      // Left empty for every other ending, so a failed sign-in never reaches the signedIn hook.
      if (stage == "done") startUrl = t.value("startUrl", "");
    }
    task = t;
  }
  // The card goes out before the task event whose pending entry names its id.
  if (!card.is_null() && postMessage) postMessage(card);
  send("task.updated", task.value("conversationId", ""), Json{{"task", task}});
  if (!startUrl.empty() && signedIn) signedIn(hostOf(startUrl));
  return task;
}

void FakeTasks::playSignIn(std::string taskId, Json body) {
  // One pause of the script; false once the service stops or the task was cancelled.
  const auto pause = [this, &taskId](std::chrono::milliseconds length) {
    return pauseRun(taskId, length);
  };
  const auto answered = [this](const std::string& cardId) {
    return cardAnswered && cardAnswered(cardId);
  };
  // Kept as a lambda so that each early return still reaches the bookkeeping at the end, which
  // must run once per thread.
  const auto play = [&]() -> bool {
    if (!pause(stepInterval * 2)) return false;
    signInStage(taskId, "running", {{"narration", "Opening the sign-in page"}});
    if (!pause(stepInterval * 2)) return false;
    // The details decide first, and a mobile number wins over an e-mail. A body with "login" but
    // neither of them asks nothing and goes straight to done.
    const Json details = body.value("details", Json::object());
    std::string ask;
    if (details.contains("Mobile number"))
      ask = "code";
    else if (details.contains("Email"))
      ask = "password";
    else if (!body.contains("login"))
      ask = "approval";
    if (!ask.empty()) {
      const Json waiting =
          signInStage(taskId, ask,
                      ask == "code"       ? Json{{"question", "Enter the code sent to your phone"}}
                      : ask == "password" ? Json{{"question", "Enter your password"}}
                                          : Json{{"question",
                                                  "Continue with the Google account already "
                                                  "signed in?"}});
      const std::string cardId = waiting["pending"].value("cardId", "");
      // Up to five minutes for the answer, as the service would wait.
      for (int i = 0; i < 1500 && !answered(cardId); ++i)
        if (!pause(std::chrono::milliseconds(200))) return false;
      // The loop ends on an answer or on running out of turns, so the answer is checked again.
      // With no cardAnswered hook set, nothing counts as answered and the task fails here.
      if (!answered(cardId)) {
        signInStage(taskId, "failed", {{"outcome", "no_answer"}});
        return true;
      }
      signInStage(taskId, "running", {{"narration", "Checking the code"}});
      if (!pause(stepInterval * 2)) return false;
    }
    signInStage(taskId, "done");
    return true;
  };
  play();
  std::lock_guard lock(mutex_);
  // Changed under the lock and then announced, so a thread waiting on wake_ sees the new count.
  --playing_;
  wake_.notify_all();
}

/*
 * Checks that SystemPrompts::one() runs its actions in turn: the second starts only when the first
 * has ended, even by an exception, and that exception reaches the caller that asked. Each Prompt
 * logs that it is shown, then waits on a OneShot that the test completes as the user's answer.
 */
#include "core/utils/system_prompts.h"

#include <gtest/gtest.h>

#include "core/utils/one_shot.h"
#include "run_until.h"

namespace {

// A prompt on screen until the test answers it.
struct Prompt {
  std::vector<std::string>& log;
  std::string name;
  std::shared_ptr<OneShot> answered = std::make_shared<OneShot>();
  bool fails = false;

  std::function<QCoro::Task<int>()> action() {
    // The task reads the Prompt through this, so the Prompt has to outlive it.
    return [this]() -> QCoro::Task<int> {
      log.push_back(name + " shown");
      auto gate = answered;
      co_await gate->wait();
      log.push_back(name + " answered");
      if (fails) throw std::runtime_error(name + " refused");
      co_return int(name.size());
    };
  }
};

TEST(SystemPrompts, OneAtATimeAndAFailureDoesNotBlockTheNext) {
  std::vector<std::string> log;
  Prompt first{log, "contacts"};
  Prompt second{log, "location"};
  first.fails = true;

  std::optional<std::string> firstError;
  std::optional<int> secondResult;
  auto askFirst = [&]() -> QCoro::Task<> {
    try {
      co_await SystemPrompts::one<int>(first.action());
    } catch (const std::exception& e) {
      firstError = e.what();
    }
  };
  auto askSecond = [&]() -> QCoro::Task<> {
    secondResult = co_await SystemPrompts::one<int>(second.action());
  };
  auto a = askFirst();
  auto b = askSecond();
  runUntil([&] { return !log.empty(); }, 200);
  // One more round of events gives a second prompt that wrongly did not wait the chance to show up
  // in the log.
  QCoreApplication::processEvents();
  EXPECT_EQ(log, std::vector<std::string>{"contacts shown"});

  first.answered->complete();
  ASSERT_TRUE(runUntil([&] { return log.size() == 3; }));
  EXPECT_EQ(log,
            (std::vector<std::string>{"contacts shown", "contacts answered", "location shown"}));
  EXPECT_EQ(firstError, "contacts refused");

  second.answered->complete();
  ASSERT_TRUE(runUntil([&] { return secondResult.has_value(); }));
  // The action returns the length of its name, and "location" has 8 letters.
  EXPECT_EQ(*secondResult, 8);
}

}  // namespace

/*
 * Drives a browser sign-in from its first input to its end, checking the state it shows, the
 * requests it sends and the analytics it records. A test starts the sign-in, moves its task with
 * tasks.signInStage, waits until the new stage has been read, and then looks at state(). Requests
 * and captured events build up within a test, so counts and front() or back() depend on what ran
 * before. A finished task is followed by a confirmation that looks for a saved session. Tests of
 * that confirmation clear addSessionOnDone before they move the task to done, and then drive the
 * looks with the clock.
 */
#include "features/apps/sign_in/browser_sign_in.h"

#include <gtest/gtest.h>

#include "core/utils/log.h"
#include "sign_in_fixture.h"

namespace {

using Json = nlohmann::ordered_json;

// ---- the task moves the sign-in, as the table of steps says

struct StepCase {
  const char* name;
  const char* stage;
  // Fields merged into the stage, such as the question or the card id; an empty object means the
  // stage is set without further fields.
  Json extra;
  SignInStep step;
  std::function<void(const BrowserSignIn&)> check;
  // Left null for the rows where the sign-in is still under way, which makes the test skip its
  // analytics checks.
  const char* result = nullptr;  // the analytics result it records, if any
};

// GoogleTest finds this by argument lookup and prints the row's name when a case fails, since it
// has no readable form for a struct holding a function.
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

std::vector<StepCase> stepCases() {
  return {
      {"RunningShowsTheNewestStep", "running", Json{{"narration", "Typing the number"}},
       SignInStep::working,
       [](const BrowserSignIn& s) {
         EXPECT_EQ(s.narration, "Typing the number");
         EXPECT_FALSE(s.busy);
       }},
      {"ASecretAsksForTheCode", "code", Json{{"question", "Enter the OTP"}, {"cardId", "q1"}},
       SignInStep::needsCode,
       [](const BrowserSignIn& s) {
         EXPECT_EQ(s.cardId, "q1");
         // The row's extra fields say nothing of an OTP, so this kind of secret does not come from
         // them.
         EXPECT_EQ(s.secret, "otp");
         EXPECT_EQ(s.question, "Enter the OTP");
         EXPECT_FALSE(s.asksApproval);
         // The mask keeps the last four digits: 9876543210, the number startPhone gives, becomes
         // four dots and 3210.
         EXPECT_EQ(s.maskedPhone(), "•••• 3210");
       }},
      {"AnApprovalNeedsTheUser", "approval", Json{{"question", "Allow?"}}, SignInStep::needsYou,
       [](const BrowserSignIn& s) {
         EXPECT_TRUE(s.asksApproval);
         EXPECT_EQ(s.question, "Allow?");
       }},
      {"ABlockedTaskFails", "failed", Json{{"outcome", "blocked"}}, SignInStep::failed,
       [](const BrowserSignIn& s) {
         EXPECT_EQ(s.error, "Swiggy stopped Brivo's browser at a security check.");
       },
       "failed"},
      {"ACancelledTaskFailsWithItsOwnWords", "cancelled", Json{{"outcome", "blocked"}},
       SignInStep::failed,
       [](const BrowserSignIn& s) { EXPECT_EQ(s.error, "Signing in to Swiggy was stopped."); },
       "cancelled"},
      {"AnInterruptedTaskAsksToTryAgain", "interrupted", Json::object(), SignInStep::failed,
       [](const BrowserSignIn& s) {
         EXPECT_EQ(s.error, "Brivo's browser restarted while signing in to Swiggy. Try again.");
       },
       "interrupted"},
      {"ADoneTaskIsDoneOnceTheSavedSignInShows", "done", Json::object(), SignInStep::done,
       [](const BrowserSignIn& s) {
         EXPECT_FALSE(s.error);
         // The confirming narration stays in the state after the step has become done.
         EXPECT_EQ(s.narration, "Checking you're signed in to Swiggy");
       },
       "done"},
  };
}

class SignInStepTest : public SignInFixture, public ::testing::WithParamInterface<StepCase> {};

// Takes one row through a whole sign-in: check the opening state, move the task to the row's
// stage, wait for the state to follow, then check the fields and, for an ended task, the
// analytics.
TEST_P(SignInStepTest, FollowsTheTask) {
  const StepCase& c = GetParam();
  startPhone();
  EXPECT_EQ(state().step, SignInStep::working);
  EXPECT_EQ(state().narration, "Opening Swiggy");
  EXPECT_EQ(state().phone, "9876543210");
  // A copy, taken before the task moves. In the "running" row the step is working both before and
  // after, so waiting for the step alone would succeed at once, before the new narration had
  // arrived; the comparison with this copy makes the wait real.
  const BrowserSignIn opening = state();
  tasks.signInStage(taskId(), c.stage, c.extra);
  ASSERT_TRUE(waitFor([&] { return state().step == c.step && state() != opening; }))
      << int(state().step);
  c.check(state());
  if (c.result) {
    // The result is the last event of the sign-in, after those recorded at its start, hence
    // back().
    const auto& [event, properties] = analytics->captured.back();
    EXPECT_EQ(event, "browser_app_sign_in_result");
    EXPECT_EQ(properties["app"], "swiggy");
    EXPECT_EQ(properties["result"], c.result);
    EXPECT_TRUE(properties.contains("duration_seconds"));
    // A connection time belongs to a success: it must be present for "done" and absent for failed,
    // cancelled and interrupted.
    EXPECT_EQ(properties.contains("connected_at"), std::string(c.result) == "done");
    // Following ends with the task.
    EXPECT_FALSE(signIn().following());
  }
}

// The row names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(BrowserSignIn, SignInStepTest, ::testing::ValuesIn(stepCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- starting

struct CheckCase {
  const char* name;
  SignInMethod method;
  SignInStart input;
  const char* error;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class SignInCheckTest : public SignInFixture, public ::testing::WithParamInterface<CheckCase> {};

// Input is checked before anything leaves the sign-in: the step stays at start, the error tells
// what is lacking, and neither a task request nor an event is made.
TEST_P(SignInCheckTest, RefusesIncompleteInputWithoutSendingOrTracking) {
  const CheckCase& c = GetParam();
  call(signIn().start(c.method, c.input));
  EXPECT_EQ(state().step, SignInStep::start);
  EXPECT_EQ(state().error, c.error);
  EXPECT_EQ(service.count("POST", "/v1/tasks"), 0);
  EXPECT_TRUE(analytics->captured.empty());
}

// Each row falls just short of a rule: 987654321 has nine digits where ten are needed, "a@b" has
// no dot after the at sign, an account of two spaces counts as empty even with a password beside
// it, and a filled account does not make up for a missing password.
INSTANTIATE_TEST_SUITE_P(BrowserSignIn, SignInCheckTest,
                         ::testing::Values(CheckCase{"NineDigits", SignInMethod::phone,
                                                     SignInStart{.phone = "987654321"},
                                                     "Enter a 10-digit mobile number."},
                                           CheckCase{"NoDotAfterTheAt", SignInMethod::email,
                                                     SignInStart{.email = "a@b"},
                                                     "Enter your email address."},
                                           CheckCase{"BlankAccount", SignInMethod::password,
                                                     SignInStart{.account = "  ", .password = "pw"},
                                                     "Enter the account and the password."},
                                           CheckCase{"NoPassword", SignInMethod::password,
                                                     SignInStart{.account = "me@x.in"},
                                                     "Enter the account and the password."}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SignInFixture, AFailedStartFailsTheSignInAndSaysWhy) {
  // The queued answer has to be in place before start() is called, because that call sends the
  // request it is meant for.
  service.enqueue("POST", "/v1/tasks",
                  FakeService::Response::json(503, R"({"error":{"message":"down"}})"));
  LogCapture log;
  call(signIn().start(SignInMethod::google));
  EXPECT_EQ(state().step, SignInStep::failed);
  // The user reads a text of the app's own; the service's "down" is not shown, and the status goes
  // to analytics as "http_503".
  EXPECT_EQ(state().error, "Couldn't open Swiggy. Try again.");
  EXPECT_FALSE(state().busy);
  EXPECT_TRUE(log.contains("browser sign-in: start failed: "));
  const auto& [event, properties] = analytics->captured.back();
  EXPECT_EQ(event, "browser_app_sign_in_result");
  EXPECT_EQ(properties["result"], "start_failed");
  EXPECT_EQ(properties["error"], "http_503");
  // A sheet opened again starts afresh, keeping the method.
  signIn().freshIfEnded();
  EXPECT_EQ(state().step, SignInStep::start);
  EXPECT_FALSE(state().error);
  EXPECT_EQ(state().method, SignInMethod::google);
}

// ---- what is typed is sent once and kept nowhere

TEST_F(SignInFixture, APasswordGoesAsTypedAndACodeTrimmedAndNeitherStaysAnywhere) {
  const QString password = QStringLiteral("  pa ss word ");
  LogCapture log;
  call(signIn().start(
      SignInMethod::password,
      SignInStart{.account = " me@example.in ", .password = password, .save = true}));
  const Json sent = body(service.requestsTo("POST", "/v1/tasks").back());
  EXPECT_EQ(sent["login"],
            Json({{"username", "me@example.in"}, {"password", "  pa ss word "}, {"save", true}}));
  // The details carry the account but not the password, which travels under "login" alone.
  EXPECT_EQ(sent["details"], Json({{"Email or mobile number", "me@example.in"}}));
  // The event reports the choice to keep the sign-in as "keep", apart from "saved", which is false
  // here although save was true.
  EXPECT_EQ(analytics->captured.front().second,
            Json({{"app", "swiggy"}, {"method", "password"}, {"saved", false}, {"keep", true}}));

  // The site then asks for its password again, and a code after it.
  tasks.signInStage(taskId(), "password", {{"cardId", "q1"}});
  ASSERT_TRUE(waitFor([&] { return state().step == SignInStep::needsCode; }));
  // The account typed at the start is still known here: it goes along as the username, so that the
  // saved password has one.
  call(signIn().submitCode(QStringLiteral(" sec ret "), true));
  EXPECT_EQ(body(service.requestsTo("POST", "/v1/cards/q1").back()),
            Json({{"choice", "answer"},
                  {"answer", " sec ret "},
                  {"save", true},
                  {"username", "me@example.in"}}));
  tasks.signInStage(taskId(), "code", {{"cardId", "q2"}});
  ASSERT_TRUE(waitFor([&] { return state().cardId == "q2"; }));
  // Saving is asked for again, but the card wants a code: the body below has neither "save" nor
  // "username", since those go with a password only.
  call(signIn().submitCode(QStringLiteral(" 482913 "), true));
  EXPECT_EQ(body(service.requestsTo("POST", "/v1/cards/q2").back()),
            Json({{"choice", "answer"}, {"answer", "482913"}}));

  // The secrets are written without their outer spaces, so the search finds them whether they
  // leaked as typed or trimmed.
  for (const QString& secret :
       {QStringLiteral("pa ss word"), QStringLiteral("sec ret"), QStringLiteral("482913")}) {
    for (const QString& line : log.lines())
      EXPECT_FALSE(line.contains(secret)) << line.toStdString();
    for (const auto& [event, properties] : analytics->captured)
      EXPECT_EQ(properties.dump().find(secret.toStdString()), std::string::npos)
          << event.toStdString();
    const BrowserSignIn s = state();
    // The fields may be unset, so each is tested before it is searched.
    for (const auto& field : {s.phone, s.cardId, s.question, s.secret, s.narration, s.error})
      EXPECT_FALSE(field && field->contains(secret));
  }
}

TEST_F(SignInFixture, AnAnsweredCardIsNotAskedAgainButANewOneIs) {
  startPhone();
  tasks.signInStage(taskId(), "code", {{"cardId", "q1"}});
  ASSERT_TRUE(waitFor([&] { return state().step == SignInStep::needsCode; }));
  // Nothing is sent for spaces, and busy is not set.
  call(signIn().submitCode(QStringLiteral("   "), false));
  EXPECT_EQ(service.count("POST", "/v1/cards/q1"), 0);
  EXPECT_FALSE(state().busy);

  call(signIn().submitCode(QStringLiteral("1234"), false));
  EXPECT_EQ(state().step, SignInStep::working);
  EXPECT_EQ(state().narration, "Checking the code");
  // The service still waits on the answered card for a while: the sheet does not ask again.
  const int fetched = service.count("GET", "/v1/tasks");
  ASSERT_TRUE(waitFor([&] { return service.count("GET", "/v1/tasks") >= fetched + 2; }));
  EXPECT_EQ(state().step, SignInStep::working);
  tasks.signInStage(taskId(), "code", {{"cardId", "q2"}, {"question", "Enter the new code"}});
  // A different card id is what makes the sign-in ask again; the stage is "code" both times.
  ASSERT_TRUE(waitFor([&] { return state().cardId == "q2"; }));
  EXPECT_EQ(state().step, SignInStep::needsCode);
  EXPECT_EQ(state().question, "Enter the new code");
}

TEST_F(SignInFixture, AFailedAnswerKeepsTheStepAndSaysSo) {
  startPhone();
  tasks.signInStage(taskId(), "approval", {{"cardId", "gone"}});
  ASSERT_TRUE(waitFor([&] { return state().step == SignInStep::needsYou; }));
  service.enqueue("POST", "/v1/cards/gone",
                  FakeService::Response::json(404, R"({"error":{"message":"Gone."}})"));
  // The 404 leaves the step at needsYou and clears busy, so the user can answer again. The
  // service's "Gone." gives way to a general text.
  call(signIn().answerApproval(true));
  EXPECT_EQ(state().step, SignInStep::needsYou);
  EXPECT_FALSE(state().busy);
  EXPECT_EQ(state().error, "That didn't go through. Try again.");
}

// ---- confirmation

TEST_F(SignInFixture, ConfirmationLooksEvery1500msUntilTheSavedSignInShows) {
  using namespace std::chrono_literals;
  // Must be set before the task is done, or a session would be there at the first look and nothing
  // would be left to wait for.
  addSessionOnDone = false;
  startPhone();
  tasks.signInStage(taskId(), "done");
  // The first look comes at once, without the clock having moved; the 1500ms lie between looks.
  ASSERT_TRUE(waitFor([&] { return service.count("GET", "/v1/browser/sessions") == 1; }));
  drain();
  EXPECT_EQ(state().step, SignInStep::working);
  EXPECT_EQ(state().narration, "Checking you're signed in to Swiggy");
  // The clock may move only when the confirmation is already waiting, so that the whole 1500ms
  // count towards that wait.
  ASSERT_TRUE(runUntil([&] { return confirmationWaits(); }));
  clock->advance(1500ms);
  ASSERT_TRUE(runUntil([&] { return service.count("GET", "/v1/browser/sessions") == 2; }));
  drain();
  settings->addSession("www.swiggy.com");
  ASSERT_TRUE(runUntil([&] { return confirmationWaits(); }));
  // Pins the interval from both sides: after 1499ms there are still two looks, and one more
  // millisecond brings the third.
  clock->advance(1499ms);
  drain();
  EXPECT_EQ(service.count("GET", "/v1/browser/sessions"), 2);
  clock->advance(1ms);
  ASSERT_TRUE(runUntil([&] { return state().step == SignInStep::done; }));
  EXPECT_EQ(service.count("GET", "/v1/browser/sessions"), 3);
}

TEST_F(SignInFixture, ConfirmationEndsUnconfirmedAfterEightLooksOrAtOnceWhenSavingIsOff) {
  using namespace std::chrono_literals;
  addSessionOnDone = false;
  startPhone();
  tasks.signInStage(taskId(), "done");
  ASSERT_TRUE(waitFor([&] { return service.count("GET", "/v1/browser/sessions") == 1; }));
  drain();
  // Look one has been made, so the loop adds seven, moving the clock 7 x 1500 = 10500ms in all.
  for (int look = 2; look <= 8; ++look) {
    ASSERT_TRUE(runUntil([&] { return confirmationWaits(); }));
    clock->advance(1500ms);
    ASSERT_TRUE(runUntil([&] { return service.count("GET", "/v1/browser/sessions") == look; }));
    drain();
  }
  EXPECT_EQ(state().step, SignInStep::working);
  // The eighth look is followed by one more wait, so failure comes 12000ms after the first look
  // and not directly after the last.
  ASSERT_TRUE(runUntil([&] { return confirmationWaits(); }));
  clock->advance(1500ms);
  ASSERT_TRUE(runUntil([&] { return state().step == SignInStep::failed; }));
  EXPECT_EQ(state().error, "Brivo couldn't confirm you're signed in to Swiggy.");
  EXPECT_EQ(analytics->captured.back().second["result"], "unconfirmed");

  // With saved sign-ins switched off one look is enough.
  settings->setSessionsEnabled(false);
  signIn().restart();
  startPhone();
  tasks.signInStage(taskId(), "done");
  ASSERT_TRUE(waitFor([&] { return state().step == SignInStep::failed; }));
  // Eight looks from the first sign-in and one from the second make nine. This also shows that no
  // ninth look was made before the first one failed.
  EXPECT_EQ(service.count("GET", "/v1/browser/sessions"), 9);
}

TEST_F(SignInFixture, ARestartDuringConfirmationMayStillEndDone) {
  using namespace std::chrono_literals;
  addSessionOnDone = false;
  startPhone();
  tasks.signInStage(taskId(), "done");
  ASSERT_TRUE(waitFor([&] { return service.count("GET", "/v1/browser/sessions") == 1; }));
  drain();
  // Restart puts the sheet back at start but leaves the confirmation running behind it, so a
  // session that turns up later still moves the state to done.
  signIn().restart();
  EXPECT_EQ(state().step, SignInStep::start);
  drain();
  // The task is over: nothing is cancelled on the service.
  EXPECT_EQ(service.count("POST", "/v1/tasks/" + taskId() + "/cancel"), 0);
  settings->addSession("swiggy.com");
  clock->advance(1500ms);
  ASSERT_TRUE(runUntil([&] { return state().step == SignInStep::done; }));
}

TEST_F(SignInFixture, StopCancelsARunningTaskOnTheService) {
  startPhone();
  tasks.signInStage(taskId(), "running", {{"narration", "Typing"}});
  ASSERT_TRUE(waitFor([&] { return state().narration == "Typing"; }));
  // While the task runs, restart stops following it at once and keeps the phone number for another
  // try; the cancel request goes out afterwards, which is why it is waited for.
  signIn().restart();
  EXPECT_FALSE(signIn().following());
  EXPECT_EQ(state().step, SignInStep::start);
  EXPECT_EQ(state().phone, "9876543210");
  ASSERT_TRUE(
      runUntil([&] { return service.count("POST", "/v1/tasks/" + taskId() + "/cancel") == 1; }));
  // A sign-in under way is shown where it stands when the sheet opens again.
  startPhone();
  // Unlike after a failed start, freshIfEnded changes nothing here, because this sign-in has not
  // ended.
  signIn().freshIfEnded();
  EXPECT_EQ(state().step, SignInStep::working);
}

TEST_F(SignInFixture, AnotherUserStartsAfresh) {
  startPhone();
  // A change of user clears more than restart does: the phone number goes too, so that one user's
  // number is not shown to the next.
  auth->signIn(QStringLiteral("u2"));
  ASSERT_TRUE(runUntil([&] { return state().step == SignInStep::start; }));
  EXPECT_FALSE(signIn().following());
  EXPECT_FALSE(state().phone);
}

}  // namespace

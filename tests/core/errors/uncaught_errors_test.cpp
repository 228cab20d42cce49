/*
 * Follows errors that no caller catches to the place where they are reported. detach passes the
 * failure of a coroutine to the async handler, and deliverReportingErrors, like the application
 * object, passes a slot's exception to the framework handler. The async handler's answer decides
 * on the log: true means handled, false leaves a log line. errorText gives the wording used there,
 * and settle is the way round all this, since it returns the error as a value.
 */
#include "core/errors/uncaught_errors.h"

#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>

#include <QTimer>
#include <stdexcept>

#include "core/errors/app_exception.h"
#include "core/errors/brivo_application.h"
#include "core/errors/detach.h"
#include "core/errors/error_text.h"
#include "core/errors/settle.h"
#include "core/utils/json.h"
#include "core/utils/log.h"
#include "run_until.h"

namespace {

// The handlers are process-wide: every test leaves them as it found them.
class UncaughtErrorsTest : public ::testing::Test {
 protected:
  // A test's handlers capture its local variables by reference, so one left installed would later
  // be called with dangling references.
  void SetUp() override {
    savedFramework = frameworkErrorHandler();
    savedAsync = asyncErrorHandler();
  }
  void TearDown() override {
    setFrameworkErrorHandler(savedFramework);
    setAsyncErrorHandler(savedAsync);
  }

  FrameworkErrorHandler savedFramework;
  AsyncErrorHandler savedAsync;
};

// Fires once, on the next turn of the event loop.
class Trigger : public QObject {
  Q_OBJECT
 signals:
  // Emitted by a test to choose the moment when failAfter goes on and throws.
  void fired();
};

// A type private to this file.
struct PrivateError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The coroutine keeps both raw pointers while it is suspended, so the trigger and the text must
// live until it resumes.
QCoro::Task<> failAfter(Trigger* trigger, const char* message) {
  co_await qCoro(trigger, &Trigger::fired);
  throw std::runtime_error(message);
}

}  // namespace

// The type name keeps std:: but drops the unnamed namespace of PrivateError. What does not derive
// from std::exception, such as an int or a null pointer, has neither a type nor a message to give.
TEST(ErrorText, NamesTheTypeAndTheMessage) {
  EXPECT_EQ(errorText(std::make_exception_ptr(std::runtime_error("offline"))),
            "std::runtime_error: offline");
  EXPECT_EQ(errorText(ApiException(404, std::nullopt, "That no longer exists.")),
            "ApiException: That no longer exists.");
  // The cause of a transport failure may quote an address: it stays out of the text.
  EXPECT_EQ(errorText(NetworkException("Couldn't reach Brivo.", "https://x.invalid/?key=k")),
            "NetworkException: Couldn't reach Brivo.");
  EXPECT_EQ(errorText(std::make_exception_ptr(42)), "unknown error");
  EXPECT_EQ(errorText(std::exception_ptr()), "unknown error");
  EXPECT_EQ(errorTypeName(std::make_exception_ptr(42)), "unknown");
  EXPECT_EQ(errorText(PrivateError("x")), "PrivateError: x");
}

TEST_F(UncaughtErrorsTest, DetachedWorkThatFailsLaterIsReportedWithWhereItRan) {
  std::vector<std::pair<std::string, QString>> reported;
  setAsyncErrorHandler([&](const UncaughtError& e) {
    reported.emplace_back(e.where, e.text());
    // Not handled, so the error is expected in the log as well.
    return false;
  });
  LogCapture log;
  auto trigger = std::make_unique<Trigger>();
  // By the time detach returns the coroutine has run up to its co_await and waits for the signal;
  // nothing has been thrown yet.
  detach(failAfter(trigger.get(), "sync lost"), "events resync");
  EXPECT_TRUE(reported.empty()) << "nothing has failed yet";

  // The signal is sent from the event loop, after the coroutine has begun to wait: a signal
  // emitted earlier would be missed.
  QTimer::singleShot(0, trigger.get(), [&] { emit trigger->fired(); });
  ASSERT_TRUE(runUntil([&] { return !reported.empty(); }));
  // The handler's text() is the bare message, while the log line below also carries the type.
  EXPECT_EQ(reported, (decltype(reported){{"events resync", "sync lost"}}));
  EXPECT_EQ(log.lines(),
            QStringList{"[app] uncaught error in events resync: std::runtime_error: sync lost"});
}

TEST_F(UncaughtErrorsTest, AHandledErrorIsNotLoggedAndWorkThatEndsWellReportsNothing) {
  int reports = 0;
  setAsyncErrorHandler([&](const UncaughtError&) {
    ++reports;
    return true;
  });
  LogCapture log;
  auto count = []() -> QCoro::Task<int> { co_return 7; };
  detach(count(), "a count");
  EXPECT_EQ(reports, 0);
  auto check = []() -> QCoro::Task<> {
    // The co_return after the throw makes this lambda a coroutine. Without it the exception would
    // leave check() itself and never get into a task for detach to report.
    throw std::logic_error("bad state");
    co_return;
  };
  detach(check(), "a check");
  // The task fails before its first suspension, so the report is there without a turn of the loop.
  EXPECT_EQ(reports, 1);
  EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(UncaughtErrorsTest, WithoutAHandlerDetachedFailuresAreStillLogged) {
  // An empty handler must be recognised and passed over, not called; the failure then goes
  // straight to the log.
  setAsyncErrorHandler({});
  LogCapture log;
  auto report = []() -> QCoro::Task<> {
    throw ApiException(500, std::nullopt, "Brivo is having trouble right now.");
    co_return;
  };
  detach(report(), "presence");
  EXPECT_EQ(log.lines(), QStringList{"[app] uncaught error in presence: ApiException: Brivo is "
                                     "having trouble right now."});
}

TEST_F(UncaughtErrorsTest, ReportsComeFirstThenTheEarlierHandlersAnswer) {
  QStringList order;
  setFrameworkErrorHandler([&](const UncaughtError& e) { order.append("earlier " + e.text()); });
  setAsyncErrorHandler([&](const UncaughtError& e) {
    order.append("earlier async " + e.text());
    return true;
  });
  // Must follow the two setters above: it puts the report in front of the handlers installed at
  // this moment and still calls them.
  reportUncaughtErrors([&](const UncaughtError& e) { order.append("report " + e.text()); });

  // A throwing delivery answers false after reporting; one that ends well hands back the
  // callable's own result, here true.
  EXPECT_FALSE(deliverReportingErrors([]() -> bool { throw std::runtime_error("slot"); }));
  EXPECT_TRUE(deliverReportingErrors([] { return true; }));
  // Takes the async path, so "earlier async" answers for it and the framework handler is not
  // called a second time.
  reportAsyncError({std::make_exception_ptr(std::runtime_error("task")), QString(), "x"});
  EXPECT_EQ(order,
            (QStringList{"report slot", "earlier slot", "report task", "earlier async task"}));
}

TEST_F(UncaughtErrorsTest, AHandlerThatFailsDoesNotTurnTheErrorIntoACrash) {
  // Throws while it reports another error. This second exception must be caught and logged too, or
  // it would leave deliverReportingErrors.
  setFrameworkErrorHandler([](const UncaughtError&) { throw std::runtime_error("no memory"); });
  LogCapture log;
  EXPECT_FALSE(deliverReportingErrors([]() -> bool { throw std::logic_error("slot"); }));
  EXPECT_TRUE(log.contains("[app] reporting an uncaught error failed: std::runtime_error"));
}

TEST_F(UncaughtErrorsTest, TheApplicationObjectReportsASlotsExceptionAndKeepsRunning) {
  QStringList caught;
  setFrameworkErrorHandler([&](const UncaughtError& e) { caught.append(errorText(e.error)); });
  // The test program has to run on a BrivoApplication, since the catching is done there; with
  // another application object the throw below would escape into the event loop, so the test stops
  // here.
  ASSERT_NE(dynamic_cast<BrivoApplication*>(QCoreApplication::instance()), nullptr);

  QObject receiver;
  bool later = false;
  // Both calls are queued to one receiver and arrive in the order posted, so later being true
  // proves that the throwing call was already delivered.
  QMetaObject::invokeMethod(
      &receiver, [] { throw std::runtime_error("slot failed"); }, Qt::QueuedConnection);
  QMetaObject::invokeMethod(
      &receiver, [&] { later = true; }, Qt::QueuedConnection);
  ASSERT_TRUE(runUntil([&] { return later; })) << "the event loop stopped";
  EXPECT_EQ(caught, QStringList{"std::runtime_error: slot failed"});
}

TEST(Settle, AnswersTheValueOrTheErrorInsteadOfThrowing) {
  auto three = []() -> QCoro::Task<int> { co_return 3; };
  auto value = await(settle(three()));
  EXPECT_EQ(value.value, 3);
  EXPECT_FALSE(value.error);

  auto down = []() -> QCoro::Task<int> {
    throw std::runtime_error("down");
    co_return 0;
  };
  auto failed = await(settle(down()));
  // Just one side is filled: a failure leaves value empty, and a success leaves error null.
  EXPECT_FALSE(failed.value);
  EXPECT_EQ(errorText(failed.error), "std::runtime_error: down");

  // Starting the work may fail before there is a task at all.
  auto start = []() -> QCoro::Task<> { throw FormatError("no such provider"); };
  // Passes the callable, not a task: start has no co_return, so it is a plain function that throws
  // when called. settle makes the call itself and can turn even that into an error value.
  auto unstarted = await(settle(start));
  EXPECT_EQ(errorText(unstarted.error), "FormatError: no such provider");
}

#include "uncaught_errors_test.moc"

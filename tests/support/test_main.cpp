#include <gtest/gtest.h>

#include "core/errors/brivo_application.h"
#include "core/errors/error_text.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  // One local time zone on every machine, so that pictures and labels drawn from the fake
  // clock's fixed moment come out the same everywhere.
  qputenv("TZ", "UTC");
  // The program's application object, so events are delivered as in the program. Where the
  // program reports an uncaught error and goes on, a test fails: tests of the reporting itself
  // install their own handlers.
  BrivoApplication app(argc, argv);
  // A caret blinks on a real timer, so a picture would depend on when it was taken: it stays
  // drawn.
  QApplication::setCursorFlashTime(0);
  setFrameworkErrorHandler([](const UncaughtError& uncaught) {
    ADD_FAILURE() << "uncaught error in an event handler: "
                  << errorText(uncaught.error).toStdString();
  });
  setAsyncErrorHandler([](const UncaughtError& uncaught) {
    ADD_FAILURE() << "uncaught error in " << uncaught.where << ": "
                  << errorText(uncaught.error).toStdString();
    return false;
  });
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

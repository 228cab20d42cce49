#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/errors/brivo_application.h"
#include "core/errors/error_text.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  // One local time zone on every machine, so that pictures and labels drawn from the fake
  // clock's fixed moment come out the same everywhere.
  qputenv("TZ", "UTC");
  // Caches (pictures, private copies of files) go to a folder of this run's own, so no run
  // reads what another left and nothing lands in the user's cache.
  QTemporaryDir cache;
  qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
  // The same for what is kept in the data folder (unfinished context imports).
  QTemporaryDir data;
  qputenv("XDG_DATA_HOME", data.path().toUtf8());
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
  const int result = RUN_ALL_TESTS();
  // Work a test left waiting on something that has since gone (a reply, a connection, a stopped
  // stream) was told so on the way out and resumes on a later turn of the event loop: let it
  // finish, so that nothing is still suspended when the program ends.
  for (int turn = 0; turn < 10; ++turn) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
  return result;
}

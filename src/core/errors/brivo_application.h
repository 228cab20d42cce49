#pragma once

#include <QApplication>

#include "core/errors/uncaught_errors.h"

// The program's application object. An exception that escapes a slot or an event handler is
// reported through the framework error handler (and so reaches analytics as "$exception") and the
// program keeps running, instead of Qt's event loop being unwound by it.
class BrivoApplication : public QApplication {
 public:
  using QApplication::QApplication;

  bool notify(QObject* receiver, QEvent* event) override {
    return deliverReportingErrors([&] { return QApplication::notify(receiver, event); });
  }
};

#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QtGlobal>

// Fails the running test on every warning QPainter gives while it lives: a widget that paints a
// device another painter holds (a graphics effect inside another widget's effect), or paints
// outside a paint event, loses what it draws. Screen fixtures keep one for as long as their
// screens are shown; guards may nest, the outermost one installs the handler.
class FailOnPainterWarnings {
 public:
  FailOnPainterWarnings() {
    if (depth_++ == 0) previous_ = qInstallMessageHandler(&FailOnPainterWarnings::handle);
  }
  ~FailOnPainterWarnings() {
    if (--depth_ == 0) qInstallMessageHandler(previous_);
  }
  FailOnPainterWarnings(const FailOnPainterWarnings&) = delete;
  FailOnPainterWarnings& operator=(const FailOnPainterWarnings&) = delete;

  static bool isPainterWarning(const QString& message) {
    return message.startsWith(QLatin1String("QPainter::")) ||
           message.contains(QLatin1String("Painter not active")) ||
           message.contains(QLatin1String("Cannot render with an inactive painter")) ||
           message.contains(QLatin1String("paint device can only be painted by one painter")) ||
           message.contains(QLatin1String("Unbalanced save/restore"));
  }

 private:
  static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && isPainterWarning(message))
      ADD_FAILURE() << "painter warning: " << message.toStdString();
    if (previous_) previous_(type, context, message);
  }

  static inline int depth_ = 0;
  static inline QtMessageHandler previous_ = nullptr;
};

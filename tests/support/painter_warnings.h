#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QtGlobal>

// Fails the running test on every warning QPainter gives while it lives: a widget that paints a
// device another painter holds, or paints outside a paint event, loses what it draws. Screen
// fixtures keep one for as long as their screens are shown.
class FailOnPainterWarnings {
 public:
  FailOnPainterWarnings() { previous_ = qInstallMessageHandler(&FailOnPainterWarnings::handle); }
  ~FailOnPainterWarnings() { qInstallMessageHandler(previous_); }
  FailOnPainterWarnings(const FailOnPainterWarnings&) = delete;
  FailOnPainterWarnings& operator=(const FailOnPainterWarnings&) = delete;

  static bool isPainterWarning(const QString& message) {
    return message.startsWith(QLatin1String("QPainter::")) ||
           message.contains(QLatin1String("Painter not active")) ||
           message.contains(QLatin1String("paint device can only be painted by one painter")) ||
           message.contains(QLatin1String("Unbalanced save/restore"));
  }

 private:
  static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && isPainterWarning(message))
      ADD_FAILURE() << "painter warning: " << message.toStdString();
    if (previous_) previous_(type, context, message);
  }

  static inline QtMessageHandler previous_ = nullptr;
};
